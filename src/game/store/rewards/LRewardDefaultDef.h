#pragma once

// The reward defaults ("LRewardDefaultDef", identifier "default"): the icons of the
// three kinds and the fallback reward definition.

#include "game/model/definitions/LGameDefinition.h"

#include <string>

class LRewardDefaultDef : public LGameDefinition {
    QV_DECLARE_DEFINITION(LRewardDefaultDef, "LRewardDefaultDef")
public:
    // The registered defaults, or none.
    static Ref<LRewardDefaultDef> defaults();

    std::string xpIcon() const { return property("xp_icon").stringValue(); }
    std::string softCurrencyIcon() const { return property("soft_currency_icon").stringValue(); }
    std::string hardCurrencyIcon() const { return property("hard_currency_icon").stringValue(); }
    std::string fallbackRewardDef() const { return property("fallback_reward_def").stringValue(); }
};
