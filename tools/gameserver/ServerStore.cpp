#include "gameserver/ServerStore.h"

#include "gameserver/RequestRecorder.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace gameserver {

namespace {

constexpr const char* kErrorDomain = "GameServerStore";

// Every table of the store. Statements are idempotent so that a database file
// from an earlier run opens as it is.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS reports ("
    " report_id INTEGER PRIMARY KEY,"
    " arrived_at INTEGER NOT NULL,"
    " peer TEXT NOT NULL,"
    " body BLOB NOT NULL)",
};

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* database, const char* sql)
    {
        if (sqlite3_prepare_v2(database, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

} // namespace

platform::Expected<void> ServerStore::open(const std::string& path)
{
    QV_ASSERT(!m_database, "the store is already open");
    // The store will hold session keys: a new file is private to its owner
    // (SQLite gives its journals the same mode).
    if (!path.empty()) {
        int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor >= 0)
            ::close(descriptor);
    }
    const char* name = path.empty() ? ":memory:" : path.c_str();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(name, &m_database, flags, nullptr) != SQLITE_OK) {
        std::string message = m_database ? sqlite3_errmsg(m_database) : "out of memory";
        sqlite3_close(m_database);
        m_database = nullptr;
        return platform::Error(kErrorDomain, 1,
            platform::Value::dictionary({ { "NSLocalizedDescription", "cannot open the store: " + message } }));
    }
    sqlite3_busy_timeout(m_database, 2000);
    return createSchema();
}

ServerStore::~ServerStore()
{
    sqlite3_close(m_database);
}

platform::Error ServerStore::lastError(const char* what) const
{
    std::string message = std::string(what) + ": " + sqlite3_errmsg(m_database);
    return platform::Error(kErrorDomain, sqlite3_errcode(m_database),
        platform::Value::dictionary({ { "NSLocalizedDescription", message } }));
}

platform::Expected<void> ServerStore::createSchema()
{
    std::lock_guard lock(m_lock);
    for (const char* statement : kSchema) {
        if (sqlite3_exec(m_database, statement, nullptr, nullptr, nullptr) != SQLITE_OK)
            return lastError("cannot create the schema");
    }
    return {};
}

platform::Expected<void> ServerStore::addReport(int64_t arrivedAt, const std::string& peer, const std::string& body)
{
    std::lock_guard lock(m_lock);
    Statement insert(m_database, "INSERT INTO reports (arrived_at, peer, body) VALUES (?, ?, ?)");
    if (!insert)
        return lastError("cannot store the report");
    sqlite3_bind_int64(insert.get(), 1, arrivedAt);
    sqlite3_bind_text(insert.get(), 2, peer.data(), int(peer.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert.get(), 3, body.data(), int(body.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert.get()) != SQLITE_DONE)
        return lastError("cannot store the report");
    return {};
}

platform::Value ServerStore::reports(size_t limit) const
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    Statement select(m_database,
        "SELECT arrived_at, peer, body FROM"
        " (SELECT report_id, arrived_at, peer, body FROM reports ORDER BY report_id DESC LIMIT ?)"
        " ORDER BY report_id");
    if (!select)
        return list;
    sqlite3_bind_int64(select.get(), 1, static_cast<sqlite3_int64>(limit));
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        const void* blob = sqlite3_column_blob(select.get(), 2);
        int size = sqlite3_column_bytes(select.get(), 2);
        std::string body = blob ? std::string(static_cast<const char*>(blob), size_t(size)) : std::string();
        const unsigned char* peer = sqlite3_column_text(select.get(), 1);
        list.append(platform::Value::dictionary({
            { "arrivedAt", int64_t(sqlite3_column_int64(select.get(), 0)) },
            { "peer", peer ? std::string(reinterpret_cast<const char*>(peer)) : std::string() },
            { "body", recordableBytes(body) },
        }));
    }
    return list;
}

} // namespace gameserver
