/*
 * Loads a task's cost, duration and reward settings, keeping the cost item, reward and speed boost
 * as identifiers only. The accessors turn those into a price, a proxy or a definition when asked,
 * so other definitions need not be loaded before this one. Validation looks the reward and speed
 * boost up by the same identifiers.
 */
#include "game/model/definitions/QVTaskDef.h"

QV_DEFINE_DEFINITION(QVTaskDef, QVGameDef)

bool QVTaskDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_costItemId = record["cost_item"].stringValue();
    m_buildTime = record["build_time_seconds"].intValue();
    m_cashBonusMultiplier = record["cash_reward_bonus_multiplier"].floatValue();
    m_autoComplete = record["auto_complete"].boolValue();
    const platform::Value& reward = record["completion_reward"];
    // Kept apart from the identifier so that a key present with an empty string is still
    // validated, while an absent key is not.
    m_hasCompletionReward = !reward.isNull();
    m_completionRewardId = reward.stringValue();
    m_speedBoostId = record["speed_boost"].stringValue();
    return true;
}

void QVTaskDef::validate(std::vector<platform::Error>& errors) const
{
    // The proxy is requested only after the direct lookup has failed, to report the error.
    if (m_hasCompletionReward && !findDefinition(m_completionRewardId, "LRewardDef"))
        validateReference(errors, *completionReward(), "completion_reward");
    if (!m_speedBoostId.empty() && !findDefinition(m_speedBoostId, LSpeedBoostDef::staticDefinitionType()))
        errors.push_back(danglingLookupError(
            description() + " speed_boost", LSpeedBoostDef::staticDefinitionType(), m_speedBoostId));
}

Ref<LGameDefinitionProxy> QVTaskDef::completionReward() const
{
    if (!m_completionReward)
        m_completionReward = LGameDefinitionProxy::proxyForType_andIdentifier("LRewardDef", m_completionRewardId);
    return m_completionReward;
}

Ref<LSpeedBoostDef> QVTaskDef::speedBoostDef() const
{
    if (m_speedBoostId.empty())
        return {};
    return LSpeedBoostDef::definition(m_speedBoostId);
}

float QVTaskDef::rewardLevel() const
{
    return property("reward_level").floatValue();
}

std::optional<QVStorePrice> QVTaskDef::costPrice() const
{
    if (m_costItemId.empty())
        return std::nullopt;
    return platform::Services::get<QVStoreServices>()->priceForStoreObject(m_costItemId);
}
