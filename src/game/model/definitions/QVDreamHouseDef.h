/*
 * Defines the one-step dream of a house, paired with its housing definition by a shared
 * identifier. Text entries and picture both go through that lookup, so renaming either definition
 * alone breaks the pair.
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

class QVDreamHouseDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVDreamHouseDef, "DreamHouseDef")
public:
    // Bit 0, the lowest bit in a mask of kinds.
    static constexpr uint32_t kDreamType = 1;
    uint32_t dreamType() const override { return kDreamType; }
    void validate(std::vector<platform::Error>& errors) const override;
    // The house of the same identifier as the dream.
    LDefinitionProxy<QVHousingDef> houseDef() const
    {
        return QVHousingDef::proxyWithIdentifier(definitionIdentifier());
    }
    platform::Value replacements() const override;
    Ref<platform::Image> dreamGoalImage() const override { return houseDef()->skinDef()->fullSizeImage(); }
};
