#pragma once

// A group of analytics events that is stamped with the session fields and sent as
// one upload when flushed. The client's default batch collects recorded events;
// code that reports a set of figures at once makes its own batch.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <string>

class LAnalytics;

class LAnalyticsBatch : public platform::Object {
public:
    static constexpr size_t kInitialCapacity = 20;

    // The client owns its default batch, so a batch only points back at it; a batch whose
    // client is gone (after a reset) takes and sends nothing.
    static Ref<LAnalyticsBatch> initWithAnalytics(LAnalytics& analytics);
    explicit LAnalyticsBatch(LAnalytics& analytics);

    // Adds the event unless the client's filter refuses its name. Fields given as null
    // are left out of the record.
    void addEvent_action_name_value_status_type_ident_source(const std::string& category, const std::string& action,
        const platform::Value& name, const platform::Value& value, const platform::Value& status,
        const platform::Value& type, const platform::Value& ident, const platform::Value& source);
    void addEvent_action_name_value(const std::string& category, const std::string& action, const platform::Value& name,
        const platform::Value& value);
    // Appends finished records as they are.
    void addEvents(const platform::Value& events);

    size_t count() const { return m_events.size(); }
    const platform::Value& events() const { return m_events; }

    // Stamps every event with the application, user, device, session and the next
    // sequence numbers, keeps the batch as a file and posts it; the batch is then empty.
    void flush();

private:
    Weak<LAnalytics> m_analytics;
    platform::Value m_events;
};
