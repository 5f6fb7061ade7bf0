/*
 * Reads a notification kind's section and initial switch state from its record. The texts are not
 * kept in the object: each call looks them up again in the string table.
 */
#include "game/social/notifications/QVNotificationDef.h"

QV_DEFINE_DEFINITION(QVNotificationDef, QVGameDef)

bool QVNotificationDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_section = record["section"].stringValue();
    m_enabledByDefault = record["enabled_by_default"].boolValue();
    return true;
}

std::string QVNotificationDef::okText() const
{
    // The key is tested first, so a kind without an action text gives an empty string instead of
    // whatever the lookup returns for a missing key.
    return hasLocalizedStringForKey("ok") ? localizedStringWithKey("ok") : std::string();
}

std::string QVNotificationDef::msgText(const platform::Value& replacements) const
{
    return localizedStringWithKey_replacementDict("message", replacements);
}

std::string QVNotificationDef::inAppDescriptionText(const platform::Value& replacements) const
{
    return localizedStringWithKey_replacementDict("in_app_description", replacements);
}

std::string QVNotificationDef::settingName() const
{
    return localizedStringWithKey("setting_name");
}
