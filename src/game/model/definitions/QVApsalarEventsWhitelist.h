#pragma once

// The downloaded list of analytics events that are also passed to the outside analytics
// service, each with an optional condition (a content expression over the event's
// fields). Only the record "event_whitelist" is used.

#include "game/model/definitions/QVGameDef.h"

#include <map>
#include <string>

class QVApsalarEventsWhitelist : public QVGameDef {
    QV_DECLARE_DEFINITION(QVApsalarEventsWhitelist, "AnalyticsEventDef")
public:
    static constexpr const char* kIdentifier = "event_whitelist";

    // The registered whitelist, or none when the definitions hold none.
    static Ref<QVApsalarEventsWhitelist> getInstance();

    bool initWithDictionary(const platform::Value& record) override;

    // The entry ({"category", "action", optional "expression"}) or null.
    const platform::Value& getEvent_action(const std::string& category, const std::string& action) const;
    const platform::Value& getEvent(const std::string& eventName) const;
    bool containsEvent_action(const std::string& category, const std::string& action) const;
    bool containsEvent(const std::string& eventName) const;
    const std::map<std::string, platform::Value>& whitelist() const { return m_whitelist; }

private:
    std::map<std::string, platform::Value> m_whitelist;
};
