/*
 * Turns the shared notification record into a minimum delay, a map from kind key to definition
 * handle, and a list of engagement options. Loading only makes handles from identifiers; validate
 * is the step that checks what they and the options' rewards refer to. The static getKey reads the
 * map of the record named "default".
 */
#include "game/social/notifications/QVNotificationDefaultDef.h"

#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/definitions/QVDefinitionReferences.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"

namespace {

// Developer flag: every candidate is scheduled, however soon it is due.
constexpr unsigned kNoThresholdFlag = 5;

} // namespace

QV_DEFINE_DEFINITION(QVNotificationDefaultDef, QVGameDef)

const std::vector<std::string>& QVNotificationDefaultDef::entryKeys()
{
    static const std::vector<std::string> keys = { "engagement", "pet_checkin", "pet_arrival", "checkins_full",
        "pet_courier_mission", "building_appointment", "building_construction" };
    return keys;
}

LDefinitionProxy<QVNotificationDefaultDef> QVNotificationDefaultDef::getDefault()
{
    return proxyWithIdentifier(kDefaultIdentifier);
}

LDefinitionProxy<QVNotificationDef> QVNotificationDefaultDef::getKey(const std::string& key)
{
    const auto& entries = getDefault()->entries();
    auto found = entries.find(key);
    // A kind the record leaves out and a key that is no kind at all look the same here: both give
    // an empty handle, so callers must test it.
    return found == entries.end() ? LDefinitionProxy<QVNotificationDef>() : found->second;
}

bool QVNotificationDefaultDef::initWithDictionary(const platform::Value& record)
{
    if (!QVGameDef::initWithDictionary(record))
        return false;
    m_minimumSeconds = record["min_seconds_before_notification"].longLongValue();
    for (const std::string& key : entryKeys()) {
        const platform::Value& identifier = record[key];
        // A missing, non-string or empty value leaves the key out of the map instead of storing an
        // empty handle. validate relies on this, as it dereferences each stored proxy without a
        // test.
        if (identifier.isString() && !identifier.stringValue().empty())
            m_entries[key] = QVNotificationDef::proxyWithIdentifier(identifier.stringValue());
    }
    int32_t position = 0;
    for (const platform::Value& entry : record["engagement_options"].arrayItems()) {
        // One malformed entry refuses the whole record, not just that option.
        if (!entry.isDictionary())
            return refuseRecord(record, "an engagement option is not an object");
        // The position is the index in the record, counted from 0. validate uses it to name the
        // entry, so the third option is reported as "engagement_options[2]".
        m_engagementOptions.push_back(QVEngagementOptionDef::createFromDictionary_position(entry, position++));
    }
    return true;
}

void QVNotificationDefaultDef::validate(std::vector<platform::Error>& errors) const
{
    QVGameDef::validate(errors);
    for (const auto& [key, proxy] : m_entries)
        validateReference(errors, *proxy.proxy(), key);
    for (const Ref<QVEngagementOptionDef>& option : m_engagementOptions) {
        std::string field = platform::stringWithFormat("engagement_options[%d]", option->position());
        // Unlike the map's handles, an option's handle may be empty, so it is tested before being
        // dereferenced and its absence is reported as an error of its own.
        if (option->notificationDef())
            validateReference(errors, *option->notificationDef().proxy(), field + ".notification_def");
        else
            errors.emplace_back(platform::stringWithFormat("%@ %@ names no notification_def", description(), field), 0);
        QVDefinitionReferences::check(
            errors, *this, "LRewardDef", option->rewardDefIdentifier(), field + ".reward_def");
    }
}

int64_t QVNotificationDefaultDef::minimumSeconds() const
{
    // The server is tested first, so the debug settings are not consulted anywhere but on the QA
    // server.
    if (QVGameUtilities::provider()->isRunningQAServer()
        && platform::Services::get<QVDebugSettingsServices>()->test(kNoThresholdFlag))
        return 0;
    return m_minimumSeconds;
}
