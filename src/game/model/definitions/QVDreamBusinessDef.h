/*
 * Defines a one-step dream tied to a single business. The business is found anew from
 * "business_def_id" at each call, and the picture is reached through it: from business to its
 * skin, then to the skin's full-size image.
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

class QVDreamBusinessDef : public QVDreamDef {
    QV_DECLARE_DEFINITION(QVDreamBusinessDef, "DreamBusinessDef")
public:
    /* Bit 1 (1 << 1); with the house kind's 1 it makes the mask 3. */
    static constexpr uint32_t kDreamType = 2;
    uint32_t dreamType() const override { return kDreamType; }
    void validate(std::vector<platform::Error>& errors) const override;
    LDefinitionProxy<QVBusinessDef> businessDef() const
    {
        return QVBusinessDef::proxyWithIdentifier(property("business_def_id").stringValue());
    }
    platform::Value replacements() const override;
    Ref<platform::Image> dreamGoalImage() const override { return businessDef()->skinDef()->fullSizeImage(); }
};
