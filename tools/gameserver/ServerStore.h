#pragma once

// The server's state in one SQLite database: a file for local play, a fresh
// in-memory database without one (what tests want). One connection, used by
// one thread at a time. Tables are created when the store opens; each area of
// the server adds its own to the schema list.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <mutex>
#include <string>

struct sqlite3;

namespace gameserver {

class ServerStore : public platform::Object {
public:
    ServerStore() = default;
    ~ServerStore() override;

    // An empty path opens a private in-memory database.
    platform::Expected<void> open(const std::string& path);

    // Reports
    platform::Expected<void> addReport(int64_t arrivedAt, const std::string& peer, const std::string& body);
    // The newest `limit` reports, oldest first: [{"arrivedAt", "peer", "body"}]
    platform::Value reports(size_t limit) const;

private:
    platform::Expected<void> createSchema();
    platform::Error lastError(const char* what) const;

    mutable std::mutex m_lock;
    sqlite3* m_database = nullptr;
};

} // namespace gameserver
