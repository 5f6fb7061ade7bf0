#pragma once

// "util/analytics": batches of usage events from clients, each event kept as its JSON
// text with the arrival time. Anyone can post (nothing proves who sent a batch), so
// bodies and the stored history are bounded and events are treated as data. The events
// live in their own table of the server's database, through a connection of their own.

#include "gameserver/GameEndpoint.h"

#include "platform/foundation/Error.h"

#include <mutex>
#include <string>

struct sqlite3;

namespace gameserver {

class ServerFlags;

class AnalyticsEndpoint final : public GameEndpoint {
public:
    // Inflated body size and events per batch a client may send.
    static constexpr size_t kMaxBatchBytes = size_t(4) << 20;
    static constexpr size_t kMaxEventsPerBatch = 10000;
    // Older events are dropped beyond this many.
    static constexpr int64_t kMaxStoredEvents = 200000;

    // An empty path keeps the events in a private in-memory database. Only the newest
    // `maxStoredEvents` are kept.
    AnalyticsEndpoint(
        const std::string& databasePath, const ServerFlags& flags, int64_t maxStoredEvents = kMaxStoredEvents);
    ~AnalyticsEndpoint() override;

    ServerReply handle(const GameRequest& request) override;

    // The newest `limit` events, oldest first: [{"arrivedAt", "event"}].
    platform::Value events(size_t limit) const;

private:
    platform::Expected<void> store(int64_t arrivedAt, const platform::Value& events);

    const ServerFlags& m_flags;
    const int64_t m_maxStoredEvents;
    mutable std::mutex m_lock;
    sqlite3* m_database = nullptr;
};

} // namespace gameserver
