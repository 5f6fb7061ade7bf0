/*
 * Defines the one-step dream of getting a certain pet. The pet is looked up from "pet_def_id"
 * whenever it is asked for, and it supplies both the name in the texts and the goal picture.
 */
#pragma once

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVPetDef.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVDreamAcquirePetDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVDreamAcquirePetDef, "DreamAcquirePetDef")
public:
    /* Bit 6 (1 << 6), so it can be combined with other kinds in a mask. */
    static constexpr uint32_t kDreamType = 64;
    uint32_t dreamType() const override { return kDreamType; }
    void validate(std::vector<platform::Error>& errors) const override;
    LDefinitionProxy<QVPetDef> petDef() const
    {
        return QVPetDef::proxyWithIdentifier(property("pet_def_id").stringValue());
    }
    platform::Value replacements() const override;
    Ref<platform::Image> dreamGoalImage() const override { return petDef()->fullSizeImage(); }
};
