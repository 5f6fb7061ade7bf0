#pragma once

// One re-engagement option of the notification defaults: after `engagementSeconds` away the
// player is reminded (a local notification of the engagement kind) and, on coming back, offered
// the option's reward. With a buffer above 0 the option applies only while the time away is
// below seconds + buffer. Made by the defaults from "engagement_options", in record order.
//
//   for (const Ref<QVEngagementOptionDef>& option : QVNotificationDefaultDef::getDefault()->engagementOptions())
//       option->notificationString();

#include "game/model/definitions/LDefinitionProxy.h"
#include "game/social/notifications/QVNotificationDef.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

class LRewardDef;
class LReward;
class QVGrantRewardNotificationData;

class QVEngagementOptionDef : public platform::Object {
public:
    static Ref<QVEngagementOptionDef> createFromDictionary_position(const platform::Value& entry, int32_t position);

    // The time away after which the option applies, also its reminder's delay. On the QA
    // server with the early re-engagement developer flag: 10 seconds times (position + 1).
    int64_t engagementSeconds() const;
    int64_t expirationBufferSeconds() const { return m_expirationBufferSeconds; }
    const std::string& rewardDefIdentifier() const { return m_rewardDefIdentifier; }
    // Looked up on each call; none when the definitions hold no such reward.
    Ref<LRewardDef> rewardDef() const;
    const LDefinitionProxy<QVNotificationDef>& notificationDef() const { return m_notificationDef; }
    int32_t position() const { return m_position; }

    // New grant-reward data for the reward definition (none without one).
    Ref<QVGrantRewardNotificationData> rewardNotificationData() const;
    // A reward generated afresh on each call.
    Ref<LReward> reward() const;
    // {"reward_description": the reward's hard currency as a hard amount when not 0, else its
    // soft currency as a soft amount}.
    platform::Value replacements() const;
    std::string inAppRewardString() const;
    std::string notificationString() const;

private:
    int64_t m_engagementSeconds = 0;
    int64_t m_expirationBufferSeconds = 0;
    std::string m_rewardDefIdentifier;
    LDefinitionProxy<QVNotificationDef> m_notificationDef;
    int32_t m_position = 0;
};
