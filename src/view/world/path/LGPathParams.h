#pragma once

// What a path search may enter and what each step costs. The masks are tested
// against cell flag words: a cell passes when it holds every bit of the include
// mask and no bit of the exclude mask. The goal cell is tested with the goal
// masks, every other cell with the cell masks.

#include <cstdint>
#include <functional>

struct LGPathParams {
    using CostBlock = std::function<float(uint32_t cellFlags)>;

    // The search gives up when the cell it takes next has already cost this much.
    uint32_t maxCost = 0;
    int32_t cellIncFlags = 0;
    int32_t cellExcFlags = 0;
    int32_t goalIncFlags = 0;
    int32_t goalExcFlags = 0;
    // Cost of stepping into a cell, from its flag word; none costs 1 per step.
    // A cost that is not positive counts as LGPathMinimumStepCost.
    CostBlock costBlock;
};

// The least a step costs, so that the cost along a path always grows.
inline constexpr float LGPathMinimumStepCost = 1.0f / 1024;
