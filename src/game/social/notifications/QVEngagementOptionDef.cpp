/*
 * Holds one re-engagement option and works out when its reminder is due and what it says. For the
 * text, the reward definition is wrapped in grant data, the reward is taken from that, and its
 * currency amount becomes the "reward_description" placeholder. The option caches none of these
 * steps, so each call runs them again.
 */
#include "game/social/notifications/QVEngagementOptionDef.h"

#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/Services.h"

namespace {

// Developer flag: re-engagement reminders fire after 10, 20, 30... seconds.
constexpr unsigned kEarlyReengagementFlag = 6;

} // namespace

Ref<QVEngagementOptionDef> QVEngagementOptionDef::createFromDictionary_position(
    const platform::Value& entry, int32_t position)
{
    auto option = makeRef<QVEngagementOptionDef>();
    option->m_engagementSeconds = entry["seconds"].longLongValue();
    option->m_expirationBufferSeconds = entry["expiration_seconds"].longLongValue();
    option->m_rewardDefIdentifier = entry["reward_def"].stringValue();
    // Without a text entry the proxy keeps its default state, so test hasValidGameDefinition
    // before using it, as gatherLocalNotifications does.
    if (entry["notification_def"].isString())
        option->m_notificationDef = QVNotificationDef::proxyWithIdentifier(entry["notification_def"].stringValue());
    option->m_position = position;
    return option;
}

int64_t QVEngagementOptionDef::engagementSeconds() const
{
    // The debug flag is consulted only on the QA server. Position 2 then gives 10 * (2 + 1) = 30
    // seconds in place of the configured delay.
    if (QVGameUtilities::provider()->isRunningQAServer()
        && platform::Services::get<QVDebugSettingsServices>()->test(kEarlyReengagementFlag))
        return 10 * (int64_t(m_position) + 1);
    return m_engagementSeconds;
}

Ref<LRewardDef> QVEngagementOptionDef::rewardDef() const
{
    return LRewardDef::definition(m_rewardDefIdentifier);
}

Ref<QVGrantRewardNotificationData> QVEngagementOptionDef::rewardNotificationData() const
{
    Ref<LRewardDef> definition = rewardDef();
    if (!definition)
        return {};
    return QVGrantRewardNotificationData::createForDef(Ref<platform::Object>(definition));
}

Ref<LReward> QVEngagementOptionDef::reward() const
{
    Ref<QVGrantRewardNotificationData> data = rewardNotificationData();
    // The result is null both when there is no grant data and when its reward is not an LReward.
    return data ? dynamicRefCast<LReward>(data->reward()) : Ref<LReward>();
}

platform::Value QVEngagementOptionDef::replacements() const
{
    Ref<LReward> generated = reward();
    uint32_t hard = generated ? generated->hardCurrency() : 0;
    uint32_t soft = generated ? generated->softCurrency() : 0;
    // Hard currency wins: with 5 hard and 100 soft, only the 5 is described. With neither, or with
    // no reward at all, the text is that of a soft amount of 0.
    std::string description = hard != 0 ? LStoreAmount::currencyString_isSoft(int32_t(hard), false)
                                        : LStoreAmount::currencyString_isSoft(int32_t(soft), true);
    return platform::Value::dictionary({ { "reward_description", description } });
}

std::string QVEngagementOptionDef::inAppRewardString() const
{
    return m_notificationDef->inAppDescriptionText(replacements());
}

std::string QVEngagementOptionDef::notificationString() const
{
    return m_notificationDef->msgText(replacements());
}
