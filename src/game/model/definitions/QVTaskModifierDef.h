#pragma once

// What a train does to the courier missions it carries ("TaskModifierDef"): percentage
// points added to the reward (base 100) and the percentage the travel time is multiplied
// by (100 leaves it unchanged).

#include "game/model/definitions/QVGameDef.h"

#include <cstdint>

class QVTaskModifierDef : public QVGameDef {
    QV_DECLARE_DEFINITION(QVTaskModifierDef, "TaskModifierDef")
public:
    bool initWithDictionary(const platform::Value& record) override;

    int32_t rewardPercentageModifier() const { return m_rewardPercentageModifier; }
    int32_t completionTimePercentageModifier() const { return m_completionTimePercentageModifier; }

private:
    int32_t m_rewardPercentageModifier = 0;
    int32_t m_completionTimePercentageModifier = 100;
};
