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
#include <string_view>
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

    // Sessions: a new one ends every earlier session of its user. Sessions are forgotten
    // kExpiredSessionMemorySeconds after their expiry (then they answer as unknown keys
    // do), and each user keeps only its newest kMaxSessionsPerUser.
    static constexpr int64_t kExpiredSessionMemorySeconds = 86400;
    static constexpr size_t kMaxSessionsPerUser = 32;
    platform::Expected<void> createSession(const std::string& key, int64_t userId, int64_t expiresAt, int64_t now);
    // Every stored session, oldest first, without its key: [{"userId", "expiresAt", "ended", "createdAt"}].
    platform::Value sessions();
    enum class SessionState { Unknown, Expired, Ended, Valid };
    SessionState sessionState(const std::string& key, int64_t now, int64_t* userId);
    bool expireSession(const std::string& key, int64_t now);
    bool endSession(const std::string& key);

    // Replay guard: the message ids a session has used. A session keeps the highest
    // id seen (ids count up by one per request, wrapping at 2^32) and a window of
    // the kMessageIdWindow ids below it; an id seen before, or older than the
    // window, is refused. Rows go when their session ends or expires. StoreFailed: the
    // store could not answer (a server error, not a replay); the id is not taken.
    static constexpr uint32_t kMessageIdWindow = 1024;
    enum class MessageIdUse { Fresh, Repeated, TooOld, StoreFailed };
    MessageIdUse useMessageId(const std::string& sessionKey, uint32_t messageId);

    // Data sets (revisions as the client counts them; a deleted entry keeps its revision)
    struct DataSetEntry {
        std::string key;
        std::string type;
        std::string value;
        int64_t revision = 0;
        bool deleted = false;
    };
    std::optional<DataSetEntry> dataSet(int64_t ownerId, const std::string& key);
    // Writes each entry whose revision equals the stored one (0 when absent); a group with
    // `transaction` all or none. The revisions stored afterwards, of every entry in order,
    // and whether all were written.
    struct DataSetWrite {
        std::string key;
        std::string type;
        std::string value;
        int64_t revision = 0;
    };
    struct DataSetGroup {
        std::vector<DataSetWrite> writes;
        bool transaction = false;
    };
    // One call's groups, in order, checked and written in one SQLite transaction: of
    // concurrent writers on one revision exactly one succeeds, a key a group wrote is
    // measured by the next against the revision it made, and a storage failure writes none.
    std::pair<bool, std::vector<std::pair<std::string, int64_t>>> writeDataSets(
        int64_t ownerId, const std::vector<DataSetGroup>& groups);
    platform::Value dataSets();

    // Messages
    // `copies` of the message at once (test control floods an inbox); the last id.
    platform::Expected<int64_t> addMessage(int64_t fromUserId, int64_t toUserId, const std::string& toApp,
        const std::string& type, const std::string& body, int64_t createdAt, int64_t copies = 1);
    struct NewMessage {
        int64_t toUserId = 0;
        std::string type;
        std::string body;
    };
    // What one recipient may get: from one sender within a window, and from everyone in all.
    struct MessageCaps {
        int64_t senderWindowStart = 0;
        size_t perSender = 0; // from this sender, created in [senderWindowStart, createdAt]
        int64_t recipientWindowStart = 0;
        size_t perRecipient = 0; // from anyone, created in [recipientWindowStart, createdAt]
        size_t waiting = 0; // from anyone, not yet deleted
    };
    enum class CapReached { None, Sender, Recipient, Waiting };
    // Stores all or none: none when a recipient would pass one of the caps (deleted
    // messages count for the windows). The cap that kept them out, or None when stored.
    platform::Expected<CapReached> addMessagesCapped(int64_t fromUserId, const std::string& toApp,
        const std::vector<NewMessage>& messages, int64_t createdAt, const MessageCaps& caps);
    // A page of the user's undeleted messages for the app created before `before`,
    // oldest first (by creation time, then id), after the cursor: created at or after
    // `since`, or with `afterId`, created after `since` or at `since` with a larger id.
    // At most `maxCount` records, and no more once their bodies pass `maxBytes`.
    struct MessagePage {
        platform::Value records; // array
        bool more = false; // messages are left after this page
        int64_t lastCreatedAt = 0; // of the last record
    };
    MessagePage messagesFor(int64_t toUserId, const std::string& toApp, int64_t since, std::optional<int64_t> afterId,
        int64_t before, size_t maxCount, size_t maxBytes);
    // Marks those of the ids addressed to the user deleted; other ids are ignored. Messages
    // deleted and created more than kDeletedMessageKeepSeconds before `now` are dropped
    // (all but the one of the highest id).
    static constexpr int64_t kDeletedMessageKeepSeconds = 86400;
    void deleteMessages(int64_t toUserId, const std::vector<int64_t>& messageIds, int64_t now);
    platform::Value messages();

    // Reports: the newest kMaxReports are kept, and no more than kMaxStoredReportBytes of
    // bodies in all; older ones are dropped as new ones arrive.
    static constexpr size_t kMaxReports = 1000;
    static constexpr size_t kMaxStoredReportBytes = size_t(8) * 1024 * 1024;
    platform::Expected<void> addReport(int64_t arrivedAt, const std::string& peer, std::string_view body);
    // The newest `limit` reports, oldest first: [{"arrivedAt", "peer", "body"}]
    platform::Value reports(size_t limit) const;

    // Receipts: a store transaction is deposited once; asked again (a client that crashed
    // before saving) it answers the same transaction id, from 900001 up. A transaction
    // another player deposited answers 0. Test control makes the next deposits refuse.
    platform::Expected<int64_t> depositReceipt(
        const std::string& storeTransactionId, const std::string& productId, int64_t userId);
    void rejectNextDeposits(int64_t count);
    // True (and one fewer left) while refusals are asked for.
    bool takeDepositRejection();
    platform::Value receipts();

    // Places: the searchable places, the search references handed out (the newest
    // kMaxSearchReferences are kept) and the check-ins (the newest kMaxCheckinsPerUser of
    // each player are kept).
    static constexpr size_t kMaxSearchReferences = 100000;
    static constexpr size_t kMaxCheckinsPerUser = 1000;
    struct Place {
        int64_t poiId = 0;
        std::string name;
        double latitude = 0;
        double longitude = 0;
        std::string category;
        double popularity = 0;
        int64_t checkinCount = 0;
        std::string street, city, state, county, postalCode, phoneNumber, websiteUrl;
    };
    // Adds the places whose id is not stored yet (a stored place keeps its counts).
    platform::Expected<void> addPlaces(const std::vector<Place>& places);
    // At most `limit` places inside the box, by id.
    std::vector<Place> placesInBox(
        double minLatitude, double maxLatitude, double minLongitude, double maxLongitude, size_t limit);
    std::optional<Place> place(int64_t poiId);
    platform::Expected<void> rememberSearchReference(const std::string& reference, int64_t poiId, int64_t now);
    std::optional<int64_t> placeForSearchReference(const std::string& reference);
    // One more check-in at the place, recorded for the user; the place as it is now
    // (none when there is no such place).
    std::optional<Place> checkIn(int64_t poiId, int64_t userId, int64_t now);
    // The user's recorded check-ins, oldest first: [{"poiId", "at"}].
    platform::Value checkins(int64_t userId);

    // Linked logins: an external login (a player-identity id) joined to an account.
    // Whether the user holds the login, as its registered login or a linked one.
    bool userHasLogin(int64_t userId, const std::string& loginType, const std::string& loginId);
    // Links the login to the user; false when another user holds it (linking again is fine).
    platform::Expected<bool> linkLogin(int64_t userId, const std::string& loginType, const std::string& loginId);
    // The user holding each of the logins, in the order asked; logins no one holds are left out.
    std::vector<std::pair<std::string, int64_t>> usersForLogins(
        const std::string& loginType, const std::vector<std::string>& loginIds);
    // Every linked login: [{"type", "id", "userId"}].
    platform::Value linkedLogins();

private:
    platform::Expected<void> createSchema();
    platform::Error lastError(const char* what) const;

    mutable std::mutex m_lock;
    sqlite3* m_database = nullptr;
    int64_t m_depositsToReject = 0;
};

} // namespace gameserver
