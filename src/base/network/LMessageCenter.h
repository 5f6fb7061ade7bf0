#pragma once

// The device's inbox of server messages. While polling is enabled it asks the server
// ("messaging/retrieve") for new messages every pollingIntervalSeconds, checked on a
// 2-second tick of the game timer; each record becomes an object of the class
// registered for its type (plain LMessage when none). Consumed messages are deleted
// on the server in batches ("messaging/delete"); a deletion confirmed by the server
// calls willBeDeleted, which is when payload messages deliver. A record whose id the
// inbox already holds is dropped, so a record returned twice is delivered once.
// The server answers a full inbox in pages: a reply with "more" is followed at once
// by a poll for the next page (from the last record's time and id), up to
// kMaxPagesPerPoll pages; the rest follows at the next poll. So a flooded inbox
// drains and no reply ever nears the reply size limit. Main thread only.

#include "base/network/LMessage.h"

#include "base/core/LGameTimerListener.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class LMessageCenter final : public platform::Object, public LGameTimerListener {
public:
    using MessageFactory = std::function<Ref<LMessage>()>;

    static constexpr double kTickIntervalSeconds = 2.0;
    static constexpr uint32_t kDefaultPollingIntervalSeconds = 180;
    static constexpr uint32_t kMinimumPollingIntervalSeconds = 15;
    static constexpr uint32_t kDefaultDeleteIntervalSeconds = 5;
    static constexpr uint32_t kMaxPagesPerPoll = 100;

    // The shared inbox, made on first use.
    static Ref<LMessageCenter> defaultCenter();

    // Message classes: T answers static messageType() and derives from LMessage.
    template <typename T> void registerMessageClass()
    {
        registerMessageFactory(T::messageType(), [] { return Ref<LMessage>(makeRef<T>()); });
    }
    // A later factory for the same type replaces the earlier.
    void registerMessageFactory(const std::string& messageType, MessageFactory factory);

    // Polling
    bool enablePolling() const { return m_enablePolling; }
    // On: listens to the game timer every 2 seconds; off: stops listening.
    void setEnablePolling(bool enable);
    uint32_t pollingIntervalSeconds() const { return m_pollingIntervalSeconds; }
    void setPollingIntervalSeconds(uint32_t seconds); // at least 15
    uint32_t deleteIntervalSeconds() const { return m_deleteIntervalSeconds; }
    void setDeleteIntervalSeconds(uint32_t seconds); // 0 becomes 1

    // Messages
    const std::vector<Ref<LMessage>>& incomingMessages() const { return m_incomingMessages; }
    std::vector<Ref<LMessage>> incomingMessagesOfType(const std::string& messageType) const;
    const std::vector<Ref<LMessage>>& pendingDeletedMessages() const { return m_pendingDeletedMessages; }
    const std::vector<Ref<LMessage>>& deletingMessages() const { return m_deletingMessages; }
    // Moves an incoming message to the pending deletions; anything else is left alone.
    void deleteMessage(LMessage& message);
    void deleteAllMessagesOfType(const std::string& messageType);
    // One object per record, in order; records whose id is already held are dropped.
    void addIncomingMessages(const platform::Value& records);

    // The work of a tick
    // Asks for new messages, and for the pages after them while the server has more.
    void pollForMessages();
    void deletePendingMessages();
    void update();
    void timerFired(float elapsedSeconds) override;

    // Lifecycle: a delete answered across a move to the background or the foreground
    // puts its messages back for the next batch.
    void applicationDidEnterBackground() { ++m_backgroundTaskId; }
    void applicationWillEnterForeground() { ++m_backgroundTaskId; }
    // Empties the lists and the type table and disables polling (the data reset).
    void reset();

    // State, for the loading screen and tests
    bool pollPending() const { return m_pollPending; }
    bool deletePending() const { return m_deletePending; }
    int64_t lastServerPollTS() const { return m_lastServerPollTS; }
    // The last record's id of a page that left messages behind; the next poll continues after it.
    std::optional<int64_t> pageCursorId() const { return m_pageCursorId; }
    double lastPollTS() const { return m_lastPollTS; }

    LMessageCenter() = default;

private:
    void requestPage();
    // Takes a reply's time and, for a page with more behind it, its cursor;
    // true when the next page should be asked for now.
    bool takePageCursor(const platform::Value& reply);
    std::unordered_set<int64_t> heldMessageIds() const;
    static double deviceTime();

    std::vector<Ref<LMessage>> m_incomingMessages;
    std::vector<Ref<LMessage>> m_pendingDeletedMessages;
    std::vector<Ref<LMessage>> m_deletingMessages;
    std::map<std::string, MessageFactory> m_messageTypeClassMap;
    bool m_enablePolling = false;
    uint32_t m_pollingIntervalSeconds = kDefaultPollingIntervalSeconds;
    uint32_t m_deleteIntervalSeconds = kDefaultDeleteIntervalSeconds;
    double m_lastPollTS = 0;
    bool m_pollPending = false;
    int64_t m_lastServerPollTS = 0;
    std::optional<int64_t> m_pageCursorId;
    uint32_t m_pagesThisPoll = 0;
    double m_lastDeleteTS = 0;
    bool m_deletePending = false;
    int32_t m_backgroundTaskId = 0;
    // Replies of requests sent before a reset are ignored.
    uint32_t m_generation = 0;
};
