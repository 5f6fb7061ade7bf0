/*
 * Defines the step dream for expansions. It refers to no other definition: the picture is one
 * fixed named asset, requested from the image service on each call, so the service must be
 * available by then.
 */
#pragma once

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVIncrementalDreamDef.h"
#include "game/model/definitions/QVPetDef.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVDreamExpansionDef : public QVIncrementalDreamDef {
    QV_DECLARE_DEFINITION(QVDreamExpansionDef, "DreamExpansionDef")
public:
    /* Bit 4 (1 << 4) in a mask of kinds. */
    static constexpr uint32_t kDreamType = 16;
    uint32_t dreamType() const override { return kDreamType; }
    std::string dreamTitle() const;
    Ref<platform::Image> dreamGoalImage() const override
    {
        return platform::Services::get<QVImageGeneratorServices>()->assetImageNamed("Expansions");
    }
};
