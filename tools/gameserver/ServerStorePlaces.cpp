// The store's purchases and places: receipts deposited once per store transaction, the
// places the search answers, the search references it hands out and the check-ins.

#include "gameserver/ServerStore.h"

#include "gameserver/SqliteStatement.h"

#include <cmath>

namespace gameserver {

namespace {

// Reads the row the statement currently stands on, so the caller must have stepped to one. The
// column numbers follow the order of kPlaceColumns; a column added or moved there has to change
// here too.
ServerStore::Place placeFromRow(const Statement& row)
{
    ServerStore::Place place;
    place.poiId = row.integer(0);
    place.name = row.text(1);
    place.latitude = sqlite3_column_double(row.get(), 2);
    place.longitude = sqlite3_column_double(row.get(), 3);
    place.category = row.text(4);
    place.popularity = sqlite3_column_double(row.get(), 5);
    place.checkinCount = row.integer(6);
    place.street = row.text(7);
    place.city = row.text(8);
    place.state = row.text(9);
    place.county = row.text(10);
    place.postalCode = row.text(11);
    place.phoneNumber = row.text(12);
    place.websiteUrl = row.text(13);
    return place;
}

constexpr const char* kPlaceColumns = "poi_id, name, lat, lng, category, popularity, checkin_count, street, city, "
                                      "state, county, postalcode, phone, website";

} // namespace

// Looks for an earlier deposit first and inserts only when there is none, all in one transaction.
// The answer is the receipt's id, 0 when the receipt belongs to another player, or an error when a
// write fails.
platform::Expected<int64_t> ServerStore::depositReceipt(
    const std::string& storeTransactionId, const std::string& productId, int64_t userId)
{
    std::lock_guard lock(m_lock);
    Transaction transaction(m_database);
    if (!transaction)
        return lastError("cannot start the deposit");
    Statement find(m_database, "SELECT transaction_id, user_id FROM receipts WHERE store_transaction_id = ?");
    find.bind(1, storeTransactionId);
    if (find.step()) {
        // The same transaction always gets the same answer: a client that crashed before
        // saving sends it again. Another player's receipt is not theirs to deposit.
        return find.integer(1) == userId ? find.integer(0) : 0;
    }
    // The id is worked out inside the insert as one above the highest stored. An empty table falls
    // back to 900000, so the first receipt gets 900001 and the next 900002.
    Statement insert(m_database,
        "INSERT INTO receipts (store_transaction_id, product_id, transaction_id, user_id) VALUES (?, ?, "
        "(SELECT COALESCE(MAX(transaction_id), 900000) + 1 FROM receipts), ?)");
    insert.bind(1, storeTransactionId);
    insert.bind(2, productId);
    insert.bind(3, userId);
    if (!insert.run())
        return lastError("cannot store the receipt");
    int64_t transactionId = 0;
    // The id was chosen in SQL, so it is read back by the store's transaction id before the
    // commit.
    Statement assigned(m_database, "SELECT transaction_id FROM receipts WHERE store_transaction_id = ?");
    assigned.bind(1, storeTransactionId);
    if (assigned.step())
        transactionId = assigned.integer(0);
    if (!transaction.commit())
        return lastError("cannot store the receipt");
    return transactionId;
}

// Replaces the number of refusals left and does not add to it; a negative count becomes 0, which
// clears them.
void ServerStore::rejectNextDeposits(int64_t count)
{
    std::lock_guard lock(m_lock);
    m_depositsToReject = std::max<int64_t>(0, count);
}

// Checks and counts down under one lock, so two callers cannot use up the same refusal. After a
// count of 2, two calls answer true and the third false. depositReceipt does not look at this
// counter itself.
bool ServerStore::takeDepositRejection()
{
    std::lock_guard lock(m_lock);
    if (m_depositsToReject <= 0)
        return false;
    --m_depositsToReject;
    return true;
}

platform::Value ServerStore::receipts()
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    Statement rows(m_database,
        "SELECT store_transaction_id, product_id, transaction_id, user_id FROM receipts ORDER BY transaction_id");
    while (rows.step())
        list.append(platform::Value::dictionary({ { "storeTransactionId", rows.text(0) }, { "productId", rows.text(1) },
            { "transactionId", rows.integer(2) }, { "userId", rows.integer(3) } }));
    return list;
}

// The whole batch is one transaction, committed only after the last place went in. OR IGNORE
// passes over an id already stored, so adding the same list again leaves its check-in count alone.
platform::Expected<void> ServerStore::addPlaces(const std::vector<Place>& places)
{
    std::lock_guard lock(m_lock);
    Transaction transaction(m_database);
    if (!transaction)
        return lastError("cannot add places");
    Statement insert(m_database,
        "INSERT OR IGNORE INTO places (poi_id, name, lat, lng, category, popularity, checkin_count, street, city, "
        "state, county, postalcode, phone, website) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const Place& place : places) {
        // The statement is reused for each place and has to be reset before it is bound again.
        // Parameters count from 1 while result columns count from 0, so latitude is 3 here and 2
        // in placeFromRow.
        insert.reset();
        insert.bind(1, place.poiId);
        insert.bind(2, place.name);
        sqlite3_bind_double(insert.get(), 3, place.latitude);
        sqlite3_bind_double(insert.get(), 4, place.longitude);
        insert.bind(5, place.category);
        sqlite3_bind_double(insert.get(), 6, place.popularity);
        insert.bind(7, place.checkinCount);
        insert.bind(8, place.street);
        insert.bind(9, place.city);
        insert.bind(10, place.state);
        insert.bind(11, place.county);
        insert.bind(12, place.postalCode);
        insert.bind(13, place.phoneNumber);
        insert.bind(14, place.websiteUrl);
        if (!insert.run())
            return lastError("cannot add a place");
    }
    if (!transaction.commit())
        return lastError("cannot add places");
    return {};
}

// BETWEEN includes both edges, so a place exactly on the border is found, and a minimum above its
// maximum matches nothing. Ordering by id makes the limit cut off the same places each time.
std::vector<ServerStore::Place> ServerStore::placesInBox(
    double minLatitude, double maxLatitude, double minLongitude, double maxLongitude, size_t limit)
{
    std::lock_guard lock(m_lock);
    std::vector<Place> places;
    std::string sql = std::string("SELECT ") + kPlaceColumns
        + " FROM places WHERE lat BETWEEN ? AND ? AND lng BETWEEN ? AND ? ORDER BY poi_id LIMIT ?";
    Statement rows(m_database, sql.c_str());
    sqlite3_bind_double(rows.get(), 1, minLatitude);
    sqlite3_bind_double(rows.get(), 2, maxLatitude);
    sqlite3_bind_double(rows.get(), 3, minLongitude);
    sqlite3_bind_double(rows.get(), 4, maxLongitude);
    rows.bind(5, int64_t(limit));
    while (rows.step())
        places.push_back(placeFromRow(rows));
    return places;
}

std::optional<ServerStore::Place> ServerStore::place(int64_t poiId)
{
    std::lock_guard lock(m_lock);
    std::string sql = std::string("SELECT ") + kPlaceColumns + " FROM places WHERE poi_id = ?";
    Statement row(m_database, sql.c_str());
    row.bind(1, poiId);
    if (!row.step())
        return std::nullopt;
    return placeFromRow(row);
}

platform::Expected<void> ServerStore::rememberSearchReference(const std::string& reference, int64_t poiId, int64_t now)
{
    std::lock_guard lock(m_lock);
    // Remembering a known reference again replaces its row, which then counts as new for the trim
    // below.
    Statement insert(m_database, "INSERT OR REPLACE INTO search_refs (reference, poi_id, created_at) VALUES (?, ?, ?)");
    insert.bind(1, reference);
    insert.bind(2, poiId);
    insert.bind(3, now);
    if (!insert.run())
        return lastError("cannot remember a search reference");
    // Only the newest references are kept: the table never grows past the cap.
    Statement trim(m_database, "DELETE FROM search_refs WHERE rowid <= (SELECT MAX(rowid) FROM search_refs) - ?");
    // The cut goes by rowid, not by the time stored. With a highest rowid of 100003, rows 1 to 3
    // go. Replaced rows leave gaps in the numbering, so fewer than the cap may remain.
    trim.bind(1, int64_t(kMaxSearchReferences));
    trim.run();
    return {};
}

std::optional<int64_t> ServerStore::placeForSearchReference(const std::string& reference)
{
    std::lock_guard lock(m_lock);
    Statement row(m_database, "SELECT poi_id FROM search_refs WHERE reference = ?");
    row.bind(1, reference);
    if (!row.step())
        return std::nullopt;
    return row.integer(0);
}

// The place's count and the player's record change in one transaction, so neither is committed
// without the other. A storage failure answers none, just as an unknown place does.
std::optional<ServerStore::Place> ServerStore::checkIn(int64_t poiId, int64_t userId, int64_t now)
{
    {
        std::lock_guard lock(m_lock);
        Transaction transaction(m_database);
        if (!transaction)
            return std::nullopt;
        Statement count(m_database, "UPDATE places SET checkin_count = checkin_count + 1 WHERE poi_id = ?");
        count.bind(1, poiId);
        // An update that matches no row still succeeds, so the number of changed rows is what
        // tells an unknown place. It must be read before another statement changes it.
        if (!count.run() || sqlite3_changes(m_database) != 1)
            return std::nullopt;
        Statement record(m_database, "INSERT INTO checkins (user_id, poi_id, at) VALUES (?, ?, ?)");
        record.bind(1, userId);
        record.bind(2, poiId);
        record.bind(3, now);
        if (!record.run())
            return std::nullopt;
        // A player's oldest check-ins go once they pass the cap.
        Statement trim(m_database,
            "DELETE FROM checkins WHERE user_id = ? AND rowid NOT IN (SELECT rowid FROM checkins WHERE user_id = ? "
            "ORDER BY rowid DESC LIMIT ?)");
        // Only this player's rows are counted and removed: with 1001 of them, the oldest goes. The
        // place's own count is not lowered.
        trim.bind(1, userId);
        trim.bind(2, userId);
        trim.bind(3, int64_t(kMaxCheckinsPerUser));
        trim.run();
        if (!transaction.commit())
            return std::nullopt;
    }
    // The block above has ended, so the lock is free again: place() takes the same non-recursive
    // mutex and would deadlock inside it. Another thread's check-in may slip in between and show
    // in the count returned.
    return place(poiId);
}

platform::Value ServerStore::checkins(int64_t userId)
{
    std::lock_guard lock(m_lock);
    platform::Value list = platform::Value::array();
    // Oldest first means the order of recording; the `at` values are not compared.
    Statement rows(m_database, "SELECT poi_id, at FROM checkins WHERE user_id = ? ORDER BY rowid");
    rows.bind(1, userId);
    while (rows.step())
        list.append(platform::Value::dictionary({ { "poiId", rows.integer(0) }, { "at", rows.integer(1) } }));
    return list;
}

} // namespace gameserver
