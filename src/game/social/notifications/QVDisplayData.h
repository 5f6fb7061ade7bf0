#pragma once

// One candidate local notification: its definition, the section it competes in, its kind,
// its delay from the moment of scheduling and the values of its message's placeholders.
// Not saved; made while the game goes to the background.

#include "game/model/definitions/LDefinitionProxy.h"
#include "game/social/notifications/QVNotificationDef.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

class QVDisplayData : public platform::Object {
public:
    static Ref<QVDisplayData> createForNotificationDef_section_type(
        LDefinitionProxy<QVNotificationDef> notificationDef, std::string section, int32_t notificationType);
    // In the definition's own section.
    static Ref<QVDisplayData> createForNotificationDef_type(
        LDefinitionProxy<QVNotificationDef> notificationDef, int32_t notificationType);

    const LDefinitionProxy<QVNotificationDef>& notificationDef() const { return m_notificationDef; }
    const std::string& section() const { return m_section; }
    int32_t notificationType() const { return m_notificationType; }
    double timeUntilDisplay() const { return m_timeUntilDisplay; }
    void setTimeUntilDisplay(double seconds) { m_timeUntilDisplay = seconds; }
    const platform::Value& replacements() const { return m_replacements; }
    void setReplacements(platform::Value replacements) { m_replacements = std::move(replacements); }

    // Hands the notification to the device, to fire `timeUntilDisplay` seconds from now, and
    // records the "LocalNotification"/"Scheduled" analytics event.
    void schedule() const;

private:
    LDefinitionProxy<QVNotificationDef> m_notificationDef;
    std::string m_section;
    int32_t m_notificationType = 0;
    double m_timeUntilDisplay = 0;
    platform::Value m_replacements = platform::Value::dictionary();
};
