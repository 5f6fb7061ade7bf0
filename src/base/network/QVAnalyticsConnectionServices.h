#pragma once

// What the server connection tells analytics. Filled by the analytics manager (registered with
// platform::Services); until then nothing is recorded.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

class QVAnalyticsConnectionServices : public platform::Object {
public:
    // Analytics from the login answer's "analyticsControl": the user id, whether recording is on,
    // and the enabled, disabled and real-time event arrays.
    virtual void setFromAnalyticsControl(int64_t userId, bool enabled, const platform::Value& enabledEvents,
        const platform::Value& disabledEvents, const platform::Value& realtimeEvents)
    {
        (void)userId, (void)enabled, (void)enabledEvents, (void)disabledEvents, (void)realtimeEvents;
    }
    // After every successful login: the "Time"/"Inactive" analytic.
    virtual void sendInactiveTimeAnalytic() { }
    // An application error for analytics (category "Application", action "Error").
    virtual void addApplicationError_type(const std::string& text, const std::string& type)
    {
        (void)text;
        (void)type;
    }
};
