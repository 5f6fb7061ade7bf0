/*
 * Builds candidate notifications and hands a chosen one to the device. Both factories end in the
 * one that takes an explicit section. They leave the delay at 0 and the replacements empty, so the
 * setters must run before schedule(), which reads both.
 */
#include "game/social/notifications/QVDisplayData.h"

#include "game/model/analytics/QVAnalyticsManager.h"
#include "platform/foundation/Clock.h"
#include "platform/services/Notifications.h"

Ref<QVDisplayData> QVDisplayData::createForNotificationDef_section_type(
    LDefinitionProxy<QVNotificationDef> notificationDef, std::string section, int32_t notificationType)
{
    auto data = makeRef<QVDisplayData>();
    data->m_notificationDef = std::move(notificationDef);
    data->m_section = std::move(section);
    data->m_notificationType = notificationType;
    return data;
}

Ref<QVDisplayData> QVDisplayData::createForNotificationDef_type(
    LDefinitionProxy<QVNotificationDef> notificationDef, int32_t notificationType)
{
    // Copied out before the definition is moved: the order in which arguments are evaluated is
    // unspecified, so reading the section inside the call could use a proxy already moved from.
    std::string section = notificationDef->section();
    return createForNotificationDef_section_type(std::move(notificationDef), std::move(section), notificationType);
}

void QVDisplayData::schedule() const
{
    Ref<QVNotificationDef> definition = m_notificationDef.get();
    std::string type = std::to_string(m_notificationType);
    platform::LocalNotification notification;
    // One notification per section is scheduled at a time.
    notification.identifier = "local." + m_section;
    // The stored delay is relative and becomes absolute only here: 90 seconds at wall time 1000
    // fires at 1090.
    notification.fireDate = platform::Clock::shared().wallTime() + m_timeUntilDisplay;
    notification.body = definition->msgText(m_replacements);
    notification.action = definition->okText();
    notification.userInfo = platform::Value::dictionary(
        { { "type", type }, { "definitionIdentifier", definition->definitionIdentifier() } });
    platform::Notifications::shared()->schedule(notification);
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        "LocalNotification", "Scheduled", platform::Value(type), platform::Value(definition->definitionIdentifier()));
}
