/*
 * Checks batches of client events and stores them in an SQLite table that is trimmed to a fixed
 * number of rows. handle() validates the whole batch and passes it to store(), which inserts,
 * trims and commits in one transaction; events() reads the newest rows back. Both database methods
 * take m_lock, since they share one connection. If the constructor could not open the database,
 * m_database stays null: storing then fails and reading gives an empty list.
 */
#include "gameserver/endpoints/AnalyticsEndpoint.h"

#include "gameserver/ServerFlags.h"
#include "gameserver/ServerLog.h"
#include "gameserver/SqliteStatement.h"

#include <sqlite3.h>

namespace gameserver {

namespace {

// event_id is SQLite's own row number, one above the largest present, so it gives both the order
// of arrival and the measure for trimming.
constexpr const char* kAnalyticsSchema = "CREATE TABLE IF NOT EXISTS analytics ("
                                         " event_id INTEGER PRIMARY KEY,"
                                         " arrived_at INTEGER NOT NULL,"
                                         " event TEXT NOT NULL)";

platform::Error storeError(sqlite3* database, const char* what)
{
    std::string reason = database ? sqlite3_errmsg(database) : "no database";
    return platform::Error("GameServerStore", 1,
        platform::Value::dictionary({ { "NSLocalizedDescription", std::string(what) + ": " + reason } }));
}

} // namespace

AnalyticsEndpoint::AnalyticsEndpoint(const std::string& databasePath, const ServerFlags& flags, int64_t maxStoredEvents)
    : GameEndpoint({ .gameEnvelope = false, .maxBodyBytes = kMaxBatchBytes, .oversizeStatus = 413 })
    , m_flags(flags)
    , m_maxStoredEvents(maxStoredEvents)
{
    std::string path = databasePath.empty() ? ":memory:" : databasePath;
    // A failed open usually still yields a handle, needed for the error text and to be closed. If
    // there is none, storeError() and sqlite3_close() both accept null.
    if (sqlite3_open_v2(path.c_str(), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK
        || sqlite3_exec(m_database, kAnalyticsSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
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
    // Checked in a pass of its own, so one malformed event refuses the batch before anything is
    // written.
    for (const platform::Value& event : events.arrayItems()) {
        if (!event.isDictionary())
            return ServerReply::fault(ServerFault::validationError("every event must be an object"));
    }
    // The time is read once, so all events of a batch share one arrival time. The log gets
    // SQLite's reason, the client a general message.
    if (platform::Expected<void> stored = store(m_flags.serverTime(), events); !stored) {
        ServerLog::shared().error("analytics not stored: %@", stored.error().localizedDescription());
        return ServerReply::fault(ServerFault::unknownError("the events could not be stored"));
    }
    return ServerReply::json(platform::Value::dictionary());
}

platform::Expected<void> AnalyticsEndpoint::store(int64_t arrivedAt, const platform::Value& events)
{
    // A transaction belongs to the connection, so a second batch must not begin on it meanwhile,
    // and events() must not see half a batch.
    std::lock_guard lock(m_lock);
    if (!m_database)
        return storeError(nullptr, "store events");
    // Declared before the statements, so they are finalized before a rollback runs.
    Transaction transaction(m_database);
    Statement insert(m_database, "INSERT INTO analytics (arrived_at, event) VALUES (?, ?)");
    bool ok = transaction && insert;
    for (size_t i = 0; ok && i < events.size(); ++i) {
        // Needed from the second round on: SQLite refuses new values for a statement that has run
        // and not been reset.
        insert.reset();
        insert.bind(1, arrivedAt);
        insert.bind(2, platform::toJSON(events[i]));
        ok = insert.run();
    }
    if (ok) {
        // With a newest id of 200005 and a limit of 200000, ids up to 5 go. With a newest id of 50
        // the bound is negative and nothing is deleted.
        Statement trim(m_database, "DELETE FROM analytics WHERE event_id <= (SELECT MAX(event_id) FROM analytics) - ?");
        ok = bool(trim);
        if (ok) {
            trim.bind(1, m_maxStoredEvents);
            ok = trim.run();
        }
    }
    // Leaving without commit() rolls the batch back.
    if (!ok)
        return storeError(m_database, "store events");
    if (!transaction.commit())
        return storeError(m_database, "commit events");
    return {};
}

platform::Value AnalyticsEndpoint::events(size_t limit) const
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    if (!m_database)
        return list;
    // The inner query picks the newest rows, the outer one restores arrival order: from ids 1 to 5
    // with limit 2 it takes 5 and 4, then returns 4 and 5.
    Statement query(m_database,
        "SELECT arrived_at, event FROM"
        " (SELECT event_id, arrived_at, event FROM analytics ORDER BY event_id DESC LIMIT ?)"
        " ORDER BY event_id");
    if (!query)
        return list;
    query.bind(1, int64_t(limit));
    while (query.step()) {
        // Text that does not parse becomes a null event, so its arrival time is still listed.
        platform::Expected<platform::Value> event = platform::parseJSON(query.text(1));
        list.append(platform::Value::dictionary(
            { { "arrivedAt", query.integer(0) }, { "event", event ? *event : platform::Value() } }));
    }
    return list;
}

} // namespace gameserver
