#pragma once

// A train's rig model: the shared texture of the pet and train rigs, drawn at 0.3 points
// a rig unit on the train screen's strip.

#include "game/model/definitions/QVTrainDef.h"
#include "view/world/rig/LGRigModel.h"

class QVTrainRig {
public:
    QVTrainRig() = delete;
    static constexpr float kScaleFactor = 0.3f;
    static Ref<LGRigModel> createRigModel(const QVTrainDef& train);
};
