/*
 * Keeps users, sessions, data sets, messages and reports in one SQLite database. open() has to
 * succeed before the other calls, since it makes the connection and the tables. The connection is
 * opened without SQLite's own mutex, so the queries and writes hold m_lock while they use it, and
 * a method that needs another locking method calls it before taking the lock. Steps that must
 * stand or fall together share a transaction, and returning before its commit drops them.
 */
#include "gameserver/ServerStore.h"

#include "gameserver/SqliteStatement.h"

#include "gameserver/RequestRecorder.h"

#include <bitset>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace gameserver {

namespace {

constexpr const char* kErrorDomain = "GameServerStore";

// Every table of the store. Statements are idempotent so that a database file
// from an earlier run opens as it is.
constexpr const char* kStoreSchema[] = {
    "CREATE TABLE IF NOT EXISTS users ("
    " user_id INTEGER PRIMARY KEY,"
    " app TEXT NOT NULL,"
    " login_type TEXT NOT NULL,"
    " login_id TEXT NOT NULL,"
    " created_at INTEGER NOT NULL,"
    " test_id TEXT,"
    " group_id TEXT,"
    " UNIQUE (app, login_type, login_id))",
    "CREATE TABLE IF NOT EXISTS sessions ("
    " session_key TEXT PRIMARY KEY,"
    " user_id INTEGER NOT NULL,"
    " expires_at INTEGER NOT NULL,"
    " ended INTEGER NOT NULL DEFAULT 0,"
    " created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS datasets ("
    " owner_id INTEGER NOT NULL,"
    " key TEXT NOT NULL,"
    " type TEXT NOT NULL,"
    " value BLOB NOT NULL,"
    " revision INTEGER NOT NULL,"
    " deleted INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (owner_id, key))",
    "CREATE TABLE IF NOT EXISTS messages ("
    " message_id INTEGER PRIMARY KEY,"
    " from_user_id INTEGER NOT NULL,"
    " to_user_id INTEGER NOT NULL,"
    " to_app TEXT NOT NULL,"
    " type TEXT NOT NULL,"
    " body BLOB NOT NULL,"
    " created_at INTEGER NOT NULL,"
    " deleted INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS messages_by_recipient ON messages (to_user_id, created_at, message_id)",
    "CREATE TABLE IF NOT EXISTS seen_message_ids ("
    " session_key TEXT PRIMARY KEY,"
    " highest INTEGER NOT NULL,"
    " window BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS reports ("
    " report_id INTEGER PRIMARY KEY,"
    " arrived_at INTEGER NOT NULL,"
    " peer TEXT NOT NULL,"
    " body BLOB NOT NULL)",
    "CREATE TABLE IF NOT EXISTS receipts ("
    " store_transaction_id TEXT PRIMARY KEY,"
    " product_id TEXT NOT NULL,"
    " transaction_id INTEGER NOT NULL UNIQUE,"
    " user_id INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS places ("
    " poi_id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL,"
    " lat REAL NOT NULL,"
    " lng REAL NOT NULL,"
    " category TEXT NOT NULL,"
    " popularity REAL NOT NULL,"
    " checkin_count INTEGER NOT NULL,"
    " street TEXT NOT NULL, city TEXT NOT NULL, state TEXT NOT NULL, county TEXT NOT NULL,"
    " postalcode TEXT NOT NULL, phone TEXT NOT NULL, website TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS places_by_position ON places (lat, lng)",
    "CREATE TABLE IF NOT EXISTS search_refs ("
    " reference TEXT PRIMARY KEY,"
    " poi_id INTEGER NOT NULL,"
    " created_at INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS checkins ("
    " user_id INTEGER NOT NULL,"
    " poi_id INTEGER NOT NULL,"
    " at INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS checkins_by_user ON checkins (user_id)",
    "CREATE TABLE IF NOT EXISTS linked_logins ("
    " login_type TEXT NOT NULL,"
    " login_id TEXT NOT NULL,"
    " user_id INTEGER NOT NULL,"
    " PRIMARY KEY (login_type, login_id))",
};

// Message ids start at 5000; after that a null id makes SQLite take the largest
// plus one from the end of the table's index, without a scan.
#define kNextMessageId "(SELECT CASE WHEN EXISTS (SELECT 1 FROM messages) THEN NULL ELSE 5000 END)"

using MessageIdWindow = std::bitset<ServerStore::kMessageIdWindow>;

// Bit n of the window is bit n % 8 of byte n / 8, lowest bit first: bit 10 is the 0x04 bit of byte
// 1. Bytes missing at the end leave their bits unset, and surplus bytes are ignored.
MessageIdWindow windowFromBytes(const std::string& bytes)
{
    MessageIdWindow window;
    for (size_t bit = 0; bit < window.size() && bit / 8 < bytes.size(); ++bit)
        window[bit] = (static_cast<unsigned char>(bytes[bit / 8]) >> (bit % 8)) & 1;
    return window;
}

// The inverse of windowFromBytes, with the same bit order. The window size has to be a multiple of
// eight: the byte count is rounded down, so a leftover bit would have no byte to go to.
std::string bytesFromWindow(const MessageIdWindow& window)
{
    std::string bytes(window.size() / 8, '\0');
    for (size_t bit = 0; bit < window.size(); ++bit) {
        if (window[bit])
            bytes[bit / 8] = static_cast<char>(bytes[bit / 8] | (1 << (bit % 8)));
    }
    return bytes;
}

} // namespace

// An empty path keeps the store in memory, where it lasts as long as this connection.
platform::Expected<void> ServerStore::open(const std::string& path)
{
    QV_ASSERT(!m_database, "the store is already open");
    // The store will hold session keys: a new file is private to its owner
    // (SQLite gives its journals the same mode).
    if (!path.empty()) {
        // The mode applies when the file is created; an existing file keeps the mode it has. A
        // failure is not reported here but left for sqlite3_open_v2 to meet.
        int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor >= 0)
            ::close(descriptor);
    }
    const char* name = path.empty() ? ":memory:" : path.c_str();
    // With NOMUTEX SQLite does not serialize calls on this connection; holding m_lock around them
    // does.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(name, &m_database, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the error text and has to be
        // closed. The text is copied first because it belongs to the handle. A null handle means
        // that SQLite could not allocate one.
        std::string message = m_database ? sqlite3_errmsg(m_database) : "out of memory";
        sqlite3_close(m_database);
        m_database = nullptr;
        return platform::Error(kErrorDomain, 1,
            platform::Value::dictionary({ { "NSLocalizedDescription", "cannot open the store: " + message } }));
    }
    // A statement that finds the file locked by another connection retries for up to two seconds
    // before it fails as busy.
    sqlite3_busy_timeout(m_database, 2000);
    return createSchema();
}

ServerStore::~ServerStore()
{
    // Closing a null handle does nothing, so a store that was not opened, or failed to open, can
    // be destroyed as well.
    sqlite3_close(m_database);
}

// Reads the error state of the connection, which the next SQLite call may replace. Call it
// directly after the failing call, with m_lock still held.
platform::Error ServerStore::lastError(const char* what) const
{
    std::string message = std::string(what) + ": " + sqlite3_errmsg(m_database);
    return platform::Error(kErrorDomain, sqlite3_errcode(m_database),
        platform::Value::dictionary({ { "NSLocalizedDescription", message } }));
}

// Takes m_lock itself, so open() calls it without the lock. SQLite can roll back table creation,
// so a failure halfway leaves none of the new tables behind.
platform::Expected<void> ServerStore::createSchema()
{
    std::lock_guard lock(m_lock);
    // One transaction: a new store is made with one sync of its journal, not one a table.
    if (sqlite3_exec(m_database, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return lastError("cannot create the schema");
    for (const char* statement : kStoreSchema) {
        if (sqlite3_exec(m_database, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
            // Built before the ROLLBACK, which would replace the error it describes.
            platform::Error error = lastError("cannot create the schema");
            sqlite3_exec(m_database, "ROLLBACK", nullptr, nullptr, nullptr);
            return error;
        }
    }
    if (sqlite3_exec(m_database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return lastError("cannot create the schema");
    return {};
}

// Every statement below binds outside input as parameters; none is ever pasted into SQL.

platform::Expected<int64_t> ServerStore::registerUser(
    const std::string& app, const std::string& loginType, const std::string& loginId, int64_t now)
{
    // findUser takes m_lock itself, so it runs before the lock below. Between the two another
    // thread may register the same login; the UNIQUE constraint on users still keeps one row for
    // it.
    if (std::optional<int64_t> known = findUser(app, loginType, loginId))
        return *known;
    std::lock_guard lock(m_lock);
    // Ids start at 1000 and go on from the largest one: an empty table gives 1000, a largest id of
    // 1041 gives 1042.
    Statement insert(m_database,
        "INSERT INTO users (user_id, app, login_type, login_id, created_at)"
        " VALUES ((SELECT MAX(1000, IFNULL(MAX(user_id) + 1, 1000)) FROM users), ?, ?, ?, ?)");
    if (!insert)
        return lastError("cannot register the user");
    insert.bind(1, app);
    insert.bind(2, loginType);
    insert.bind(3, loginId);
    insert.bind(4, now);
    if (!insert.run())
        return lastError("cannot register the user");
    // user_id is an INTEGER PRIMARY KEY and therefore the rowid itself. It is read under the lock,
    // so no insert of another thread on this connection can come between.
    return int64_t(sqlite3_last_insert_rowid(m_database));
}

std::optional<int64_t> ServerStore::findUser(
    const std::string& app, const std::string& loginType, const std::string& loginId)
{
    std::lock_guard lock(m_lock);
    Statement select(m_database, "SELECT user_id FROM users WHERE app = ? AND login_type = ? AND login_id = ?");
    if (!select)
        return std::nullopt;
    select.bind(1, app);
    select.bind(2, loginType);
    select.bind(3, loginId);
    if (!select.step())
        return std::nullopt;
    return select.integer(0);
}

bool ServerStore::userExists(int64_t userId)
{
    std::lock_guard lock(m_lock);
    Statement select(m_database, "SELECT 1 FROM users WHERE user_id = ?");
    if (!select)
        return false;
    select.bind(1, userId);
    return select.step();
}

// An unknown user id changes no row; neither that nor a failed statement is reported to the
// caller.
void ServerStore::setSplit(int64_t userId, const std::string& testId, const std::string& groupId)
{
    std::lock_guard lock(m_lock);
    Statement update(m_database, "UPDATE users SET test_id = ?, group_id = ? WHERE user_id = ?");
    if (!update)
        return;
    update.bind(1, testId);
    update.bind(2, groupId);
    update.bind(3, userId);
    update.run();
}

// A part is unset while its column is null, which is how registerUser leaves both, and this is
// distinct from an empty text. An unknown user or a failed read also gives two unset parts.
std::pair<std::optional<std::string>, std::optional<std::string>> ServerStore::split(int64_t userId)
{
    std::lock_guard lock(m_lock);
    Statement select(m_database, "SELECT test_id, group_id FROM users WHERE user_id = ?");
    if (!select)
        return {};
    select.bind(1, userId);
    if (!select.step())
        return {};
    std::pair<std::optional<std::string>, std::optional<std::string>> result;
    if (!select.isNull(0))
        result.first = select.text(0);
    if (!select.isNull(1))
        result.second = select.text(1);
    return result;
}

// Leaves the user with one session that has not ended, the new one, and then clears out old rows.
// The clean-up at the end is best effort: its failures are ignored, because the session is already
// stored by then.
platform::Expected<void> ServerStore::createSession(
    const std::string& key, int64_t userId, int64_t expiresAt, int64_t now)
{
    std::lock_guard lock(m_lock);
    Statement end(m_database, "UPDATE sessions SET ended = 1 WHERE user_id = ?");
    Statement insert(m_database,
        "INSERT INTO sessions (session_key, user_id, expires_at, ended, created_at) VALUES (?, ?, ?, 0, ?)");
    // Both statements are prepared before either runs, so an error here leaves the earlier
    // sessions as they were.
    if (!end || !insert)
        return lastError("cannot store the session");
    end.bind(1, userId);
    // Runs before the insert: the update matches by user alone and would otherwise end the new
    // session too.
    if (!end.run())
        return lastError("cannot end earlier sessions");
    insert.bind(1, key);
    insert.bind(2, userId);
    insert.bind(3, expiresAt);
    insert.bind(4, now);
    if (!insert.run())
        return lastError("cannot store the session");
    // Sessions a day past their expiry are forgotten (until then an ended one still
    // answers that a newer login ended it), and a user keeps only the newest
    // kMaxSessionsPerUser: each login adds one, and nothing else ever removed them.
    Statement forgetExpired(m_database, "DELETE FROM sessions WHERE expires_at <= ?");
    Statement forgetOlder(m_database,
        "DELETE FROM sessions WHERE user_id = ? AND rowid NOT IN"
        " (SELECT rowid FROM sessions WHERE user_id = ? ORDER BY created_at DESC, rowid DESC LIMIT ?)");
    if (forgetExpired) {
        forgetExpired.bind(1, now - kExpiredSessionMemorySeconds);
        forgetExpired.run();
    }
    // Sessions created in the same second are ordered by rowid, which this table has because its
    // primary key is text. The user id is bound twice, for the outer and the inner condition.
    if (forgetOlder) {
        forgetOlder.bind(1, userId);
        forgetOlder.bind(2, userId);
        forgetOlder.bind(3, int64_t(kMaxSessionsPerUser));
        forgetOlder.run();
    }
    // The replay guard of a session lives as long as the session; ids sent with a key
    // no session has are not kept either.
    Statement forget(m_database,
        "DELETE FROM seen_message_ids WHERE session_key NOT IN"
        " (SELECT session_key FROM sessions WHERE ended = 0 AND expires_at > ?)");
    // Runs after the earlier sessions were ended, so their replay windows go at once. The
    // condition matches what sessionState calls valid: not ended, and expiring later than now.
    if (forget) {
        forget.bind(1, now);
        forget.run();
    }
    return {};
}

// Lists the sessions in rowid order, ended and expired ones included, but leaves out their keys.
platform::Value ServerStore::sessions()
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    Statement select(m_database, "SELECT user_id, expires_at, ended, created_at FROM sessions ORDER BY rowid");
    if (!select)
        return list;
    while (select.step())
        list.append(platform::Value::dictionary({ { "userId", select.integer(0) }, { "expiresAt", select.integer(1) },
            { "ended", select.integer(2) != 0 }, { "createdAt", select.integer(3) } }));
    return list;
}

// Accepts a message id once per session, using a sliding window: highest is the newest id seen,
// and bit n tells whether highest - n was used. With highest at 100, id 103 shifts the window by
// 3, so 100 moves to bit 3. A later 101 is 2 behind, finds bit 2 clear and is accepted; sent
// again, it is Repeated.
ServerStore::MessageIdUse ServerStore::useMessageId(const std::string& sessionKey, uint32_t messageId)
{
    std::lock_guard lock(m_lock);
    // Read and written under one write lock taken up front. The analytics store writes to
    // the same file on a connection of its own: a read left open here and then promoted to
    // a write would be refused at once (SQLite does not wait where waiting could deadlock).
    Transaction transaction(m_database);
    if (!transaction)
        return MessageIdUse::StoreFailed;
    // A session without a row starts here: its first id, whatever the number, becomes the highest,
    // with an empty window.
    uint32_t highest = messageId;
    MessageIdWindow window;
    {
        // The surrounding block ends this read before the row is written and the transaction
        // committed.
        Statement select(m_database, "SELECT highest, window FROM seen_message_ids WHERE session_key = ?");
        if (!select)
            return MessageIdUse::StoreFailed;
        select.bind(1, sessionKey);
        // Stepped directly to tell "no row" from a failed read. Taking a failure for a new session
        // would reset the window and let used ids through again.
        const int stepped = sqlite3_step(select.get());
        if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
            return MessageIdUse::StoreFailed;
        if (stepped == SQLITE_ROW) {
            highest = static_cast<uint32_t>(select.integer(0));
            window = windowFromBytes(select.text(1));
            // After highest 0xFFFFFFFF, id 2 is 3 ahead.
            uint32_t ahead = messageId - highest; // modulo 2^32: the counter wraps
            if (ahead == 0)
                return MessageIdUse::Repeated;
            // A distance below half the number range counts as ahead, the rest as behind. With
            // highest 1, id 0xFFFFFFFE gives 0xFFFFFFFD, so it is treated as 3 behind.
            if (ahead < 0x80000000u) {
                // A jump of the window's size or more leaves no earlier id inside it, so the
                // window starts empty.
                window = ahead >= window.size() ? MessageIdWindow() : window << ahead;
                highest = messageId;
            } else {
                uint32_t behind = highest - messageId;
                // Below the window nothing is remembered, so whether this id was used cannot be
                // told and it is refused.
                if (behind >= window.size())
                    return MessageIdUse::TooOld;
                if (window[behind])
                    return MessageIdUse::Repeated;
                window[behind] = true;
            }
        }
    }
    // Bit 0 stands for the highest id itself. This sets it for a first id or one that moved ahead;
    // for a late id the highest is unchanged and the stored bit is kept.
    window[0] = window[0] || highest == messageId;
    Statement store(m_database,
        "INSERT INTO seen_message_ids (session_key, highest, window) VALUES (?, ?, ?)"
        " ON CONFLICT (session_key) DO UPDATE SET highest = excluded.highest, window = excluded.window");
    if (!store)
        return MessageIdUse::StoreFailed;
    store.bind(1, sessionKey);
    // Widened to 64 bits, so ids from 2^31 up are stored as positive numbers and the cast above
    // reads them back unchanged.
    store.bind(2, int64_t(highest));
    store.bindBlob(3, bytesFromWindow(window));
    // Refused when it cannot be remembered: accepting it would let it be replayed.
    if (!store.run() || !transaction.commit())
        return MessageIdUse::StoreFailed;
    return MessageIdUse::Fresh;
}

// The user id is filled in for a known session even when it has ended or expired, and left
// untouched for an unknown key. Ended is tested before Expired, so a session that is both reports
// Ended. The expiry second itself no longer counts: expiring at 100 is Expired when now is 100.
ServerStore::SessionState ServerStore::sessionState(const std::string& key, int64_t now, int64_t* userId)
{
    std::lock_guard lock(m_lock);
    Statement select(m_database, "SELECT user_id, expires_at, ended FROM sessions WHERE session_key = ?");
    if (!select)
        return SessionState::Unknown;
    select.bind(1, key);
    if (!select.step())
        return SessionState::Unknown;
    if (userId)
        *userId = select.integer(0);
    if (select.integer(2))
        return SessionState::Ended;
    if (select.integer(1) <= now)
        return SessionState::Expired;
    return SessionState::Valid;
}

// Moves the expiry to now, which sessionState already counts as expired at that same second.
bool ServerStore::expireSession(const std::string& key, int64_t now)
{
    std::lock_guard lock(m_lock);
    Statement update(m_database, "UPDATE sessions SET expires_at = ? WHERE session_key = ?");
    if (!update)
        return false;
    update.bind(1, now);
    update.bind(2, key);
    // An update that matches no row also succeeds, so the change count tells whether the key
    // exists.
    return update.run() && sqlite3_changes(m_database) > 0;
}

// True also for a session that had already ended, since SQLite counts the matched row even if its
// value stays the same.
bool ServerStore::endSession(const std::string& key)
{
    std::lock_guard lock(m_lock);
    Statement update(m_database, "UPDATE sessions SET ended = 1 WHERE session_key = ?");
    if (!update)
        return false;
    update.bind(1, key);
    return update.run() && sqlite3_changes(m_database) > 0;
}

// A deleted entry is returned too, with its flag and its revision; nullopt stands for no row or a
// failed read.
std::optional<ServerStore::DataSetEntry> ServerStore::dataSet(int64_t ownerId, const std::string& key)
{
    std::lock_guard lock(m_lock);
    Statement select(m_database, "SELECT type, value, revision, deleted FROM datasets WHERE owner_id = ? AND key = ?");
    if (!select)
        return std::nullopt;
    select.bind(1, ownerId);
    select.bind(2, key);
    if (!select.step())
        return std::nullopt;
    return DataSetEntry { key, select.text(0), select.text(1), select.integer(2), select.integer(3) != 0 };
}

// Applies the groups in order within one database transaction. Each write names the revision it
// expects and is accepted if the entry is still at that one; a group marked as a transaction is
// written whole or not at all. The result tells whether each write was accepted and lists, in the
// order of the writes, the new revision or, for a refused one, the current revision. If the
// database fails, nothing is kept.
std::pair<bool, std::vector<std::pair<std::string, int64_t>>> ServerStore::writeDataSets(
    int64_t ownerId, const std::vector<DataSetGroup>& groups)
{
    std::lock_guard lock(m_lock);
    Transaction atomic(m_database);
    // The stored revision of every key the call names.
    std::map<std::string, int64_t> stored;
    bool readable = bool(atomic);
    for (const DataSetGroup& group : groups) {
        for (const DataSetWrite& write : group.writes) {
            if (stored.contains(write.key))
                continue;
            Statement select(m_database, "SELECT revision FROM datasets WHERE owner_id = ? AND key = ?");
            // An entry that does not exist counts as revision 0, so a write that names 0 creates
            // it at revision 1.
            int64_t revision = 0;
            if (select) {
                select.bind(1, ownerId);
                select.bind(2, write.key);
                if (select.step())
                    revision = select.integer(0);
            } else {
                readable = false;
            }
            stored[write.key] = revision;
        }
    }
    // Reports the revisions read at the start and not those in current: returning without a commit
    // undoes what this call wrote so far.
    auto refuseAll = [&] {
        std::vector<std::pair<std::string, int64_t>> revisions;
        for (const DataSetGroup& group : groups)
            for (const DataSetWrite& write : group.writes)
                revisions.emplace_back(write.key, stored[write.key]);
        return std::make_pair(false, revisions);
    };
    if (!readable)
        return refuseAll();
    // Entries apply one after another: a key given twice in one request is written
    // once, at its stored revision, and the second entry is then measured against the
    // revision the first one made (and so refused when it names the same one).
    std::map<std::string, int64_t> current = stored;
    bool allWritten = true;
    std::vector<std::pair<std::string, int64_t>> revisions;
    for (const DataSetGroup& group : groups) {
        // A dry run on a copy finds out whether the whole group fits before its first write. With
        // a key stored at 4, writes naming 4 and then 5 match; writes naming 4 twice do not, as
        // the second is measured against 5.
        bool allMatch = true;
        {
            std::map<std::string, int64_t> after = current;
            for (const DataSetWrite& write : group.writes) {
                if (write.revision == after[write.key])
                    ++after[write.key];
                else
                    allMatch = false;
            }
        }
        for (const DataSetWrite& write : group.writes) {
            // A reference, so an accepted write moves the revision on for later entries of this
            // group and the groups after it.
            int64_t& revision = current[write.key];
            // In a transaction group a write with the right revision is refused as well when
            // another one of the group does not match.
            bool accepted = write.revision == revision && (!group.transaction || allMatch);
            if (!accepted) {
                allWritten = false;
                revisions.emplace_back(write.key, revision);
                continue;
            }
            Statement upsert(m_database,
                "INSERT INTO datasets (owner_id, key, type, value, revision, deleted) VALUES (?, ?, ?, ?, ?, ?)"
                " ON CONFLICT (owner_id, key) DO UPDATE SET type = excluded.type, value = excluded.value,"
                " revision = excluded.revision, deleted = excluded.deleted");
            if (!upsert)
                return refuseAll();
            upsert.bind(1, ownerId);
            upsert.bind(2, write.key);
            upsert.bind(3, write.type);
            upsert.bindBlob(4, write.value);
            upsert.bind(5, write.revision + 1);
            // An empty value deletes the entry but keeps its revision, so revisions never go back.
            upsert.bind(6, int64_t(write.value.empty() ? 1 : 0));
            // A failed statement rolls the whole call back: nothing is acknowledged unwritten.
            if (!upsert.run())
                return refuseAll();
            revision = write.revision + 1;
            revisions.emplace_back(write.key, revision);
        }
    }
    if (!atomic.commit())
        return refuseAll();
    // Refused writes do not undo the accepted ones: with false as the first part, the others are
    // still committed.
    return { allWritten, revisions };
}

// Deleted entries are listed as well, with an empty value and the revision of their deletion.
platform::Value ServerStore::dataSets()
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    Statement select(
        m_database, "SELECT owner_id, key, type, value, revision, deleted FROM datasets ORDER BY owner_id, key");
    if (!select)
        return list;
    while (select.step()) {
        list.append(platform::Value::dictionary({
            { "ownerId", select.integer(0) },
            { "key", select.text(1) },
            { "type", select.text(2) },
            { "value", recordableBytes(select.text(3)) },
            { "revision", select.integer(4) },
            { "deleted", select.integer(5) != 0 },
        }));
    }
    return list;
}

// Stores the same message copies times, in one transaction, and returns the id of the last one. In
// an empty table three copies get 5000, 5001 and 5002, and 5002 is returned. copies has to be at
// least 1 for the result to be an id of this call.
platform::Expected<int64_t> ServerStore::addMessage(int64_t fromUserId, int64_t toUserId, const std::string& toApp,
    const std::string& type, const std::string& body, int64_t createdAt, int64_t copies)
{
    std::lock_guard lock(m_lock);
    Transaction atomic(m_database);
    Statement insert(m_database,
        "INSERT INTO messages (message_id, from_user_id, to_user_id, to_app, type, body, created_at)"
        " VALUES (" kNextMessageId ", ?, ?, ?, ?, ?, ?)");
    if (!atomic || !insert)
        return lastError("cannot store the message");
    insert.bind(1, fromUserId);
    insert.bind(2, toUserId);
    insert.bind(3, toApp);
    insert.bind(4, type);
    insert.bindBlob(5, body);
    insert.bind(6, createdAt);
    for (int64_t i = 0; i < copies; ++i) {
        if (!insert.run())
            return lastError("cannot store the message");
        // A reset makes the statement ready to run again and keeps its bound values; the id
        // expression is evaluated anew on each run.
        sqlite3_reset(insert.get());
    }
    int64_t last = int64_t(sqlite3_last_insert_rowid(m_database));
    if (!atomic.commit())
        return lastError("cannot store the message");
    return last;
}

// Stores the whole list or nothing. The caps of each recipient are checked before the first
// insert, and one recipient over a cap refuses the messages to the others too. Counting and
// inserting share one transaction under the lock. A reached cap is a normal result; an error means
// that the database failed.
platform::Expected<ServerStore::CapReached> ServerStore::addMessagesCapped(int64_t fromUserId, const std::string& toApp,
    const std::vector<NewMessage>& messages, int64_t createdAt, const MessageCaps& caps)
{
    std::lock_guard lock(m_lock);
    Transaction atomic(m_database);
    if (!atomic)
        return lastError("cannot store the messages");
    std::map<int64_t, size_t> perRecipient;
    // Messages to the same recipient are added up first, so that one call cannot pass a cap by
    // repeating a recipient.
    for (const NewMessage& message : messages)
        ++perRecipient[message.toUserId];
    // The type of the first message stands for the whole list in the recipient's counts, so the
    // messages of one call should share a type.
    const std::string kind = messages.empty() ? std::string() : messages.front().type;
    // How many of the recipient's messages match: from this sender or anyone, since a time,
    // or only those not deleted.
    auto count = [&](int64_t toUserId, bool fromThisSender, int64_t since, bool waitingOnly) -> std::optional<size_t> {
        // The text is joined from fixed pieces. Its fourth parameter is the sender or the type,
        // depending on fromThisSender, and the bindings below must follow the same choice.
        std::string sql = "SELECT COUNT(*) FROM messages WHERE to_user_id = ? AND created_at >= ? AND created_at <= ?";
        // The recipient's caps count messages of the kind sent, not the server's own.
        if (fromThisSender)
            sql += " AND from_user_id = ?";
        else
            sql += " AND type = ?";
        if (waitingOnly)
            sql += " AND deleted = 0";
        Statement counted(m_database, sql.c_str());
        if (!counted)
            return std::nullopt;
        counted.bind(1, toUserId);
        counted.bind(2, since);
        // A waiting message counts whatever its time. The window counts stop at createdAt, so
        // messages dated later, as after the server clock was set back, are left out.
        counted.bind(3, waitingOnly ? std::numeric_limits<int64_t>::max() : createdAt);
        if (fromThisSender)
            counted.bind(4, fromUserId);
        else
            counted.bind(4, kind);
        if (!counted.step())
            return std::nullopt;
        return size_t(counted.integer(0));
    };
    for (const auto& [toUserId, adding] : perRecipient) {
        // The first two counts include deleted messages, so deleting one makes no room within the
        // window. The third counts undeleted ones from the beginning of time.
        std::optional<size_t> sent = count(toUserId, true, caps.senderWindowStart, false);
        std::optional<size_t> received = count(toUserId, false, caps.recipientWindowStart, false);
        std::optional<size_t> waiting = count(toUserId, false, std::numeric_limits<int64_t>::min(), true);
        if (!sent || !received || !waiting)
            return lastError("cannot store the messages");
        // A cap may be reached but not passed: with a cap of 5 and 3 sent, 2 more fit, while with
        // 4 sent they are refused. The sender's cap is tested first and is the one reported when
        // several are passed.
        if (*sent + adding > caps.perSender)
            return CapReached::Sender;
        if (*received + adding > caps.perRecipient)
            return CapReached::Recipient;
        if (*waiting + adding > caps.waiting)
            return CapReached::Waiting;
    }
    for (const NewMessage& message : messages) {
        Statement insert(m_database,
            "INSERT INTO messages (message_id, from_user_id, to_user_id, to_app, type, body, created_at)"
            " VALUES (" kNextMessageId ", ?, ?, ?, ?, ?, ?)");
        if (!insert)
            return lastError("cannot store the message");
        insert.bind(1, fromUserId);
        insert.bind(2, message.toUserId);
        insert.bind(3, toApp);
        insert.bind(4, message.type);
        insert.bindBlob(5, message.body);
        insert.bind(6, createdAt);
        if (!insert.run())
            return lastError("cannot store the message");
    }
    if (!atomic.commit())
        return lastError("cannot store the messages");
    return CapReached::None;
}

namespace {

// Reads columns by position: a query that uses it has to select id, sender, recipient, type and
// body first, in this order, and may add further columns behind them.
platform::Value messageRecord(const Statement& row)
{
    return platform::Value::dictionary({
        { "id", row.integer(0) },
        { "fromUserId", row.integer(1) },
        { "toUserId", row.integer(2) },
        { "messageType", row.text(3) },
        { "body", recordableBytes(row.text(4)) },
    });
}

} // namespace

// Returns a page of undeleted messages ordered by time and then id, starting after the pair
// (since, afterId) and ending before the second given as before. The id breaks ties within a
// second: after (100, 5003), message 5004 of second 100 is returned, 5003 is not, and those of
// second 101 follow.
ServerStore::MessagePage ServerStore::messagesFor(int64_t toUserId, const std::string& toApp, int64_t since,
    std::optional<int64_t> afterId, int64_t before, size_t maxCount, size_t maxBytes)
{
    std::lock_guard lock(m_lock);
    MessagePage page;
    page.records = platform::Value::array();
    Statement select(m_database,
        "SELECT message_id, from_user_id, to_user_id, type, body, created_at FROM messages"
        " WHERE to_user_id = ? AND to_app = ? AND deleted = 0 AND created_at < ?"
        " AND (created_at, message_id) > (?, ?)"
        " ORDER BY created_at, message_id LIMIT ?");
    if (!select)
        return page;
    select.bind(1, toUserId);
    select.bind(2, toApp);
    select.bind(3, before);
    select.bind(4, since);
    // Without a cursor id every message of the since second is new.
    select.bind(5, afterId.value_or(std::numeric_limits<int64_t>::min()));
    // One row more than the page holds, so that its presence shows that more messages remain
    // without a second query.
    select.bind(6, int64_t(maxCount) + 1);
    size_t bytes = 0;
    while (select.step()) {
        // The size is checked before a message is added, so the last one may take the page over
        // maxBytes: with a limit of 1000 and bodies of 600, two fit and the third sets more. The
        // size limit does not apply to the first message, or one larger than maxBytes would block
        // the reader for good.
        if (page.records.size() >= maxCount || (!page.records.empty() && bytes >= maxBytes)) {
            page.more = true;
            break;
        }
        bytes += select.text(4).size();
        page.records.append(messageRecord(select));
        // With the id of the last record this forms the cursor for the next page.
        page.lastCreatedAt = select.integer(5);
    }
    return page;
}

// Marks messages as deleted and then removes old marked rows of all recipients. The recipient is
// part of the condition, so ids that are unknown or belong to someone else change nothing.
void ServerStore::deleteMessages(int64_t toUserId, const std::vector<int64_t>& messageIds, int64_t now)
{
    std::lock_guard lock(m_lock);
    // One transaction for the batch: committed one by one, each id waited for its own
    // write to the disk, and a batch of thousands held the store for half a minute.
    Transaction atomic(m_database);
    for (int64_t messageId : messageIds) {
        Statement update(m_database, "UPDATE messages SET deleted = 1 WHERE message_id = ? AND to_user_id = ?");
        if (!update)
            return;
        update.bind(1, messageId);
        update.bind(2, toUserId);
        update.run();
    }
    if (atomic)
        atomic.commit();
    // Deleted messages stay while a sender's cap counts them. The message of the highest
    // id stays too: the next id is taken from it, and an id must never be handed out twice.
    Statement purge(m_database,
        "DELETE FROM messages WHERE deleted = 1 AND created_at < ?"
        " AND message_id < (SELECT MAX(message_id) FROM messages)");
    if (!purge)
        return;
    // The age is measured from when the message was created, not from when it was deleted. If 5000
    // to 5002 are all deleted and old enough, 5000 and 5001 are removed and 5002 stays, so the
    // next message gets 5003.
    purge.bind(1, now - kDeletedMessageKeepSeconds);
    purge.run();
}

// Lists deleted messages as well. The first five columns follow the order messageRecord expects;
// the rest are added to its record here.
platform::Value ServerStore::messages()
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    Statement select(m_database,
        "SELECT message_id, from_user_id, to_user_id, type, body, created_at, deleted, to_app FROM messages"
        " ORDER BY message_id");
    if (!select)
        return list;
    while (select.step()) {
        platform::Value record = messageRecord(select);
        record.set("createdAt", select.integer(5));
        record.set("deleted", select.integer(6) != 0);
        record.set("toApp", select.text(7));
        list.append(record);
    }
    return list;
}

platform::Expected<void> ServerStore::addReport(int64_t arrivedAt, const std::string& peer, std::string_view body)
{
    std::lock_guard lock(m_lock);
    Statement insert(m_database, "INSERT INTO reports (arrived_at, peer, body) VALUES (?, ?, ?)");
    if (!insert)
        return lastError("cannot store the report");
    insert.bind(1, arrivedAt);
    insert.bind(2, peer);
    // Bound directly because the body is a string_view. SQLITE_TRANSIENT makes SQLite take its own
    // copy, so the caller's buffer need not outlive the call.
    sqlite3_bind_blob(insert.get(), 3, body.data(), int(body.size()), SQLITE_TRANSIENT);
    if (!insert.run())
        return lastError("cannot store the report");
    // Anyone may post reports: keep the newest within the count and byte caps.
    Statement trim(m_database,
        "DELETE FROM reports WHERE report_id IN (SELECT report_id FROM"
        " (SELECT report_id, SUM(LENGTH(body)) OVER (ORDER BY report_id DESC) AS newer_bytes,"
        " ROW_NUMBER() OVER (ORDER BY report_id DESC) AS newer_count FROM reports)"
        " WHERE newer_count > ? OR newer_bytes > ?)");
    if (!trim)
        return lastError("cannot trim the reports");
    // Both totals run from the newest report back and include the row itself. With a byte cap of
    // 100 and bodies of 40, 30 and 50, newest first, the sums are 40, 70 and 120, so the third is
    // removed. A single report above the cap is removed as soon as it is stored.
    trim.bind(1, int64_t(kMaxReports));
    trim.bind(2, int64_t(kMaxStoredReportBytes));
    if (!trim.run())
        return lastError("cannot trim the reports");
    return {};
}

// The inner query picks the newest reports, the outer one puts them back in order of arrival: of
// reports 1 to 5, a limit of 2 gives 4 and then 5.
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
        // SQLite returns a null pointer for an empty blob, hence the test below. The bytes are
        // copied because the pointer is valid only until the next step.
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
