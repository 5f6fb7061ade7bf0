#pragma once

// The town's building counts for the analytics session figures. The neutral instance
// counts the local saved game's town (0 without one); a registered implementation
// (tests) replaces it.

#include "platform/foundation/Object.h"

#include <cstdint>

class QVTownFiguresServices : public platform::Object {
public:
    struct BuildingCounts {
        int32_t businesses = 0;
        int32_t housing = 0;
        int32_t decorations = 0;
    };
    // The current town's counts (its generateBuildingCount_withHousingCount_withDecorationCount).
    virtual BuildingCounts buildingCounts();
};
