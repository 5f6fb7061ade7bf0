/*
 * Passes the model's analytics events on to QVAnalyticsManager, turning a missing name or value
 * into a null platform::Value.
 */
#include "model/analytics/QVAnalyticsManagerModelEvents.h"

#include "model/analytics/QVAnalyticsManager.h"

namespace {

platform::Value analyticsFieldOrNull(const std::optional<std::string>& text)
{
    // An empty string is still sent as a string; only an absent one becomes null.
    return text ? platform::Value(*text) : platform::Value();
}

} // namespace

void QVAnalyticsManagerModelEvents::recordAnalyticsEvent(const std::string& category, const std::string& action,
    const std::optional<std::string>& name, const std::optional<std::string>& value)
{
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        category, action, analyticsFieldOrNull(name), analyticsFieldOrNull(value));
}
