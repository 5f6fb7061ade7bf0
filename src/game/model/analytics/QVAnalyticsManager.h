#pragma once

// The one object the game reports analytics events to. Every event is recorded by the
// analytics client (and so reaches the game server in batches, as the server's filter
// allows); events named in the downloaded whitelist whose condition holds are also passed
// to the outside analytics service. Sessions report a fixed set of device and player
// figures at their start and end. Main thread only.
//
//   QVAnalyticsManager::getInstance()->addButtonClick_fromPage("Play", "Town");

#include "base/core/LAnalytics.h"

#include "platform/foundation/Value.h"

#include <optional>
#include <string>

class QVAnalyticsManager : public LAnalytics {
public:
    // The shared analytics client, made as the game's manager on the first call; the
    // first call also registers the upload and the server connection's analytics.
    static Ref<QVAnalyticsManager> getInstance();
    // Registers the upload to the game server, what the server connection tells analytics
    // and the saved game's events (again after a data reset).
    static void registerServices();

    QVAnalyticsManager();

    // Events (fields given as null are left out)
    void addEvent_action_name_value_status_type_ident_source(const std::string& category, const std::string& action,
        const platform::Value& name, const platform::Value& value, const platform::Value& status,
        const platform::Value& type, const platform::Value& ident, const platform::Value& source);
    void addEvent_action_name_value(const std::string& category, const std::string& action, const platform::Value& name,
        const platform::Value& value);
    void addEvent_action_name_status(const std::string& category, const std::string& action,
        const platform::Value& name, const platform::Value& status);
    void addEvent_action_name_value_status(const std::string& category, const std::string& action,
        const platform::Value& name, const platform::Value& value, const platform::Value& status);
    void addButtonClick_fromPage(const std::string& button, const std::string& page);
    void addApplicationError_type(const std::string& message, const std::string& type);

    // Sessions: each start and stop is reported once.
    void startSession() override;
    void stopSession() override;
    void recordSessionStartEvents();
    void recordSessionStopEvents();

    // The time the application became inactive (server time, seconds since 1970), and the
    // "Time"/"Inactive" event with the seconds since then (nothing when none was stored).
    void setInactiveTime(double secondsSince1970) { m_inactiveTime = secondsSince1970; }
    void sendInactiveTimeAnalytic();

    const std::string& testId() const { return m_testId; }
    void setTestId(std::string testId) { m_testId = std::move(testId); }
    const std::string& groupId() const { return m_groupId; }
    void setGroupId(std::string groupId) { m_groupId = std::move(groupId); }

    static constexpr const char* kAppBuildNumber = "29";

private:
    void forwardIfWhitelisted(const std::string& category, const std::string& action, const platform::Value& name,
        const platform::Value& value, const platform::Value& status, const platform::Value& type,
        const platform::Value& ident, const platform::Value& source);

    std::string m_testId;
    std::string m_groupId;
    std::optional<double> m_inactiveTime;
};
