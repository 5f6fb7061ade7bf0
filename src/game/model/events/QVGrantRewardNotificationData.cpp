/*
 * Turns a reward definition into a reward at most once and hands that same reward to whoever asks.
 * Each method that needs the reward calls generateReward() first, so consumers may come in any
 * order, while the work itself is done by QVRewardServices. The definition and the context have to
 * be complete before the first such call.
 */
#include "game/model/events/QVGrantRewardNotificationData.h"

#include "game/model/events/QVRewardServices.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"

Ref<QVGrantRewardNotificationData> QVGrantRewardNotificationData::createForDef(Ref<platform::Object> rewardDef)
{
    Ref<QVGrantRewardNotificationData> data = makeRef<QVGrantRewardNotificationData>();
    data->m_rewardDef = std::move(rewardDef);
    return data;
}

Ref<QVGrantRewardNotificationData> QVGrantRewardNotificationData::createForDef_gridLocation(
    Ref<platform::Object> rewardDef, platform::Point gridLocation)
{
    Ref<QVGrantRewardNotificationData> data = createForDef(std::move(rewardDef));
    data->m_gridLocation = gridLocation;
    return data;
}

void QVGrantRewardNotificationData::generateReward()
{
    if (m_generated)
        return;
    // Set before the service is called, so a nested call returns at once. A missing definition or
    // an empty result also counts as generated and is not tried again.
    m_generated = true;
    if (m_rewardDef)
        m_reward = platform::Services::get<QVRewardServices>()->generateNewReward(*m_rewardDef, m_rewardContext);
}

// The reference may be empty, when there is no definition or the service produced nothing.
const Ref<platform::Object>& QVGrantRewardNotificationData::reward()
{
    generateReward();
    return m_reward;
}

// The bonus is added to the main reward, so without one it is dropped.
void QVGrantRewardNotificationData::generateBonusReward(platform::Object& bonusRewardDef)
{
    generateReward();
    if (m_reward)
        platform::Services::get<QVRewardServices>()->addReward(bonusRewardDef, *m_reward, m_rewardContext, true);
}

platform::Value QVGrantRewardNotificationData::grantImmediateReward()
{
    generateReward();
    if (!m_reward)
        return platform::Value::array();
    return platform::Services::get<QVRewardServices>()->grantImmediateReward(*m_reward);
}

platform::Value QVGrantRewardNotificationData::isoLootObjects()
{
    generateReward();
    if (!m_reward)
        return platform::Value::array();
    return platform::Services::get<QVRewardServices>()->isoLootObjects(*m_reward);
}

// Asks about the definition only and generates nothing, so the context can still be filled
// afterwards.
bool QVGrantRewardNotificationData::hasReward() const
{
    return m_rewardDef && platform::Services::get<QVRewardServices>()->isValidRewardDef(m_rewardDef);
}

std::string QVGrantRewardNotificationData::description() const
{
    return platform::stringWithFormat("<QVGrantRewardNotificationData def=%@ location=(%g, %g) stagger=%d>",
        m_rewardDef ? m_rewardDef->description() : std::string("none"), m_gridLocation.x, m_gridLocation.y,
        m_stagger ? 1 : 0);
}
