#include "gameserver/endpoints/AnalyticsEndpoint.h"

#include "gameserver/ServerFlags.h"
#include "gameserver/ServerLog.h"

#include <sqlite3.h>

namespace gameserver {

namespace {

constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS analytics ("
                                " event_id INTEGER PRIMARY KEY,"
                                " arrived_at INTEGER NOT NULL,"
                                " event TEXT NOT NULL)";

platform::Error storeError(sqlite3* database, const char* what)
{
    std::string reason = database ? sqlite3_errmsg(database) : "no database";
    return platform::Error("GameServerStore", 1,
        platform::Value::dictionary({ { "NSLocalizedDescription", std::string(what) + ": " + reason } }));
}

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

AnalyticsEndpoint::AnalyticsEndpoint(const std::string& databasePath, const ServerFlags& flags)
    : GameEndpoint({ .gameEnvelope = false, .maxBodyBytes = kMaxBatchBytes, .oversizeStatus = 413 })
    , m_flags(flags)
{
    std::string path = databasePath.empty() ? ":memory:" : databasePath;
    if (sqlite3_open_v2(path.c_str(), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK
        || sqlite3_exec(m_database, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        ServerLog::shared().error("analytics store: %@", storeError(m_database, "open").localizedDescription());
        sqlite3_close(m_database);
        m_database = nullptr;
        return;
    }
    // The main store writes to the same file from other threads.
    sqlite3_busy_timeout(m_database, 5000);
}

AnalyticsEndpoint::~AnalyticsEndpoint()
{
    sqlite3_close(m_database);
}

ServerReply AnalyticsEndpoint::handle(const GameRequest& request)
{
    const platform::Value& events = request.body["event"];
    if (!events.isArray())
        return ServerReply::fault(ServerFault::validationError("\"event\" must be an array of events"));
    if (events.size() > kMaxEventsPerBatch)
        return ServerReply::fault(ServerFault::validationError("too many events in one batch"));
    for (const platform::Value& event : events.arrayItems()) {
        if (!event.isDictionary())
            return ServerReply::fault(ServerFault::validationError("every event must be an object"));
    }
    if (platform::Expected<void> stored = store(m_flags.serverTime(), events); !stored) {
        ServerLog::shared().error("analytics not stored: %@", stored.error().localizedDescription());
        return ServerReply::fault(ServerFault::unknownError("the events could not be stored"));
    }
    return ServerReply::json(platform::Value::dictionary());
}

platform::Expected<void> AnalyticsEndpoint::store(int64_t arrivedAt, const platform::Value& events)
{
    std::lock_guard lock(m_lock);
    if (!m_database)
        return storeError(nullptr, "store events");
    sqlite3_exec(m_database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    Statement insert(m_database, "INSERT INTO analytics (arrived_at, event) VALUES (?, ?)");
    bool ok = bool(insert);
    for (size_t i = 0; ok && i < events.size(); ++i) {
        std::string text = platform::toJSON(events[i]);
        sqlite3_reset(insert.get());
        sqlite3_bind_int64(insert.get(), 1, arrivedAt);
        sqlite3_bind_text(insert.get(), 2, text.data(), int(text.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(insert.get()) == SQLITE_DONE;
    }
    if (ok) {
        Statement trim(m_database, "DELETE FROM analytics WHERE event_id <= (SELECT MAX(event_id) FROM analytics) - ?");
        ok = bool(trim);
        if (ok) {
            sqlite3_bind_int64(trim.get(), 1, kMaxStoredEvents);
            ok = sqlite3_step(trim.get()) == SQLITE_DONE;
        }
    }
    if (!ok) {
        platform::Error error = storeError(m_database, "store events");
        sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
        return error;
    }
    if (sqlite3_exec(m_database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return storeError(m_database, "commit events");
    return {};
}

platform::Value AnalyticsEndpoint::events(size_t limit) const
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    if (!m_database)
        return list;
    Statement query(m_database,
        "SELECT arrived_at, event FROM"
        " (SELECT event_id, arrived_at, event FROM analytics ORDER BY event_id DESC LIMIT ?)"
        " ORDER BY event_id");
    if (!query)
        return list;
    sqlite3_bind_int64(query.get(), 1, int64_t(limit));
    while (sqlite3_step(query.get()) == SQLITE_ROW) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 1));
        platform::Expected<platform::Value> event = platform::parseJSON(text ? text : "");
        list.append(platform::Value::dictionary({ { "arrivedAt", sqlite3_column_int64(query.get(), 0) },
            { "event", event ? *event : platform::Value() } }));
    }
    return list;
}

} // namespace gameserver
