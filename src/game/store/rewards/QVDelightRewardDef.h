#pragma once

// The rewards for delighting a pet ("DelightRewardDef"): "rewards", reward
// definition identifiers for rising delight, resolved on first use and kept.

#include "game/model/definitions/LGameDefinition.h"

#include <vector>

class LRewardDef;

class QVDelightRewardDef : public LGameDefinition {
    QV_DECLARE_DEFINITION(QVDelightRewardDef, "DelightRewardDef")
public:
    bool initWithDictionary(const platform::Value& record) override;

    // The resolved reward definitions (identifiers that name none are left out, logged).
    const std::vector<Ref<LRewardDef>>& rewards();
    // None below 24.5 delight; from there one entry per 25 points, the last entry
    // for everything beyond the list.
    Ref<LRewardDef> getRewardForDelightAmount(float delightAmount);

private:
    std::vector<Ref<LRewardDef>> m_rewards;
    bool m_resolved = false;
};
