#pragma once

#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVIncrementalDreamDef.h"
#include "game/model/definitions/QVPetDef.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVDreamDelightPetDef : public QVIncrementalDreamDef {
    QV_DECLARE_DEFINITION(QVDreamDelightPetDef, "DreamDelightPetDef")
public:
    static constexpr uint32_t kDreamType = 128;
    uint32_t dreamType() const override { return kDreamType; }
    // The running dream shows the pet's head icon: the definition has no picture.
    Ref<platform::Image> dreamGoalImage() const override
    {
        logUnanswered("dreamGoalImage");
        return {};
    }
};
