#pragma once

// The town's building counts for the analytics session figures. Filled by the town
// model (registered with platform::Services); until then every count is 0.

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
    virtual BuildingCounts buildingCounts() { return {}; }
};
