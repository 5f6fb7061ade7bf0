// Accounts, sessions, the inbox and the saved game's data set on the local server:
// registration keeps one account per device, a session names the caller, and the
// caller can read, write and delete only what is its own.

#include "GameServerFixture.h"

#include <regex>

using namespace gameserver_test;

namespace {

// Tests reach the server in three ways: call() posts unsigned requests such as register and login,
// signedCall() posts requests under a session, and the fixture's control() looks at or changes the
// server's state directly, for example its clock.
class GameServer_Accounts : public GameServerFixture {
protected:
    // The sample pack: its gifting tuning names the reward a gift may carry.
    GameServer_Accounts()
        : GameServerFixture(GameServerProcess::Options { .sampleContent = true })
    {
    }

    // The same body serves both registering and logging in. Only the id differs between devices,
    // so two calls with one id speak for one device.
    static std::string identity(const std::string& id)
    {
        return platform::toJSON(platform::Value::dictionary({ { "id", id }, { "type", "CGU" }, { "app", "QVL" },
            { "deviceType", "IOS" }, { "clientVersion", 40 }, { "clientBuild", 29 } }));
    }

    platform::Value call(const std::string& path, const std::string& body, int* status = nullptr)
    {
        // The path is given without its leading slash. When no response arrives the test records a
        // failure but goes on, with status 0 and a default Value, rather than reading an empty
        // result.
        httplib::Result result = post("/" + path, body, gameHeaders());
        EXPECT_TRUE(result);
        if (status)
            *status = result ? result->status : 0;
        return result ? parse(result->body) : platform::Value();
    }

    // A registered user and its session.
    std::pair<int64_t, std::string> logIn(const std::string& id)
    {
        // Registering a known device returns its existing account, so this may be called for a
        // device that already has one. The login then ends that device's earlier session.
        int64_t userId = call("user/register", identity(id))["userId"].longLongValue();
        platform::Value answer = call("user/login", identity(id));
        EXPECT_EQ(answer["userId"].longLongValue(), userId);
        return { userId, answer["session"].stringValue() };
    }

    // The status pointer is written without a check and must not be null, unlike the one of
    // call(). An empty session text is allowed and stands for a caller without a session.
    platform::Value signedCall(
        const std::string& path, const std::string& body, const std::string& session, int* status)
    {
        // The headers are made from this exact body, the session and a request id, so the body
        // must not change afterwards. The id is counted up before use: the first signed call of a
        // test carries 101, and no two calls of one fixture object share an id.
        httplib::Result result
            = post("/" + path + ".signed", body, signedHeaders(body, session, std::to_string(++m_id)));
        EXPECT_TRUE(result);
        *status = result ? result->status : 0;
        return result ? parse(result->body) : platform::Value();
    }

    uint64_t m_id = 100;
};

} // namespace

TEST_F(GameServer_Accounts, RegistrationIsOneAccountPerDeviceAndUnknownDevicesCannotLogIn)
{
    int status = 0;
    // Logging in does not create an account: the device is unknown until it registers.
    platform::Value unknown = call("user/login", identity("DEVICE-A"), &status);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(unknown["errorCode"].stringValue(), "UNKNOWN_USER");

    int64_t first = call("user/register", identity("DEVICE-A"))["userId"].longLongValue();
    // Account numbers start at 1000, and the failed login before has not used one up.
    EXPECT_EQ(first, 1000);
    EXPECT_EQ(call("user/register", identity("DEVICE-A"))["userId"].longLongValue(), first);
    // Registering DEVICE-A again has not used a number either, so DEVICE-B gets 1001 and not 1002.
    EXPECT_EQ(call("user/register", identity("DEVICE-B"))["userId"].longLongValue(), first + 1);

    platform::Value answer = call("user/login", identity("DEVICE-A"));
    EXPECT_EQ(answer["userId"].longLongValue(), first);
    // regex_match must cover the whole text, so a session is exactly 32 lowercase hexadecimal
    // digits.
    EXPECT_TRUE(std::regex_match(answer["session"].stringValue(), std::regex("[0-9a-f]{32}")));
    EXPECT_GT(answer["sessionExpireAt"].longLongValue(), answer["serverTime"].longLongValue());
    EXPECT_EQ(answer["resourceUrl"].stringValue(), m_server.baseURL() + "res/");
    EXPECT_FALSE(answer.contains("testId"));

    // The device is registered already and the rest of its identity is unchanged, so the app name
    // alone causes the refusal.
    platform::Value wrongApp = parse(identity("DEVICE-A"));
    wrongApp.set("app", "XYZ");
    call("user/register", platform::toJSON(wrongApp), &status);
    EXPECT_EQ(status, 400);
}

TEST_F(GameServer_Accounts, SessionsNameTheCallerUntilTheyExpireOrANewerLoginEndsThem)
{
    auto [userId, session] = logIn("DEVICE-A");
    int status = 0;
    signedCall("util/checkTime", "{}", session, &status);
    EXPECT_EQ(status, 200);
    // A missing session and a well-formed key that was never issued get the same error code.
    EXPECT_EQ(signedCall("util/checkTime", "{}", "", &status)["errorCode"].stringValue(), "NO_SESSION");
    EXPECT_EQ(
        signedCall("util/checkTime", "{}", "0123456789abcdef0123456789abcdef", &status)["errorCode"].stringValue(),
        "NO_SESSION");

    // A second login on the device replaces the first session. The old key is still recognised, so
    // it answers END_SESSION with 409, which a client can tell from the NO_SESSION with 401 of an
    // expired one.
    std::string newer = call("user/login", identity("DEVICE-A"))["session"].stringValue();
    EXPECT_EQ(signedCall("util/checkTime", "{}", session, &status)["errorCode"].stringValue(), "END_SESSION");
    EXPECT_EQ(status, 409);
    // Expires the session through the control interface, so the test need not wait or move the
    // clock. No newer login has replaced this session, hence NO_SESSION and not END_SESSION.
    control("POST", "sessions/" + newer + "/expire");
    EXPECT_EQ(signedCall("util/checkTime", "{}", newer, &status)["errorCode"].stringValue(), "NO_SESSION");
    EXPECT_EQ(status, 401);
}

TEST_F(GameServer_Accounts, PlayersSendOnlyFriendGiftsAndReadAndDeleteOnlyTheirOwnMessages)
{
    auto [sender, senderSession] = logIn("DEVICE-A");
    auto [recipient, recipientSession] = logIn("DEVICE-B");
    // Copied out of the structured binding, which some compilers do not let a lambda capture.
    const int64_t from = sender;
    // Builds a send request with one message. The body is JSON carried as text inside JSON, hence
    // the two toJSON calls. It names the real sender and the right reward, so a refusal comes from
    // the type or the recipient. The outer fromUserId is a false 0, which lets the check on the
    // received message show that the server fills in the sender itself.
    auto message = [from](const char* type, int64_t to) {
        platform::Value entry = platform::Value::dictionary({ { "fromAppVersion", 40 }, { "toUserId", to },
            { "toApp", "QVL" }, { "messageType", type },
            { "body", platform::toJSON(platform::Value::dictionary({ { "uid", from }, { "rwd", "reward_gift" } })) },
            { "fromUserId", 0 } });
        return platform::toJSON(platform::Value::dictionary({ { "message", platform::Value::array({ entry }) } }));
    };
    int status = 0;
    for (const char* forged : { "GrantReward", "free_gift" }) {
        SCOPED_TRACE(forged);
        EXPECT_EQ(
            signedCall("messaging/send", message(forged, recipient), senderSession, &status)["errorCode"].stringValue(),
            "VALIDATION_ERROR");
    }
    // The accounts of this test are 1000 and 1001, so 99999 is nobody's id. A gift of the right
    // type is still refused when its recipient does not exist.
    signedCall("messaging/send", message("GrantFriendGift", 99999), senderSession, &status);
    EXPECT_EQ(status, 400);
    signedCall("messaging/send", message("GrantFriendGift", recipient), senderSession, &status);
    EXPECT_EQ(status, 200);

    // Puts two seconds between sending and polling. The serverTime returned by the poll is then
    // later than the message's time, and the next poll can start from it without getting the
    // message again.
    control("POST", "clock", R"({"offsetSeconds": 2})");
    platform::Value inbox = signedCall("messaging/retrieve", R"({"sinceTime":0})", recipientSession, &status);
    // One message, though four were sent: the two forged types and the one to an unknown user were
    // not stored.
    ASSERT_EQ(inbox["message"].size(), 1u) << platform::toJSON(inbox);
    const platform::Value& received = inbox["message"][0];
    EXPECT_EQ(received["fromUserId"].longLongValue(), sender) << "the sender comes from the session";
    EXPECT_EQ(received["messageType"].stringValue(), "GrantFriendGift");
    EXPECT_TRUE(signedCall("messaging/retrieve", R"({"sinceTime":0})", senderSession, &status)["message"].empty());
    // The next poll from the returned time does not repeat it.
    std::string since = platform::toJSON(platform::Value::dictionary({ { "sinceTime", inbox["serverTime"] } }));
    EXPECT_TRUE(signedCall("messaging/retrieve", since, recipientSession, &status)["message"].empty());

    std::string remove = platform::toJSON(
        platform::Value::dictionary({ { "messageId", platform::Value::array({ received["id"] }) } }));
    // The answer to the sender's attempt is not checked, only its effect: the recipient still
    // finds the message. That retrieve sends no sinceTime and so gets the whole inbox, whatever
    // was polled before.
    signedCall("messaging/delete", remove, senderSession, &status);
    EXPECT_EQ(signedCall("messaging/retrieve", "{}", recipientSession, &status)["message"].size(), 1u)
        << "only the recipient deletes";
    signedCall("messaging/delete", remove, recipientSession, &status);
    signedCall("messaging/delete", remove, recipientSession, &status);
    EXPECT_EQ(status, 200) << "deleting again confirms again";
    EXPECT_TRUE(signedCall("messaging/retrieve", "{}", recipientSession, &status)["message"].empty());
}

// The recipient's game trusts a gift's claimed sender and reward: the server stores only
// gifts that name their real sender and the reward the content's gifting tuning gives.
TEST_F(GameServer_Accounts, AGiftNamesItsRealSenderAndOnlyTheGamesGiftReward)
{
    auto [sender, senderSession] = logIn("DEVICE-A");
    auto [recipient, recipientSession] = logIn("DEVICE-B");
    const int64_t to = recipient;
    // Takes the body as raw text, so that a case can hold a wrong number, a wrong type or
    // something that is not an object. The outer message is the same in all cases and is accepted
    // with a right body, as the last send shows.
    auto gift = [to](const std::string& body) {
        platform::Value entry = platform::Value::dictionary(
            { { "toUserId", to }, { "toApp", "QVL" }, { "messageType", "GrantFriendGift" }, { "body", body } });
        return platform::toJSON(platform::Value::dictionary({ { "message", platform::Value::array({ entry }) } }));
    };
    // Inserted without quotes this reads as a JSON number, with quotes as a text; one of the cases
    // differs from the real gift's sender in just that.
    const std::string as = std::to_string(sender);
    // The objects in this list each break one rule and keep the other, so a refusal points to the
    // sender or to the reward. The first names an account that exists but is not the caller's.
    const std::string forged[] = {
        R"({"als":"Mallory","uid":)" + std::to_string(recipient) + R"(,"rwd":"reward_gift"})", // someone else
        R"({"als":"Mallory","uid":")" + as + R"(","rwd":"reward_gift"})", // the id as text
        R"({"als":"Mallory","rwd":"reward_gift"})", // no sender
        R"({"als":"Mallory","uid":)" + as + R"(,"rwd":"reward_all_dreams"})", // a reward, but not the gift
        R"({"als":"Mallory","uid":)" + as + R"(,"rwd":"no_such_reward"})",
        R"({"als":"Mallory","uid":)" + as + R"(})", // no reward
        R"([1, 2])",
    };
    int status = 0;
    for (const std::string& body : forged) {
        SCOPED_TRACE(body);
        platform::Value fault = signedCall("messaging/send", gift(body), senderSession, &status);
        EXPECT_EQ(status, 400);
        EXPECT_EQ(fault["errorCode"].stringValue(), "VALIDATION_ERROR");
    }
    const std::string real = R"({"als":"Pip","uid":)" + as + R"(,"rwd":"reward_gift"})";
    signedCall("messaging/send", gift(real), senderSession, &status);
    EXPECT_EQ(status, 200);

    control("POST", "clock", R"({"offsetSeconds": 2})");
    platform::Value inbox = signedCall("messaging/retrieve", R"({"sinceTime":0})", recipientSession, &status);
    // One message in the inbox also proves that none of the refused bodies was stored and merely
    // answered with an error.
    ASSERT_EQ(inbox["message"].size(), 1u) << "only the real gift arrives: " << platform::toJSON(inbox);
    // The body arrives character for character as it was sent, with its als entry, which the
    // server does not compare with anything in this test.
    EXPECT_EQ(inbox["message"][0]["body"].stringValue(), real);
    EXPECT_EQ(inbox["message"][0]["fromUserId"].longLongValue(), sender);
}

TEST_F(GameServer_Accounts, DataSetRevisionsAndOwnership)
{
    auto [userId, session] = logIn("DEVICE-A");
    auto [otherId, otherSession] = logIn("DEVICE-B");
    const int64_t writer = userId; // a named copy for the lambda below
    // The key ends in the owner's user id, for example qv.savegame.1000, which ties a saved game
    // to one account.
    std::string key = "qv.savegame." + std::to_string(userId);
    // Builds a data set request with one entry. The revision is the one the caller believes to be
    // stored, 0 for a key never written. An owner of 0 means the caller and an empty entryKey
    // means the caller's own key, so those two values cannot themselves be sent as test cases.
    auto write = [&](const std::string& value, int64_t revision, int64_t owner = 0, std::string entryKey = {}) {
        platform::Value entry = platform::Value::dictionary(
            { { "key", entryKey.empty() ? key : entryKey }, { "value", value }, { "type", "QVSaveGame" },
                { "revision", revision }, { "ownerType", "USER" }, { "ownerId", owner ? owner : writer } });
        platform::Value sub
            = platform::Value::dictionary({ { "data", platform::Value::array({ entry }) }, { "transaction", false } });
        return platform::toJSON(platform::Value::dictionary({ { "subRequest", platform::Value::array({ sub }) } }));
    };
    int status = 0;
    std::string get = platform::toJSON(platform::Value::dictionary({ { "key", platform::Value::array({ key }) } }));
    // A key never written is no error: the answer just has no entries.
    EXPECT_TRUE(signedCall("data/get", get, session, &status)["data"].empty());

    platform::Value written = signedCall("data/set", write(R"({"a":1})", 0), session, &status);
    EXPECT_TRUE(written["success"].boolValue()) << platform::toJSON(written);
    EXPECT_EQ(written["data"][0]["revision"].longLongValue(), 1);
    // Sends revision 0 again although 1 is now stored. A stale write is an ordinary answer, status
    // 200 with success false, and it carries the stored revision so that the client can catch up.
    platform::Value refused = signedCall("data/set", write(R"({"a":2})", 0), session, &status);
    EXPECT_EQ(status, 200);
    EXPECT_FALSE(refused["success"].boolValue());
    EXPECT_EQ(refused["data"][0]["revision"].longLongValue(), 1);

    platform::Value read = signedCall("data/get", get, session, &status);
    ASSERT_EQ(read["data"].size(), 1u);
    // The refused write has left the first value in place.
    EXPECT_EQ(read["data"][0]["value"].stringValue(), R"({"a":1})");
    EXPECT_EQ(read["data"][0]["revision"].longLongValue(), 1);
    // A single key as a text reads the same.
    EXPECT_EQ(signedCall("data/get", platform::toJSON(platform::Value::dictionary({ { "key", key } })), session,
                  &status)["data"]
                  .size(),
        1u);

    // Another player's key, owner or value that is not JSON: refused, nothing written.
    signedCall("data/get", get, otherSession, &status);
    EXPECT_EQ(status, 400);
    // The caller's own key at its right revision, 1, so the foreign owner is the one thing wrong
    // here.
    signedCall("data/set", write("{}", 1, otherId), session, &status);
    EXPECT_EQ(status, 400);
    // Key and owner agree with each other this time, but both belong to the other player.
    signedCall("data/set", write("{}", 0, otherId, "qv.savegame." + std::to_string(otherId)), session, &status);
    EXPECT_EQ(status, 400);
    // Owner, key and revision are right, which leaves the value as the reason.
    signedCall("data/set", write("not json", 1), session, &status);
    EXPECT_EQ(status, 400);

    // An empty value deletes, and revisions go on from there.
    EXPECT_TRUE(signedCall("data/set", write("", 1), session, &status)["success"].boolValue());
    // The key reads as if never written, but its revision lives on. Deleting took it from 1 to 2,
    // so the next write must name 2, not 0, and makes 3.
    EXPECT_TRUE(signedCall("data/get", get, session, &status)["data"].empty());
    platform::Value again = signedCall("data/set", write(R"({"b":1})", 2), session, &status);
    EXPECT_TRUE(again["success"].boolValue());
    EXPECT_EQ(again["data"][0]["revision"].longLongValue(), 3);
}

TEST_F(GameServer_Accounts, ARefusedDataSetCallWritesNoneOfItsSubRequests)
{
    auto [userId, login] = logIn("DEVICE-PARTIAL");
    const int64_t writer = userId; // named copies for the lambdas below
    const auto session = login;
    const std::string key = "qv.savegame." + std::to_string(userId);
    // The owner is the caller in every entry, so the case with a foreign key is refused for its
    // key and not for its owner.
    auto entry = [&](const std::string& value, int64_t revision, const std::string& entryKey) {
        return platform::Value::dictionary({ { "key", entryKey }, { "value", value }, { "type", "QVSaveGame" },
            { "revision", revision }, { "ownerType", "USER" }, { "ownerId", writer } });
    };
    auto subRequest = [](platform::Value data) {
        return platform::Value::dictionary({ { "data", std::move(data) }, { "transaction", false } });
    };
    // A write the server accepts on its own, then one it refuses, in one call.
    struct Case {
        const char* what;
        // The second sub-request of the call, placed after one that is acceptable by itself.
        platform::Value refused;
    };
    // The invalid text names revision 1 because the write before it in the same call would take
    // the key from 0 to 1. Its revision therefore fits, and the text alone is at issue.
    const Case cases[] = {
        { "another player's key", subRequest(platform::Value::array({ entry("{}", 0, "qv.savegame.1") })) },
        { "a value that is not JSON", subRequest(platform::Value::array({ entry("not json", 1, key) })) },
        { "no entries array", subRequest(platform::Value("entries")) },
    };
    int status = 0;
    // Each round writes the same key at revision 0. That fits only while no earlier round has
    // stored anything, and the accepted call after the loop relies on it too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::Value call = platform::Value::dictionary({ { "subRequest",
            platform::Value::array(
                { subRequest(platform::Value::array({ entry(R"({"partial":1})", 0, key) })), c.refused }) } });
        signedCall("data/set", platform::toJSON(call), session, &status);
        // Unlike a stale revision, which answers 200 with success false, an entry that is not
        // allowed or is malformed refuses the whole call, even with transaction false.
        EXPECT_EQ(status, 400);
        platform::Value read = signedCall(
            "data/get", platform::toJSON(platform::Value::dictionary({ { "key", key } })), session, &status);
        EXPECT_TRUE(read["data"].empty()) << "the first sub-request was written: " << platform::toJSON(read);
    }
    // Accepted ones land together, the second measured against the revision the first made.
    platform::Value both = platform::Value::dictionary({ { "subRequest",
        platform::Value::array({ subRequest(platform::Value::array({ entry(R"({"partial":1})", 0, key) })),
            subRequest(platform::Value::array({ entry(R"({"partial":2})", 1, key) })) }) } });
    platform::Value written = signedCall("data/set", platform::toJSON(both), session, &status);
    EXPECT_TRUE(written["success"].boolValue()) << platform::toJSON(written);
    // The entries of both sub-requests come back in one flat list, in the order they were sent.
    ASSERT_EQ(written["data"].size(), 2u);
    EXPECT_EQ(written["data"][0]["revision"].longLongValue(), 1);
    EXPECT_EQ(written["data"][1]["revision"].longLongValue(), 2);
}

TEST_F(GameServer_Accounts, DataSetEntriesOfOneKeyApplyOneAfterAnother)
{
    auto [userId, login] = logIn("DEVICE-DUP");
    const int64_t writer = userId; // named copies for the lambdas below
    const auto session = login;
    const std::string key = "qv.savegame." + std::to_string(userId);
    // Puts all entries into one sub-request, in the given order and under the one key, so each
    // later entry meets the revision the earlier ones left behind.
    auto batch = [&](std::vector<std::pair<std::string, int64_t>> entries, bool transaction) {
        platform::Value data = platform::Value::array();
        for (const auto& [value, revision] : entries)
            data.append(platform::Value::dictionary({ { "key", key }, { "value", value }, { "type", "QVSaveGame" },
                { "revision", revision }, { "ownerType", "USER" }, { "ownerId", writer } }));
        platform::Value sub = platform::Value::dictionary({ { "data", data }, { "transaction", transaction } });
        return platform::toJSON(platform::Value::dictionary({ { "subRequest", platform::Value::array({ sub }) } }));
    };
    // Reads the entry back with a separate call, so a case checks what was stored and not just
    // what the data set call answered.
    auto stored = [&] {
        int status = 0;
        std::string get = platform::toJSON(platform::Value::dictionary({ { "key", key } }));
        platform::Value read = signedCall("data/get", get, session, &status);
        return read["data"][0];
    };
    int status = 0;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int64_t>> entries; // revisions relative to the stored one
        bool transaction;
        bool success;
        std::vector<int64_t> revisions; // answered, relative to the stored one
        const char* kept;
        // The stored revision after the call, counted from the one before it; it is also how far
        // the base moves on.
        int64_t storedAfter;
    };
    // Both at the stored revision: the first is written, the second refused with the new revision.
    const Case cases[] = {
        { "both at the stored revision", { { R"({"n":1})", 0 }, { R"({"n":2})", 0 } }, false, false, { 1, 1 },
            R"({"n":1})", 1 },
        { "the second following the first", { { R"({"n":3})", 0 }, { R"({"n":4})", 1 } }, false, true, { 1, 2 },
            R"({"n":4})", 2 },
        { "all or nothing, the second stale", { { R"({"n":5})", 0 }, { R"({"n":6})", 0 } }, true, false, { 0, 0 },
            R"({"n":4})", 0 },
    };
    // The stored revision at the start of a case. The cases build on each other and cannot be
    // reordered: the base is 0 for the first, 1 for the second and 3 for the third, which leaves
    // it at 3.
    int64_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, int64_t>> entries;
        for (const auto& [value, revision] : c.entries)
            entries.emplace_back(value, base + revision);
        platform::Value reply = signedCall("data/set", batch(entries, c.transaction), session, &status);
        EXPECT_EQ(status, 200);
        // In the first case success is false although one entry was written, since without a
        // transaction the good entry stays. In the third the transaction also drops the first
        // entry, whose revision was right.
        EXPECT_EQ(reply["success"].boolValue(), c.success) << platform::toJSON(reply);
        ASSERT_EQ(reply["data"].size(), c.revisions.size()) << platform::toJSON(reply);
        // In the second case, with base 1, the entries name revisions 1 and 2 and the answers are
        // 2 and 3. In the third, with base 3, both name 3 and both are answered with the unchanged
        // 3.
        for (size_t i = 0; i < c.revisions.size(); ++i)
            EXPECT_EQ(reply["data"][i]["revision"].longLongValue(), base + c.revisions[i]) << i;
        platform::Value entry = stored();
        EXPECT_EQ(entry["value"].stringValue(), c.kept);
        EXPECT_EQ(entry["revision"].longLongValue(), base + c.storedAfter);
        base += c.storedAfter;
    }
}

// The server's tables do not grow with play: sessions go a day after they expire and a
// user keeps only the newest few; deleted messages go once no sender's hourly cap counts
// them. What the protocol needs stays: the session a newer login ended still answers
// END_SESSION, and a message id is never handed out twice.
TEST_F(GameServer_Accounts, OldSessionsAndDeletedMessagesAreForgottenAndWhatTheProtocolNeedsStays)
{
    // Counts what the server holds, including sessions that a newer login has ended, not just
    // those that still work.
    auto sessionsOf = [this](int64_t userId) {
        size_t count = 0;
        const platform::Value stored = control("GET", "sessions");
        for (const platform::Value& session : stored["sessions"].arrayItems())
            count += session["userId"].longLongValue() == userId ? 1 : 0;
        return count;
    };
    // The control list also shows messages marked as deleted but not yet dropped, which a player's
    // retrieve no longer returns.
    auto storedMessageIds = [this] {
        std::vector<int64_t> ids;
        const platform::Value stored = control("GET", "messages");
        for (const platform::Value& message : stored["messages"].arrayItems())
            ids.push_back(message["id"].longLongValue());
        return ids;
    };
    // The list may be empty: the request then marks nothing and is still answered with 200.
    auto deleteMessages = [this](const std::string& session, std::vector<int64_t> ids) {
        platform::Value list = platform::Value::array();
        for (int64_t id : ids)
            list.append(id);
        int status = 0;
        signedCall("messaging/delete", platform::toJSON(platform::Value::dictionary({ { "messageId", list } })),
            session, &status);
        EXPECT_EQ(status, 200);
    };
    auto setClock = [this](int64_t offset) {
        control("POST", "clock", platform::toJSON(platform::Value::dictionary({ { "offsetSeconds", offset } })));
    };
    int status = 0;

    // Deleted messages: kept through the day (the hourly cap counts them), then dropped,
    // all but the one of the highest id.
    auto [recipientId, recipientSession] = logIn("DEVICE-B");
    const int64_t recipient = recipientId;
    // Stores a message through the control interface, past the rules for players: its body names
    // neither sender nor reward, which messaging/send would refuse. Returns the new message's id.
    auto inject = [this, recipient] {
        return control("POST", "messages",
            platform::toJSON(platform::Value::dictionary({ { "toUserId", recipient }, { "fromUserId", 1 },
                { "messageType", "GrantFriendGift" }, { "body", "{}" } })))["id"]
            .longLongValue();
    };
    const int64_t first = inject();
    const int64_t second = inject();
    deleteMessages(recipientSession, { first, second });
    EXPECT_EQ(storedMessageIds(), (std::vector<int64_t> { first, second })) << "deleted an instant ago";
    setClock(2 * 86400);
    // A session lasts 24 hours, so moving the clock by two days has expired the recipient's and a
    // new login is needed before the next signed call.
    recipientSession = call("user/login", identity("DEVICE-B"))["session"].stringValue();
    // Names no message, so whatever disappears now goes through the server's own cleanup and not
    // through this request.
    deleteMessages(recipientSession, {});
    // Both messages are now old enough to go, but the one with the highest id is held back, so the
    // number already reached is not lost.
    EXPECT_EQ(storedMessageIds(), (std::vector<int64_t> { second })) << "the highest id stays";
    const int64_t third = inject();
    EXPECT_GT(third, second) << "no id is handed out twice";
    deleteMessages(recipientSession, { third });
    // The second message is no longer the highest and its day is over, so it goes. The third was
    // deleted a moment ago and would stay for that reason alone.
    EXPECT_EQ(storedMessageIds(), (std::vector<int64_t> { third }));

    // Sessions: a player logging in again and again keeps the newest few; the newest
    // works and the one it ended still says so.
    auto [player, firstSession] = logIn("DEVICE-A");
    std::string previous, latest = firstSession;
    // With the login made by logIn() this comes to 41 sessions for one player, of which the server
    // keeps 32, so the nine oldest are dropped.
    for (size_t login = 0; login < 40; ++login) {
        previous = latest;
        latest = call("user/login", identity("DEVICE-A"))["session"].stringValue();
    }
    EXPECT_EQ(sessionsOf(player), 32u);
    signedCall("util/checkTime", "{}", latest, &status);
    EXPECT_EQ(status, 200);
    // The session just before the newest is among the 32 kept, which is why it can still say that
    // a newer login ended it. A dropped one would be unknown.
    EXPECT_EQ(signedCall("util/checkTime", "{}", previous, &status)["errorCode"].stringValue(), "END_SESSION");
    EXPECT_EQ(status, 409);

    // A day past their expiry (24 hours after the login) sessions are forgotten at the
    // next login, and answer as an unknown key does.
    setClock(2 * 86400 + 3 * 86400);
    // The sessions made at day two expire at day three and may go from day four; the clock now
    // stands at day five. This one login clears out the old sessions of all users, not just the
    // caller's.
    call("user/login", identity("DEVICE-A"));
    // What remains is the session this login has just made.
    EXPECT_EQ(sessionsOf(player), 1u);
    // The recipient has not logged in again, yet its sessions are gone as well.
    EXPECT_EQ(sessionsOf(recipient), 0u);
    EXPECT_EQ(signedCall("util/checkTime", "{}", recipientSession, &status)["errorCode"].stringValue(), "NO_SESSION");
    EXPECT_EQ(status, 401);
    // This key answered END_SESSION earlier in the test. Once its record is gone, the server
    // cannot tell it from a key it never issued.
    EXPECT_EQ(signedCall("util/checkTime", "{}", previous, &status)["errorCode"].stringValue(), "NO_SESSION");
}
