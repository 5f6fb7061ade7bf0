#pragma once

// A reward definition ("LRewardDef"): experience, soft and hard currency as value
// records, and the top-level reward nodes in order. A requested reward that does not
// exist resolves to the defaults' fallback reward.
//
//   Ref<LRewardDef> def = LRewardDef::definition("reward_dream");     // or the fallback
//   Ref<LReward> reward = def->generateNewQVRewardWithContext(context);
//
// A damaged record (a value record that is not an object, an amount outside unsigned
// 32 bits, a node list that is not a list) is refused with a log line.

#include "game/model/definitions/LGameDefinition.h"
#include "game/store/rewards/LRewardValueDef.h"

#include <string>
#include <string_view>
#include <vector>

class LReward;
class LRewardNodeDef;

class LRewardDef : public LGameDefinition {
    QV_DECLARE_DEFINITION_TYPE(LRewardDef, "LRewardDef")
public:
    // Lookups: the registered definition, else the defaults' fallback one, else none.
    static Ref<LRewardDef> definition(std::string_view identifier);
    // The same; a missing fallback too is a programming error ("NIL REWARD DEF!").
    static Ref<LRewardDef> proxyWithIdentifier(std::string_view identifier);
    // A reward definition from a definition, a lazy reference or none (proxies to a
    // missing reward take the fallback).
    static Ref<LRewardDef> resolve(const Ref<platform::Object>& rewardDef);

    bool initWithDictionary(const platform::Value& record) override;

    const LRewardValueDef& xp() const { return m_xp; }
    const LRewardValueDef& softCurrency() const { return m_softCurrency; }
    const LRewardValueDef& hardCurrency() const { return m_hardCurrency; }
    const std::vector<Ref<LRewardNodeDef>>& rewardNodeDefs() const { return m_rewardNodeDefs; }
    std::string localizedDescription() const { return localizedStringWithKey("description"); }

    // Generation
    void generateReward_withContext_bonus(LReward& reward, const platform::Value& context, bool bonus);
    // The same with the saved game's models in the context.
    void generateQVReward_withContext_bonus(LReward& reward, const platform::Value& context, bool bonus);
    Ref<LReward> generateNewQVRewardWithContext(const platform::Value& context);
    // The context plus the saved game's models in use ("player", "stable", "town",
    // "inventory", "trainStation", "appStore").
    static platform::Value gameContext(const platform::Value& context);

private:
    LRewardValueDef m_xp;
    LRewardValueDef m_softCurrency;
    LRewardValueDef m_hardCurrency;
    std::vector<Ref<LRewardNodeDef>> m_rewardNodeDefs;
};
