#pragma once

// The analytics client: records usage events, groups them into batches stamped with
// the application, user, device, session and a per-session sequence number, keeps
// every batch as a JSON file in the caches folder until the server has taken it, and
// posts batches to "util/analytics" (through LAnalyticsUploadServices). The login
// answer turns recording on or off and names events that are always, never or at
// once sent. Main thread only.
//
//   LAnalytics& analytics = *LAnalytics::sharedAnalytics();
//   analytics.startSession();
//   analytics.recordEvent_action_name_value("Button", "Click", "Play", {});

#include "base/core/LAnalyticsBatch.h"

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class LAnalytics : public platform::Object {
public:
    using TimeBlock = std::function<uint32_t()>;
    using EventNameSet = std::set<std::string, std::less<>>;

    static constexpr uint32_t kDefaultMaxPendingEvents = 20;
    static constexpr const char* kFolderName = "Analytics";
    static constexpr const char* kServerPath = "util/analytics";
    // While the server refuses the uploads every batch stays on disk and every session start
    // (each return to the foreground) sent them all again: the folder keeps the newest
    // batches only, and one start sends the oldest few of them.
    static constexpr size_t kMaxCachedBatches = 100;
    static constexpr size_t kMaxCachedBatchesSentPerStart = 20;

    // The shared client, made on first use as a plain LAnalytics.
    static Ref<LAnalytics> sharedAnalytics();
    // The shared client made as T on first use (a subclass becomes the shared client);
    // asking for T when the shared client is of another class is an assertion.
    template <typename T> static Ref<T> sharedAnalyticsAs()
    {
        if (!sharedInstance())
            installShared(makeRef<T>());
        Ref<T> shared = dynamicRefCast<T>(sharedInstance());
        assertSharedClass(bool(shared));
        return shared;
    }
    static bool isSharedAnalyticsMade() { return bool(sharedInstance()); }
    // Forgets the shared client (tests; the next use makes a new one).
    static void resetSharedAnalytics();

    LAnalytics();

    // Sessions
    virtual void startSession();
    virtual void stopSession();
    bool isSessionInProgress() const { return m_sequenceId != 0; }
    // Seconds since the session started; 0 outside a session.
    double sessionDuration() const;

    // Recording (fields given as null are left out)
    void recordEvent_action_name_value_status_type_ident_source(const std::string& category, const std::string& action,
        const platform::Value& name, const platform::Value& value, const platform::Value& status,
        const platform::Value& type, const platform::Value& ident, const platform::Value& source);
    void recordEvent_action_name_value(const std::string& category, const std::string& action,
        const platform::Value& name, const platform::Value& value);
    void recordEvent_action_name_status(const std::string& category, const std::string& action,
        const platform::Value& name, const platform::Value& status);
    Ref<LAnalyticsBatch> newBatch();
    bool willRecordEventNamed(std::string_view name) const;
    // "cat" "." "act" of each entry; entries without both texts are skipped.
    static EventNameSet setFromAnalyticsControlArray(const platform::Value& entries);

    // Sending
    void submitPendingEvents();
    // Resends the oldest kMaxCachedBatchesSentPerStart batch files; the others wait for a
    // later start.
    void submitCachedEvents();
    // Writes a batch file; its path, also when writing failed.
    std::string cacheEvents(const platform::Value& events);
    void sendEvents_finished(const platform::Value& events, std::function<void()> finished);
    // Deletes a batch file once the server has taken it.
    static void removeBatchFile(const std::string& path);

    // Properties
    const std::string& appName() const { return m_appName; }
    void setAppName(std::string name) { m_appName = std::move(name); }
    const std::string& sessionId() const { return m_sessionId; }
    void setSessionId(std::string sessionId) { m_sessionId = std::move(sessionId); }
    uint32_t sequenceId() const { return m_sequenceId; }
    void setSequenceId(uint32_t sequenceId) { m_sequenceId = sequenceId; }
    // Seconds since 1 January 2001.
    double sessionStartTime() const { return m_sessionStartTime; }
    int64_t userId() const { return m_userId; }
    void setUserId(int64_t userId) { m_userId = userId; }
    const std::string& deviceId() const { return m_deviceId; }
    void setDeviceId(std::string deviceId) { m_deviceId = std::move(deviceId); }
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    const EventNameSet& enabledEvents() const { return m_enabledEvents; }
    void setEnabledEvents(EventNameSet names) { m_enabledEvents = std::move(names); }
    const EventNameSet& disabledEvents() const { return m_disabledEvents; }
    void setDisabledEvents(EventNameSet names) { m_disabledEvents = std::move(names); }
    const EventNameSet& realtimeEvents() const { return m_realtimeEvents; }
    void setRealtimeEvents(EventNameSet names) { m_realtimeEvents = std::move(names); }
    uint32_t maxPendingEvents() const { return m_maxPendingEvents; }
    void setMaxPendingEvents(uint32_t count) { m_maxPendingEvents = count; }
    const TimeBlock& timeBlock() const { return m_timeBlock; }
    void setTimeBlock(TimeBlock block) { m_timeBlock = std::move(block); }
    const std::string& cacheDirectory() const { return m_cacheDirectory; }
    LAnalyticsBatch& defaultBatch() { return *m_defaultBatch; }

    // The number the next flushed event gets, taken by a flush.
    uint32_t takeSequenceNumber() { return m_sequenceId++; }

private:
    // The batch file names of the folder, oldest first; beyond kMaxCachedBatches the oldest
    // are deleted (said once a process).
    std::vector<std::string> keptBatchNames();

    static Ref<LAnalytics> sharedInstance();
    static void installShared(Ref<LAnalytics> analytics);
    static void assertSharedClass(bool matches);

    std::string m_appName;
    std::string m_sessionId;
    uint32_t m_sequenceId = 0;
    double m_sessionStartTime = 0;
    int64_t m_userId = 0;
    std::string m_deviceId;
    bool m_enabled = false;
    EventNameSet m_enabledEvents;
    EventNameSet m_disabledEvents;
    EventNameSet m_realtimeEvents;
    uint32_t m_maxPendingEvents = kDefaultMaxPendingEvents;
    Ref<LAnalyticsBatch> m_defaultBatch;
    std::string m_cacheDirectory;
    TimeBlock m_timeBlock;
    bool m_saidDroppingBatches = false;
};
