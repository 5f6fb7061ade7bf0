// Login, registration and session renewal of the game's user connection against the
// local server.

#include "ServerConnectionFixture.h"

#include "base/core/LKeychainWrapper.h"
#include "base/core/LLogger.h"
#include "base/core/LSynchronizedDate.h"
#include "base/core/LTrace.h"
#include "base/network/resources/LResourceCache.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/SharedSlot.h"
#include "support/TraceCapture.h"

#include <algorithm>
#include <mutex>

using namespace network_test;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own while the server,
// the request records and the login helpers come from the base.
class Network_UserConnection : public ServerConnectionFixture { };

} // namespace

TEST_F(Network_UserConnection, FirstRunRegistersThenLogsInAndSavesTheFlagOnlyAfterSuccess)
{
    // The login after the registration fails once: the account exists on the server,
    // but this device has not yet logged in, so nothing is written to the keychain.
    addRule(R"({"match": {"path": "user/login"}, "action": {"fault": {"errorCode": "UNKNOWN_ERROR"}}})");
    // With no account stored, the connection registers first and then logs in by itself, so one
    // call here makes two requests and the caller hears only of the final failure.
    Outcome failed = login();
    EXPECT_EQ(failed.failedCalls, 1);
    EXPECT_EQ(requestedPaths(), (std::vector<std::string> { "user/register", "user/login" }));
    EXPECT_FALSE(storedCredentials()["accountCreated"].boolValue());
    EXPECT_EQ(QVUserConnection::instance()->state(), LUserConnection::kStateFailed);

    // Empties the server's request record, so that the paths compared below are those of the
    // second attempt alone.
    control("DELETE", "requests");
    Outcome outcome = login();
    ASSERT_EQ(outcome.finishedCalls, 1);
    EXPECT_EQ(outcome.failedCalls, 0);
    // The registration is remembered for this run: the retry logs in straight away.
    EXPECT_EQ(requestedPaths(), (std::vector<std::string> { "user/login" }));
    EXPECT_TRUE(storedCredentials()["accountCreated"].boolValue());
    Ref<LUserConnection> connection = QVUserConnection::instance();
    EXPECT_EQ(connection->state(), LUserConnection::kStateLoggedIn);
    EXPECT_GE(connection->userId(), 1000);
    // A successful login hands the session from the answer to the shared request object, which is
    // where later signed requests find it.
    EXPECT_EQ(m_requests->sessionKey(), outcome.response["session"].stringValue());
    EXPECT_EQ(m_services->registrations, (std::vector<std::string> { std::to_string(connection->userId()) }));
    EXPECT_EQ(m_services->inactiveTimeAnalytics, 1);
    // The session works for signed requests.
    EXPECT_EQ(checkTime().finishedCalls, 1);
}

// The stored flag makes the connection start with user/login. The unknown-user fault then leads to
// a registration and a second login inside the same call, and the fault in between must not reach
// the caller's failed block.
TEST_F(Network_UserConnection, UnknownUserRegistersAgainOnceAndTheCallerSeesOneFinish)
{
    // This device once had an account; this server (a fresh database) does not know it.
    storeCredentials(true);
    Outcome outcome = login();
    EXPECT_EQ(outcome.finishedCalls, 1);
    EXPECT_EQ(outcome.failedCalls, 0);
    EXPECT_EQ(requestedPaths(), (std::vector<std::string> { "user/login", "user/register", "user/login" }));
    EXPECT_TRUE(storedCredentials()["accountCreated"].boolValue());
    // The loading screen hears of the fault (and ignores it by its code).
    EXPECT_EQ(m_services->faultCodes, (std::vector<int32_t> { LNetworkFaultUnknownUser }));
}

// Nothing is stored, so the connection registers before it logs in. An unknown-user answer
// straight after that registration must end the attempt; registering again would bring the same
// answer and go round without end.
TEST_F(Network_UserConnection, UnknownUserRightAfterRegistrationFailsInsteadOfLooping)
{
    addRule(R"({"match": {"path": "user/login", "count": 0}, "action": {"fault": {"errorCode": "UNKNOWN_USER"}}})");
    Outcome outcome = login();
    EXPECT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(requestedPaths(), (std::vector<std::string> { "user/register", "user/login" }));
}

// Only the unknown-user fault may lead to a new registration. A dropped connection, another fault
// and an empty answer each end in one failed call after a single user/login request, with the
// account flag still set in memory and in the keychain.
TEST_F(Network_UserConnection, FailuresOtherThanUnknownUserLeaveTheAccountAlone)
{
    ASSERT_EQ(login().finishedCalls, 1);
    // Kept for the last check: the same id after three failures shows that the player was not
    // replaced by a newly registered one.
    int64_t userId = QVUserConnection::instance()->userId();
    const char* rules[] = {
        R"({"match": {"path": "user/login"}, "action": {"drop": "before-headers"}})",
        R"({"match": {"path": "user/login"}, "action": {"fault": {"errorCode": "SERVER_MAINTENANCE"}}})",
        R"({"match": {"path": "user/login"}, "action": {"status": 200, "body": ""}})",
    };
    for (const char* rule : rules) {
        SCOPED_TRACE(rule);
        control("DELETE", "requests");
        addRule(rule);
        Outcome outcome = login();
        EXPECT_EQ(outcome.failedCalls, 1);
        EXPECT_EQ(requestedPaths(), (std::vector<std::string> { "user/login" }));
        EXPECT_TRUE(QVUserConnection::instance()->accountCreated());
        EXPECT_TRUE(storedCredentials()["accountCreated"].boolValue());
        EXPECT_EQ(QVUserConnection::instance()->state(), LUserConnection::kStateFailed);
    }
    // Three failed logins leave one network error with the services, so a failed login is not by
    // itself enough to be passed on as one.
    EXPECT_EQ(m_services->networkErrors.size(), 1u);
    // Able to try again, as the same player.
    Outcome again = login();
    ASSERT_EQ(again.finishedCalls, 1);
    EXPECT_EQ(QVUserConnection::instance()->userId(), userId);
}

// Login sets the synchronized clock from the server's answer. The time is checked one day ahead
// (86400 s) and then one hour behind (-3600 s), so the clock must also accept a step back, here of
// 90000 seconds.
TEST_F(Network_UserConnection, ClockFollowsTheServerTime)
{
    control("POST", "clock", R"({"offsetSeconds": 86400})");
    ASSERT_EQ(login().finishedCalls, 1);
    // Read once and used for both comparisons, so the time the later requests take counts against
    // the tolerance of five seconds.
    double deviceNow = platform::Clock::shared().wallTime();
    EXPECT_NEAR(LSynchronizedDate::sharedDate().timeIntervalSince1970(), deviceNow + 86400, 5);

    control("POST", "clock", R"({"offsetSeconds": -3600})");
    Outcome time = checkTime();
    ASSERT_EQ(time.finishedCalls, 1);
    // Here the test passes the answer's serverTime to the clock itself, whereas after the login
    // above no such call was needed.
    LSynchronizedDate::sharedDate().synchronizeWithTimestamp(time.response["serverTime"].doubleValue());
    EXPECT_NEAR(LSynchronizedDate::sharedDate().timeIntervalSince1970(), deviceNow - 3600, 5);
}

// The test group is stored as test id, colon, group id. Without a split test both halves read
// "(null)"; with test t7 and group b the value becomes "t7:b".
TEST_F(Network_UserConnection, UserIdAndTestGroupAreWrittenToTheUserDefaults)
{
    ASSERT_EQ(login().finishedCalls, 1);
    Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
    std::string userId = std::to_string(QVUserConnection::instance()->userId());
    EXPECT_EQ(defaults->objectForKey("user_id").stringValue(), userId);
    EXPECT_EQ(defaults->objectForKey("test_group").stringValue(), "(null):(null)");

    // The split is assigned by user id, so a first login has to supply that id, and a second login
    // is needed for the new group to reach the device.
    control("POST", "users/" + userId + "/split", R"({"testId": "t7", "groupId": "b"})");
    ASSERT_EQ(login().finishedCalls, 1);
    EXPECT_EQ(defaults->objectForKey("test_group").stringValue(), "t7:b");
    // Two logins give two entries, so index 1 below belongs to the login made after the split was
    // assigned. The ASSERT guards that index.
    ASSERT_EQ(m_services->keySuffixes.size(), 2u);
    EXPECT_EQ(m_services->keySuffixes[1].first, std::optional<std::string>("t7"));
    EXPECT_EQ(m_services->keySuffixes[1].second, std::optional<std::string>("b"));
    EXPECT_EQ(m_services->resourceURLs.back(), m_server.baseURL() + "res/");
}

// The answer is wrong in two ways at once, a zero user id and a resource URL that is not http. The
// caller gets one failure, while a separate report goes out for each wrong field.
TEST_F(Network_UserConnection, InvalidLoginAnswerFailsReportsRedactedAndLetsTheConnectionTryAgain)
{
    ASSERT_EQ(login().finishedCalls, 1);
    // Taken before the refused login, so that the reports can be searched for a session key that
    // was really in use.
    std::string session = m_requests->sessionKey();
    addRule(R"({"match": {"path": "user/login"}, "action": {"login": {"userId": 0, "resourceUrl": "file:///x/"}}})");
    Outcome outcome = login();
    EXPECT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error.domain, LUserConnectionInvalidLoginResponseErrorDomain);
    EXPECT_EQ(QVUserConnection::instance()->state(), LUserConnection::kStateFailed);

    std::vector<std::string> reports = waitForReports(2);
    ASSERT_EQ(reports.size(), 2u);
    // Posted from a background queue: in either order.
    std::sort(reports.begin(), reports.end(), [](const std::string& a, const std::string& b) {
        // True sorts before false here, so the report about the user id ends up at index 0 and the
        // one about the resource URL at index 1, whichever was posted first.
        return (a.find("userId is 0") != std::string::npos) > (b.find("userId is 0") != std::string::npos);
    });
    EXPECT_NE(reports[0].find("[] InvalidLoginResponse: userId is 0 ("), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("InvalidLoginResponse: baseResourceURL is invalid"), std::string::npos) << reports[1];
    std::string uuid = LSharedKeychain::sharedKeychain()->lorvexUUID();
    for (const std::string& report : reports) {
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // report begins with the prefix.
        EXPECT_EQ(report.rfind(LServerLogPrefix(), 0), 0u) << report;
        EXPECT_NE(report.find("<redacted>"), std::string::npos) << report;
        EXPECT_EQ(report.find(session), std::string::npos) << report;
        EXPECT_EQ(report.find(uuid), std::string::npos) << report;
    }
    EXPECT_EQ(login().finishedCalls, 1);
}

// Expiring the session on the server goes unnoticed until the next signed request is refused. That
// refusal clears the stored key, and reset followed by refreshSessionId then obtains a new one
// without a call to login.
TEST_F(Network_UserConnection, NoSessionWhileLoadedIsRenewedByResetAndRefresh)
{
    ASSERT_EQ(login().finishedCalls, 1);
    std::string first = m_requests->sessionKey();
    control("POST", "sessions/" + first + "/expire");
    Outcome expired = checkTime();
    EXPECT_EQ(expired.failedCalls, 1);
    EXPECT_EQ(m_services->faultCodes, (std::vector<int32_t> { LNetworkFaultNoSession }));
    EXPECT_TRUE(m_requests->sessionKey().empty());

    // What the loading screen does with the fault once the game is loaded.
    Ref<LUserConnection> connection = QVUserConnection::instance();
    connection->reset();
    connection->refreshSessionId();
    // The state changes inside refreshSessionId itself, before the run loop has had a chance to
    // deliver an answer.
    EXPECT_EQ(connection->state(), LUserConnection::kStateRefreshing);
    // Waits for the refresh to end in whatever state, so a failed refresh shows up in the next
    // check instead of as a timeout.
    ASSERT_TRUE(runUntil([&] { return connection->state() != LUserConnection::kStateRefreshing; }));
    EXPECT_EQ(connection->state(), LUserConnection::kStateLoggedIn);
    EXPECT_FALSE(m_requests->sessionKey().empty());
    EXPECT_NE(m_requests->sessionKey(), first);
    EXPECT_EQ(checkTime().finishedCalls, 1);
}

// A refresh needs an earlier login to renew, so on a new connection it leaves the state at reset.
// During a login it must not start a second exchange beside the one under way.
TEST_F(Network_UserConnection, RefreshDoesNothingWhileLoggingInOrBeforeAnyLogin)
{
    Ref<LUserConnection> connection = QVUserConnection::instance();
    connection->refreshSessionId();
    EXPECT_EQ(connection->state(), LUserConnection::kStateReset);
    // Both blocks may be null; the progress of this login is followed through the state alone.
    connection->loginWithFinishedBlock_failedBlock(nullptr, nullptr);
    EXPECT_EQ(connection->state(), LUserConnection::kStateLoggingIn);
    connection->refreshSessionId();
    EXPECT_EQ(connection->state(), LUserConnection::kStateLoggingIn);
    // Lets the login run to its end, which also shows that the ignored refresh did not disturb it.
    ASSERT_TRUE(runUntil([&] { return connection->state() == LUserConnection::kStateLoggedIn; }));
}

TEST_F(Network_UserConnection, ResetDropsTheSessionHeader)
{
    ASSERT_EQ(login().finishedCalls, 1);
    QVUserConnection::instance()->reset();
    Outcome outcome = checkTime();
    EXPECT_EQ(outcome.failedCalls, 1);
    platform::Value records = control("GET", "requests")["requests"];
    // The checkTime request was sent last, so its record is the final one. The login above has
    // already left a record, which keeps size() - 1 from wrapping below zero.
    const platform::Value& last = records.at(records.size() - 1);
    EXPECT_FALSE(last["headers"].contains("X-Lorvex-Session")) << last["headers"].description();
}

// The flag is written under the legacy key and application name only, so accountCreated() can be
// true only if the connection looks there as well.
TEST_F(Network_UserConnection, AnAccountFlagLeftByAnOlderVersionCounts)
{
    ASSERT_TRUE(LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
        platform::Value::dictionary({ { "lyAccountCreated", true } }), QVUserConnection::kLegacyCredentialsKey,
        QVUserConnection::kLegacyApplicationName, true));
    // A connection that already existed would not have seen the item just written, so it is
    // dropped and the next instance() reads the keychain anew.
    QVUserConnection::resetInstance();
    EXPECT_TRUE(QVUserConnection::instance()->accountCreated());
    // The server does not know the device yet: the login is refused and registers.
    EXPECT_EQ(login().finishedCalls, 1);
    EXPECT_EQ(requestedPaths(), (std::vector<std::string> { "user/login", "user/register", "user/login" }));
    // Takes the legacy item away again so that it does not count as an account for a later test.
    // The checks since the write are EXPECTs, so this is reached even when one of them fails.
    LKeychainWrapper::deleteItemForKey_andAppName_error(
        QVUserConnection::kLegacyCredentialsKey, QVUserConnection::kLegacyApplicationName);
}

// Needs no server, because the text is built from the answer passed in. The answer has a groupId
// but no testId, so the test group line reads "(none),b".
TEST(Network_UserConnectionCrashData, FiveLinesWithNoneForAnAbsentSplitTest)
{
    platform::Value answer = platform::Value::dictionary({ { "userId", 1042 }, { "groupId", "b" } });
    std::string text = QVUserConnection::crashReportApplicationData(answer);
    EXPECT_NE(text.find("Code Version:    29\n"), std::string::npos) << text;
    EXPECT_NE(text.find("User ID:         1042\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Test Group:      (none),b\n"), std::string::npos) << text;
    // Counts line ends, so the fifth line has to be terminated too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
}

// Captures the log over a good login, a refused signed request and a refused login, since failures
// may log more than successes do. Then it searches the text for the session key and the device's
// UUID.
TEST_F(Network_UserConnection, NoLogLineCarriesTheSessionKeyOrTheDeviceIdentity)
{
    testsupport::TraceCapture capture;
    LLogger::sharedLogger().setDefaultLevel(LLogLevel::Debug);
    // Kept as a bool and asserted only after the logger has been reset; an ASSERT here would leave
    // the function early with the Debug level still in force.
    bool loggedIn = login().finishedCalls == 1;
    std::string session = m_requests->sessionKey();
    addRule(R"({"match": {"path": "util/checkTime"}, "action": {"fault": {"errorCode": "VALIDATION_ERROR"}}})");
    checkTime();
    addRule(R"({"match": {"path": "user/login"}, "action": {"fault": {"errorCode": "SERVER_MAINTENANCE"}}})");
    login();
    LLogger::sharedLogger().reset();
    ASSERT_TRUE(loggedIn);
    std::string logText = capture.text();

    std::string uuid = LSharedKeychain::sharedKeychain()->lorvexUUID();
    // Proves that request lines were captured at all; with an empty log the two searches below
    // would succeed without showing anything.
    EXPECT_NE(logText.find("Request started at"), std::string::npos) << logText;
    EXPECT_EQ(logText.find(session), std::string::npos) << logText;
    EXPECT_EQ(logText.find(uuid), std::string::npos) << logText;
}

// Each row replaces fields of an otherwise good login answer. A row that is not valid must fail
// with the invalid-response domain, and afterwards a normal login and a signed request must still
// work.
TEST_F(Network_UserConnection, UserIdsAreWholeSigned64BitValuesAndSessionKeysMustBeHeaderValues)
{
    ASSERT_EQ(login().finishedCalls, 1);
    struct Case {
        const char* name;
        const char* fields; // what the server's answer says instead
        bool valid;
        int64_t userId; // when valid
    };
    // A signed 64-bit id ends at 9223372036854775807, about 9.22e18, so both 18446744073709551615
    // and 9.3e18 lie beyond it. A whole double such as 1000.0 is taken as 1000, but 1000.5 is
    // refused rather than cut down.
    const Case cases[] = {
        { "user id as a whole double", R"({"userId": 1000.0})", true, 1000 },
        { "user id as decimal text", R"({"userId": "1001"})", true, 1001 },
        { "user id with a fraction", R"({"userId": 1000.5})", false, 0 },
        { "user id past the signed range", R"({"userId": 18446744073709551615})", false, 0 },
        { "user id as a double past the range", R"({"userId": 9.3e18})", false, 0 },
        { "session that injects a header", R"({"session": "abc\r\nX-Injected: yes"})", false, 0 },
        { "session with a blank", R"({"session": "abc def"})", false, 0 },
        { "session past the length bound", nullptr, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null fields pointer marks the row whose text must be built at run time: a key of
        // kMaxSessionKeyLength + 1 letters, one more than allowed. The pointer is tested first
        // because a std::string may not be made from null.
        std::string fields = c.fields
            ? std::string(c.fields)
            : R"({"session": ")" + std::string(LUserConnection::kMaxSessionKeyLength + 1, 'k') + R"("})";
        addRule(R"({"match": {"path": "user/login"}, "action": {"login": )" + fields + "}}");
        Outcome outcome = login();
        if (c.valid) {
            EXPECT_EQ(outcome.finishedCalls, 1);
            EXPECT_EQ(QVUserConnection::instance()->userId(), c.userId);
        } else {
            EXPECT_EQ(outcome.failedCalls, 1);
            EXPECT_EQ(outcome.error.domain, LUserConnectionInvalidLoginResponseErrorDomain);
        }
    }
    // No refused session key ever reached a header.
    EXPECT_EQ(login().finishedCalls, 1);
    // Sends a signed request, the kind that carries the session in a header, before the records
    // are read back and searched.
    EXPECT_EQ(checkTime().finishedCalls, 1);
    platform::Value records = control("GET", "requests")["requests"];
    for (const platform::Value& record : records.arrayItems())
        EXPECT_FALSE(record["headers"].contains("X-Injected")) << record["headers"].description();
}

// Starting a login while another is pending cancels the older one. Its caller must get exactly one
// answer, the cancelled error, and the late reply must neither answer it again nor change the
// state the newer login has reached.
TEST_F(Network_UserConnection, ASupersededLoginAnswersItsCallerOnceAsCancelled)
{
    // Superseded while registering (a first run), and while logging in.
    for (const char* path : { "user/register", "user/login" }) {
        SCOPED_TRACE(path);
        // For this pass a completed login comes first, so that both competing logins start with
        // user/login instead of a registration.
        if (std::string_view(path) == "user/login") {
            ASSERT_EQ(login().finishedCalls, 1);
        }
        // The count of 1 delays only the first matching request; the second login is served at
        // once and can overtake it.
        addRule(std::string(R"({"match": {"path": ")") + path + R"(", "count": 1}, "action": {"delay": 0.3}})");
        Outcome first;
        Outcome second;
        auto start = [](Outcome& outcome) {
            QVUserConnection::instance()->loginWithFinishedBlock_failedBlock(
                outcome.finishedBlock(), outcome.failedBlock());
        };
        start(first);
        // The predicate is never true, so this simply runs the loop for 0.1 s. The reply is held
        // back for 0.3 s, so the first login is still pending when the second starts.
        runUntil([] { return false; }, 0.1); // the first request is on its way
        start(second);
        EXPECT_EQ(first.failedCalls, 0) << "never from inside the new login call";
        ASSERT_TRUE(runUntil([&] { return first.done() && second.done(); }));
        // Together with the 0.1 s above this makes at least 0.7 s, well past the 0.3 s delay, so a
        // second answer to the first caller would have shown up by now.
        runUntil([] { return false; }, 0.6); // the first one's late reply arrives
        EXPECT_EQ(first.finishedCalls + first.failedCalls, 1);
        EXPECT_EQ(first.error.domain, LUserConnectionRequestCancelledErrorDomain);
        EXPECT_EQ(second.finishedCalls, 1);
        EXPECT_EQ(second.failedCalls, 0);
        EXPECT_EQ(QVUserConnection::instance()->state(), LUserConnection::kStateLoggedIn);
    }
}

// Resetting the shared slots has to give new connection, request and message objects on next use,
// while the resource cache stays the same object.
TEST_F(Network_UserConnection, TheDataResetLeavesFreshSharedObjectsAndOneRegisteredConnection)
{
    ASSERT_EQ(login().finishedCalls, 1);
    // These references keep the old objects alive across the reset. Otherwise a new object could
    // be given a freed one's address, and the pointer comparisons below would mean nothing.
    Ref<QVUserConnection> connection = QVUserConnection::instance();
    Ref<QVNetworkRequests> requests = QVNetworkRequests::instance();
    Ref<LMessageCenter> inbox = LMessageCenter::defaultCenter();
    Ref<LResourceCache> resources = LResourceCache::sharedCache();

    platform::SharedSlots::resetAll();
    // Done again right after the reset and before a new connection is made, so that the fresh
    // objects find the test's services in place.
    m_services->registerSeams();

    // The old connection is no longer the registered one, and the next is made and
    // registered without tripping over it.
    EXPECT_FALSE(LUserConnection::existingInstance());
    // Creating the connection also registers it, so the check that none exists has to come before
    // this line.
    Ref<QVUserConnection> fresh = QVUserConnection::instance();
    EXPECT_NE(fresh.get(), connection.get());
    // The base class must hand out the very object the derived class made; the cast gives both
    // pointers the same type for the comparison.
    EXPECT_EQ(LUserConnection::instance().get(), static_cast<LUserConnection*>(fresh.get()));
    EXPECT_NE(QVNetworkRequests::instance().get(), requests.get());
    EXPECT_NE(LMessageCenter::defaultCenter().get(), inbox.get());
    EXPECT_EQ(LResourceCache::sharedCache().get(), resources.get())
        << "the resource cache, with the bundle's manifest, belongs to the process";
}
