#pragma once

// The process-wide pool of kept-alive connections that HTTP operations share. An
// entry stands for one connection to a scheme, host and port: busy while a
// transfer uses it, idle (with an expiry on the monotonic clock) between
// transfers. The library keeps the sockets themselves; the pool decides which
// transfer may reuse one. Safe from any thread.

#include "platform/foundation/Value.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class LHTTPConnectionPool {
public:
    struct Entry {
        uint64_t id = 0;
        std::string scheme;
        std::string host;
        std::optional<std::string> port;
        uint64_t request = 0; // 0: idle
        std::optional<double> expires; // monotonic clock seconds
    };

    struct Checkout {
        uint64_t entryId = 0;
        uint64_t requestId = 0; // the one given, or a new transfer number
        bool reusesIdleEntry = false; // false: the transfer must open a fresh connection
    };

    // Lives for the whole process (the network thread may touch it during shutdown).
    static LHTTPConnectionPool& shared();

    // Marks the last idle entry for the scheme, host and port busy with the request,
    // or adds a new busy one. A request id of 0 gets the next transfer number.
    Checkout checkOut(
        const std::string& scheme, const std::string& host, const std::optional<std::string>& port, uint64_t requestId);
    // Ends the entry's use: idle until `idleUntil` (monotonic seconds), or, without
    // one, dropped (its connection closes with the transfer). True while the entry
    // stays in the pool.
    bool release(uint64_t entryId, std::optional<double> idleUntil);
    // Drops idle entries whose idle life has passed by `now`.
    void expire(double now);
    // Whether any entry waits idle (read without the lock): with none, expire() has
    // nothing to drop, and a caller may spare itself the clock and the lock.
    bool hasIdleEntries() const { return m_idleCount.load(std::memory_order_acquire) > 0; }

    // {"id", "scheme", "host", "port", "request", "expires"}, or null when gone.
    platform::Value describeEntry(uint64_t entryId);
    // Every entry, in pool order (tests and diagnostics).
    platform::Value snapshot();

private:
    LHTTPConnectionPool() = default;
    Entry* find(uint64_t id);
    // Recounts the idle entries after a change; under m_lock.
    void noteIdleCountLocked();
    static platform::Value describe(const Entry& entry);

    std::mutex m_lock;
    std::vector<Entry> m_entries;
    uint64_t m_nextEntryId = 1;
    uint64_t m_nextTransferNumber = 1;
    std::atomic<size_t> m_idleCount { 0 };
};
