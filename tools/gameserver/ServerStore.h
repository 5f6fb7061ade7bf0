#pragma once

// The server's state in one SQLite database: a file for local play, a fresh
// in-memory database without one (what tests want). One connection, used by
// one thread at a time. Tables are created when the store opens; each area of
// the server adds its own to the schema list.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace gameserver {

class ServerStore : public platform::Object {
public:
    ServerStore() = default;
    ~ServerStore() override;

    // An empty path opens a private in-memory database.
    platform::Expected<void> open(const std::string& path);

    // Users: registration is idempotent on (app, type, login id); ids start at 1000.
    platform::Expected<int64_t> registerUser(
        const std::string& app, const std::string& loginType, const std::string& loginId, int64_t now);
    std::optional<int64_t> findUser(const std::string& app, const std::string& loginType, const std::string& loginId);
    bool userExists(int64_t userId);
    // The split test a later login answers ("testId", "groupId"; absent when unset).
    void setSplit(int64_t userId, const std::string& testId, const std::string& groupId);
    std::pair<std::optional<std::string>, std::optional<std::string>> split(int64_t userId);

    // Sessions: a new one ends every earlier session of its user.
    platform::Expected<void> createSession(const std::string& key, int64_t userId, int64_t expiresAt, int64_t now);
    enum class SessionState { Unknown, Expired, Ended, Valid };
    SessionState sessionState(const std::string& key, int64_t now, int64_t* userId);
    bool expireSession(const std::string& key, int64_t now);
    bool endSession(const std::string& key);

    // Data sets (revisions as the client counts them; a deleted entry keeps its revision)
    struct DataSetEntry {
        std::string key;
        std::string type;
        std::string value;
        int64_t revision = 0;
        bool deleted = false;
    };
    std::optional<DataSetEntry> dataSet(int64_t ownerId, const std::string& key);
    // Writes each entry whose revision equals the stored one (0 when absent); with
    // `transaction` all or none. The revisions stored afterwards, and whether all were written.
    struct DataSetWrite {
        std::string key;
        std::string type;
        std::string value;
        int64_t revision = 0;
    };
    std::pair<bool, std::vector<std::pair<std::string, int64_t>>> writeDataSets(
        int64_t ownerId, const std::vector<DataSetWrite>& writes, bool transaction);
    platform::Value dataSets();

    // Messages
    platform::Expected<int64_t> addMessage(int64_t fromUserId, int64_t toUserId, const std::string& toApp,
        const std::string& type, const std::string& body, int64_t createdAt);
    // Undeleted messages to the user for the app created in [since, before), oldest first.
    platform::Value messagesFor(int64_t toUserId, const std::string& toApp, int64_t since, int64_t before);
    // Marks those of the ids addressed to the user deleted; other ids are ignored.
    void deleteMessages(int64_t toUserId, const std::vector<int64_t>& messageIds);
    platform::Value messages();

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
