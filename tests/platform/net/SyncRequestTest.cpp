/*
 * Exercises blocking POSTs against three kinds of peer: a game server process that answers by
 * rules, a raw socket that never replies, and a port that has just been closed. Server tests post
 * their rule first, send one request, then read the reply or the server's own record of what
 * arrived. A result turns false only when no usable response came back, and the error code then
 * tells the cause; those expected here share their numbers with libcurl's result codes. The last
 * tests follow the time-out values from environment variables and the settings file into the
 * options, where kept values make the order of change, announcement and read matter.
 */
#include "platform/net/SyncRequest.h"

#include "platform/foundation/Settings.h"
#include "platform/net/HttpTransferSettings.h"

#include "../../base/core/LoopbackHttpClient.h"
#include "GameServerProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using platform::SyncRequest;

namespace {

// Goes through the loopback client and not through SyncRequest, so what the server saw is read
// independently of the code under test.
platform::Value controlGet(const GameServerProcess& server, const std::string& path)
{
    return loopback_http::control(server.port(), path);
}

// A fatal assertion returns only from the function it stands in, and that function must return
// void. When a rule is not accepted the failure is recorded here, but the calling test carries on.
void controlPost(const GameServerProcess& server, const std::string& path, const std::string& body)
{
    ASSERT_TRUE(loopback_http::control(server.port(), path, body).isDictionary()) << path;
}

// A loopback port that takes connections (the kernel completes them) and never answers.
class SilentListener {
public:
    // Leaves m_port at 0 when a step fails, which is what a caller has to check before building a
    // URL from it.
    SilentListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The braces zero the port field as well, and binding to port 0 makes the kernel pick a
        // free one; getsockname then tells which it was.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The chain stops at the first step that fails. Since accept() is never called, up to the
        // backlog connections are completed by the kernel and then hear nothing, so a client gets
        // past its connect limit and runs into its stall limit.
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_fd, 8) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A loopback port with nobody listening.
int closedPort()
{
    // The port number is copied out before the destructor closes the socket, so a connection made
    // to it afterwards is refused at once instead of being left to wait.
    SilentListener listener;
    return listener.port(); // closed again when the listener goes away
}

// The steady clock is used because a change of the wall clock must not stretch or shrink the
// measured time.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Short limits keep the failure tests quick. The total of 5 seconds is larger than connect and
// stall together (1 + 1), so the narrower limit is the one that runs out first.
SyncRequest::Options quickOptions()
{
    SyncRequest::Options options;
    options.connectTimeoutSeconds = 1;
    options.stallTimeoutSeconds = 1;
    options.totalTimeoutSeconds = 5;
    return options;
}

// googletest builds a new fixture object for every test, so each has its own server with no
// earlier rules or requests. That is why the tests can expect exact counts of 1. A fatal failure
// in SetUp keeps the test body from running.
class PlatformNet_SyncRequestServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()) << m_server.error(); }
    GameServerProcess m_server;
};

} // namespace

TEST_F(PlatformNet_SyncRequestServer, PostsThePlainTextBodyWithOnlyTheGivenHeaders)
{
    // The blank line, the runs of spaces and the final newline are there to show that the body
    // arrives unchanged, byte for byte.
    const std::string body = "Exception Type:  SIGSEGV\n\nUser ID:         42\n";
    auto reply = SyncRequest::post(
        m_server.baseURL() + "util/report", body, { { "Content-Type", "text/plain" } }, quickOptions());
    ASSERT_TRUE(reply) << reply.error().description();
    EXPECT_EQ(reply->statusCode, 200);

    platform::Value reports = controlGet(m_server, "reports")["reports"];
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0]["body"].stringValue(), body);

    // Two control calls and one post have been made by the time this list is back, yet one entry
    // is expected: control calls do not count as requests.
    platform::Value requests = controlGet(m_server, "requests")["requests"];
    ASSERT_EQ(requests.size(), 1u) << requests.description();
    const platform::Value& headers = requests[0]["headers"];
    EXPECT_EQ(requests[0]["method"].stringValue(), "POST");
    // Stays false when the header is missing, so the check after the loop covers both an absent
    // and a wrong content type.
    bool plainText = false;
    for (const auto& entry : headers.dictionaryEntries()) {
        // Header names are case-insensitive, so a lower-cased copy is compared. The cast to
        // unsigned char is needed because tolower is undefined for negative char values.
        std::string name(entry.key);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // With a start position of 0, rfind tests for a prefix only: a name beginning with
        // "x-lorvex" gives 0 and fails, while "accept" gives npos and passes.
        EXPECT_NE(name.rfind("x-lorvex", 0), 0u) << entry.key;
        // An Expect header would ask the server for a go-ahead before the body is sent, which
        // costs a needless wait on a small post.
        EXPECT_NE(name, "expect");
        if (name == "content-type")
            plainText = entry.value.stringValue() == "text/plain";
    }
    EXPECT_TRUE(plainText) << headers.description();
}

TEST_F(PlatformNet_SyncRequestServer, AnErrorStatusIsAResponseNotAFailure)
{
    controlPost(m_server, "rules", R"({"match": {"path": "util/report"}, "action": {"status": 503}})");
    // An empty body (a view without storage) is sent as empty, not read from elsewhere.
    auto reply = SyncRequest::post(m_server.baseURL() + "util/report", std::string_view(), {}, quickOptions());
    // The result is true even for a 503, so callers have to look at statusCode themselves to learn
    // whether the server took the request.
    ASSERT_TRUE(reply) << reply.error().description();
    EXPECT_EQ(reply->statusCode, 503);
    platform::Value requests = controlGet(m_server, "requests")["requests"];
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["body"].stringValue(), "");
}

TEST_F(PlatformNet_SyncRequestServer, StalledServerEndsAtTheStallTimeOut)
{
    // The server's stall of 120 seconds is far above both the 1 second stall limit and the 60
    // second bound below, so ending under 60 shows that the client gave up by itself.
    controlPost(m_server, "rules",
        R"({"match": {"path": "util/report"}, "action": {"stall": {"seconds": 120, "when": "before-headers"}}})");
    auto start = std::chrono::steady_clock::now();
    auto reply = SyncRequest::post(m_server.baseURL() + "util/report", "x", {}, quickOptions());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().domain, platform::SyncRequestErrorDomain);
    EXPECT_EQ(reply.error().code, 28); // timed out
    EXPECT_LT(secondsSince(start), 60.0); // loosely: it ended long before the stall did
}

TEST_F(PlatformNet_SyncRequestServer, RedirectToAnotherSchemeIsNotFollowed)
{
    controlPost(m_server, "rules",
        R"({"match": {"path": "util/report"}, "action": {"status": 302, "headers": {"Location": "file:///etc/passwd"}}})");
    auto reply = SyncRequest::post(m_server.baseURL() + "util/report", "x", {}, quickOptions());
    // The redirect must end as an error: neither the local file nor the bare 302 is handed back as
    // a reply. The code is the same as for a forbidden scheme given directly.
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, 1); // unsupported protocol
}

TEST_F(PlatformNet_SyncRequestServer, ReplyAboveTheLimitIsRefused)
{
    controlPost(m_server, "rules",
        R"({"match": {"path": "util/report"}, "action": {"body": "0123456789012345678901234567890123456789"}})");
    SyncRequest::Options options = quickOptions();
    // The body set above has 40 bytes, so a limit of 16 is passed while the reply is still being
    // read.
    options.maxReplyBytes = 16;
    auto reply = SyncRequest::post(m_server.baseURL() + "util/report", "x", {}, options);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, 23); // write error: we stopped reading
}

TEST(PlatformNet_SyncRequest, SilentPeerEndsAtTheStallTimeOut)
{
    SilentListener listener;
    // Port 0 would mean that the listener was not set up, and the request would then fail for a
    // reason this test is not about.
    ASSERT_GT(listener.port(), 0);
    auto start = std::chrono::steady_clock::now();
    auto reply = SyncRequest::post(
        "http://127.0.0.1:" + std::to_string(listener.port()) + "/util/report", "x", {}, quickOptions());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, 28);
    EXPECT_LT(secondsSince(start), 60.0);
}

TEST(PlatformNet_SyncRequest, NobodyListeningFailsAsACouldNotConnect)
{
    int port = closedPort();
    auto reply
        = SyncRequest::post("http://127.0.0.1:" + std::to_string(port) + "/util/report", "x", {}, quickOptions());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error().code, 7);
    // The description has to name the address that was tried, so that a logged failure can be
    // traced to its request.
    EXPECT_NE(reply.error().localizedDescription().find("util/report"), std::string::npos);
}

TEST(PlatformNet_SyncRequest, OnlyHttpAndHttpsAreFetched)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    // Schemes are compared without regard to case. An address with a port but no scheme is refused
    // and not taken as http, and so is an empty one.
    const Case cases[] = {
        { "http://127.0.0.1:1/", true },
        { "HTTPS://example.invalid/", true },
        { "file:///etc/passwd", false },
        { "ftp://127.0.0.1/", false },
        { "gopher://127.0.0.1/", false },
        { "127.0.0.1:8080/util/report", false },
        { "", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncRequest::hasAllowedScheme(c.url), c.allowed) << c.url;
        // Only refused addresses are posted to, since they fail without a peer; no test server
        // stands behind the allowed ones.
        if (!c.allowed) {
            auto reply = SyncRequest::post(c.url, "x", {}, quickOptions());
            ASSERT_FALSE(reply) << c.url;
            EXPECT_EQ(reply.error().code, 1) << c.url;
        }
    }
}

TEST(PlatformNet_SyncRequest, TimeOutsComeFromTheSettings)
{
    struct Case {
        const char* connect;
        const char* stall;
        double expectedConnect;
        double expectedStall;
    };
    // Unset, zero, negative and non-numeric values all fall back to 10 and 30. The whole text must
    // be a number: "7s" gives 30, not 7, while "2.5" shows that fractions are kept.
    const Case cases[] = {
        { nullptr, nullptr, 10, 30 },
        { "2.5", "4", 2.5, 4 },
        { "0", "-3", 10, 30 },
        { "soon", "7s", 10, 30 },
    };
    testsupport::ScopedEnvironment environment;
    for (const Case& c : cases) {
        // A null entry removes the variable, so neither the row before nor the shell running the
        // tests can lend this row a value.
        c.connect ? environment.set("QUILLVALE_CONNECT_TIMEOUT", std::string(c.connect))
                  : environment.unset("QUILLVALE_CONNECT_TIMEOUT");
        c.stall ? environment.set("QUILLVALE_STALL_TIMEOUT", std::string(c.stall))
                : environment.unset("QUILLVALE_STALL_TIMEOUT");
        SyncRequest::Options options = SyncRequest::defaultOptions();
        EXPECT_EQ(options.connectTimeoutSeconds, c.expectedConnect) << (c.connect ? c.connect : "unset");
        EXPECT_EQ(options.stallTimeoutSeconds, c.expectedStall) << (c.stall ? c.stall : "unset");
    }
}

TEST(PlatformNet_SyncRequest, SettingsFileValuesReachTransfersAndAChangeIsSeenWithinTheRecheck)
{
    using platform::HttpTransferSettings;
    testsupport::TemporaryFolder folder("transfer-settings");
    const std::string root = folder.string();
    testsupport::ScopedPathsSetting home("QUILLVALE_HOME", &root);
    testsupport::ScopedEnvironment environment;
    // The stream is a temporary, so it is flushed and closed when the statement ends, before
    // anything reads the file. Opening it also empties the file, so each write replaces the whole
    // text.
    auto writeFile = [](const std::string& text) { std::ofstream(platform::Settings::settingsFilePath()) << text; };
    writeFile("QUILLVALE_CONNECT_TIMEOUT = 4\nQUILLVALE_STALL_TIMEOUT = 6\n");

    // The environment is seen at once, over the file, and its going too.
    environment.set("QUILLVALE_CONNECT_TIMEOUT", std::string("2"));
    environment.unset("QUILLVALE_STALL_TIMEOUT");
    EXPECT_EQ(SyncRequest::defaultOptions().connectTimeoutSeconds, 2);
    environment.unset("QUILLVALE_CONNECT_TIMEOUT");
    EXPECT_EQ(SyncRequest::defaultOptions().connectTimeoutSeconds, 4);
    EXPECT_EQ(SyncRequest::defaultOptions().stallTimeoutSeconds, 6);

    // A changed file is seen once the kept values are older than the recheck.
    writeFile("QUILLVALE_CONNECT_TIMEOUT = 5\n");
    // The extra 0.1 second puts the next read clearly past the recheck, not right on its edge.
    std::this_thread::sleep_for(std::chrono::duration<double>(HttpTransferSettings::kFileRecheckSeconds + 0.1));
    EXPECT_EQ(HttpTransferSettings::current().connectTimeout, 5);
    // The second write has no stall line, so the value must go back to the default and not stay at
    // the 6 read before.
    EXPECT_EQ(HttpTransferSettings::current().stallTimeout, HttpTransferSettings::kDefaultStallTimeout);
}

TEST(PlatformNet_SyncRequest, TransferSettingsAreKeptUntilTheEnvironmentIsSaidToChange)
{
    using platform::HttpTransferSettings;
    testsupport::ScopedEnvironment environment;
    environment.set("QUILLVALE_CONNECT_TIMEOUT", std::string("3"));
    std::shared_ptr<const HttpTransferSettings::Values> first = HttpTransferSettings::shared();
    EXPECT_EQ(first->connectTimeout, 3);
    const auto readAt = std::chrono::steady_clock::now();

    // Changed behind the settings' back: the kept values stand until the recheck...
    ::setenv("QUILLVALE_CONNECT_TIMEOUT", "8", 1);
    std::shared_ptr<const HttpTransferSettings::Values> kept = HttpTransferSettings::shared();
    // On a slow machine the recheck may already be due, and reading 8 would then be right, so
    // these checks run only while the kept values must still stand.
    if (std::chrono::steady_clock::now() - readAt
        < std::chrono::duration<double>(HttpTransferSettings::kFileRecheckSeconds)) {
        EXPECT_EQ(kept, first);
        EXPECT_EQ(kept->connectTimeout, 3);
    }
    // ...or until the change is announced, which is seen by the next transfer.
    platform::Settings::environmentChanged();
    std::shared_ptr<const HttpTransferSettings::Values> changed = HttpTransferSettings::shared();
    EXPECT_EQ(changed->connectTimeout, 8);
    // `first` still owns the old object, so its address cannot have been reused, and unequal
    // pointers prove that a new object was made.
    EXPECT_NE(changed, first);
    // Read again with nothing changed, the same object: handles set up for it still fit.
    platform::Settings::environmentChanged();
    EXPECT_EQ(HttpTransferSettings::shared(), changed);
}
