/*
 * Carries the saved game's events to the shared analytics manager, turning optional texts into the
 * Values its event methods take. QVAnalyticsManager::registerServices installs it, so the model
 * code needs only the QVModelAnalyticsServices interface.
 */
#include "game/model/analytics/QVAnalyticsManagerModelEvents.h"

#include "game/model/analytics/QVAnalyticsManager.h"

namespace {

// An unset text becomes a null Value and the field is left out of the record; a text that is set
// but empty stays a given field.
platform::Value analyticsFieldOrNull(const std::optional<std::string>& text)
{
    return text ? platform::Value(*text) : platform::Value();
}

} // namespace

void QVAnalyticsManagerModelEvents::recordAnalyticsEvent(const std::string& category, const std::string& action,
    const std::optional<std::string>& name, const std::optional<std::string>& value)
{
    QVAnalyticsManager::getInstance()->addEvent_action_name_value(
        category, action, analyticsFieldOrNull(name), analyticsFieldOrNull(value));
}

void QVAnalyticsManagerModelEvents::recordAnalyticsEventFields(
    const std::string& category, const std::string& action, const QVAnalyticsEventFields& fields)
{
    QVAnalyticsManager::getInstance()->addEvent_action_name_value_status_type_ident_source(category, action,
        analyticsFieldOrNull(fields.name), analyticsFieldOrNull(fields.value), analyticsFieldOrNull(fields.status),
        analyticsFieldOrNull(fields.type), analyticsFieldOrNull(fields.ident), analyticsFieldOrNull(fields.source));
}
