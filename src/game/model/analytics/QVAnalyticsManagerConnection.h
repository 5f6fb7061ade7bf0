#pragma once

// What the server connection tells analytics, handed to the game's analytics manager:
// the login answer's analytics control, the inactive-time event and application errors.

#include "base/network/QVAnalyticsConnectionServices.h"

class QVAnalyticsManagerConnection final : public QVAnalyticsConnectionServices {
public:
    void setFromAnalyticsControl(int64_t userId, bool enabled, const platform::Value& enabledEvents,
        const platform::Value& disabledEvents, const platform::Value& realtimeEvents) override;
    void sendInactiveTimeAnalytic() override;
    void addApplicationError_type(const std::string& text, const std::string& type) override;
};
