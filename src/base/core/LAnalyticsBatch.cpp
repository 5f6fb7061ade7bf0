/*
 * Gathers event records and, on flush, hands them to the client to be stored and uploaded.
 * Category, action and time are fixed when an event is added, while application, user, device,
 * session and sequence number are stamped at flush, so waiting events carry the id of the session
 * that flushes them. Once the client is gone, recording an event and flushing do nothing.
 */
#include "base/core/LAnalyticsBatch.h"

#include "base/core/LAnalytics.h"
#include "platform/foundation/Assert.h"

namespace {

platform::Value emptyEventList()
{
    platform::Value events = platform::Value::array();
    events.mutableArrayItems().reserve(LAnalyticsBatch::kInitialCapacity);
    return events;
}

void setWhenGiven(platform::Value& record, std::string_view key, const platform::Value& field)
{
    if (!field.isNull())
        record.set(key, field);
}

} // namespace

Ref<LAnalyticsBatch> LAnalyticsBatch::initWithAnalytics(LAnalytics& analytics)
{
    return makeRef<LAnalyticsBatch>(analytics);
}

LAnalyticsBatch::LAnalyticsBatch(LAnalytics& analytics)
    : m_analytics(analytics)
    , m_events(emptyEventList())
{
}

void LAnalyticsBatch::addEvent_action_name_value_status_type_ident_source(const std::string& category,
    const std::string& action, const platform::Value& name, const platform::Value& value, const platform::Value& status,
    const platform::Value& type, const platform::Value& ident, const platform::Value& source)
{
    Ref<LAnalytics> analytics = m_analytics.lock();
    // The filter applies when an event is added: later changes to the enabled and disabled lists
    // leave gathered events alone.
    if (!analytics || !analytics->willRecordEventNamed(category + "." + action))
        return;
    uint32_t now = analytics->timeBlock() ? analytics->timeBlock()() : 0;
    platform::Value record = platform::Value::dictionary({ { "cts", now }, { "cat", category }, { "act", action } });
    setWhenGiven(record, "nme", name);
    setWhenGiven(record, "val", value);
    setWhenGiven(record, "sta", status);
    setWhenGiven(record, "typ", type);
    setWhenGiven(record, "id", ident);
    setWhenGiven(record, "src", source);
    m_events.append(std::move(record));
}

void LAnalyticsBatch::addEvent_action_name_value(
    const std::string& category, const std::string& action, const platform::Value& name, const platform::Value& value)
{
    addEvent_action_name_value_status_type_ident_source(category, action, name, value, {}, {}, {}, {});
}

// Takes records as they are, without the filter or a time stamp, so they must already hold their
// time, category and action.
void LAnalyticsBatch::addEvents(const platform::Value& events)
{
    for (const platform::Value& event : events.arrayItems())
        m_events.append(event);
}

void LAnalyticsBatch::flush()
{
    Ref<LAnalytics> client = m_analytics.lock();
    if (m_events.empty() || !client)
        return;
    LAnalytics& analytics = *client;
    QV_ASSERT(!analytics.appName().empty(), "Empty application name");
    QV_ASSERT(!analytics.sessionId().empty(), "Empty session identifier");
    QV_ASSERT(!analytics.deviceId().empty(), "Empty device identifier");
    QV_ASSERT(analytics.userId() != 0, "Empty user identifier");

    // Taken out before the calls below, so an event recorded while they run lands in the fresh
    // list.
    platform::Value events = std::move(m_events);
    m_events = emptyEventList();
    for (platform::Value& event : events.mutableArrayItems()) {
        event.set("app", analytics.appName());
        event.set("uid", analytics.userId());
        event.set("did", analytics.deviceId());
        event.set("sid", analytics.sessionId());
        // Three events in a new session get 1, 2 and 3, and the next flush goes on at 4. Taking a
        // number also turns 0 into 1, which reads as a running session, so flush belongs inside
        // one.
        event.set("seq", analytics.takeSequenceNumber());
    }
    // Stored after stamping and before sending, so a repeated upload carries the same session id
    // and numbers.
    std::string path = analytics.cacheEvents(events);
    analytics.sendEvents_finished(events, [path] { LAnalytics::removeBatchFile(path); });
}
