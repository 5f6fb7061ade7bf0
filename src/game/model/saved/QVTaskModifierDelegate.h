#pragma once

// A percentage modifier of a timed task: extra reward (added) and share of the build
// time (multiplied), both integer percentages.

#include <cstdint>

class QVTaskModifierDelegate {
public:
    virtual int32_t rewardPercentageModifier() const = 0;
    virtual int32_t completionTimePercentageModifier() const = 0;

protected:
    ~QVTaskModifierDelegate() = default;
};
