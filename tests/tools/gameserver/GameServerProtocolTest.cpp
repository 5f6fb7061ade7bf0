// The request pipeline of the local game server, over real HTTP.

#include "GameServerFixture.h"

#include "base/core/LZip.h"
#include "platform/foundation/Clock.h"

#include <cmath>

using namespace gameserver_test;

namespace {

// Drives a running local server over HTTP and checks the status, headers, signature and body of
// what comes back. Most tests take one path: signedHeaders() signs a body, post() or a client
// sends it, and signatureFor() works out the expected reply signature from the body received.
// Flags and the clock offset are server state, so a test sets them through control() before
// sending the request they should affect. Stored reports and recorded requests are read back
// through control() afterwards, when there is something to count.
class GameServer_Protocol : public GameServerFixture { };

// Bytes that do not inflate come back as a marker text instead of stopping the test, so the
// caller's own comparison fails and shows it.
std::string inflated(const std::string& bytes)
{
    platform::Expected<std::vector<uint8_t>> out = NSData::inflate(platform::bytesOf(bytes));
    return out ? std::string(out->begin(), out->end()) : std::string("<not gzip>");
}

} // namespace

// The expected signature is worked out from the body as received, so a body altered on its way
// would fail here as well as a wrong key, session or message id.
TEST_F(GameServer_Protocol, CheckTimeReplyIsSignedOverItsBodyWithTheRequestsSessionAndId)
{
    // With a session key and without one (a request before any login).
    for (std::string session : { std::string(kSessionKey), std::string() }) {
        SCOPED_TRACE("session '" + session + "'");
        httplib::Result result = post("/util/checkTime.signed", "{}", signedHeaders("{}", session));
        ASSERT_TRUE(result);
        EXPECT_EQ(headerOf(*result, "X-Lorvex-Messageid"), lastMessageId());
        EXPECT_EQ(headerOf(*result, "X-Lorvex-Signature"),
            signatureFor(kDevelopmentKey, session, lastMessageId(), result->body));
        platform::Value reply = parse(result->body);
        // A request without a session takes this branch after the signature checks above, so its
        // 401 reply has already been held to the same signing rule as a good one.
        if (session.empty()) {
            // The fault of a request without a session is signed all the same.
            EXPECT_EQ(result->status, 401) << result->body;
            EXPECT_EQ(reply["errorCode"].stringValue(), "NO_SESSION");
            continue;
        }
        EXPECT_EQ(result->status, 200) << result->body;
        ASSERT_TRUE(reply["serverTime"].isInteger()) << result->body;
        // The test's clock is read after the reply and serverTime is a whole number, so the two
        // never agree exactly. The minute of slack covers rounding and a slow machine, yet still
        // catches a wrong unit.
        double now = platform::Clock::shared().wallTime();
        EXPECT_LT(std::fabs(double(reply["serverTime"].longLongValue()) - now), 60.0);
    }
}

// Each signed case starts from well-formed headers and spoils one thing, so a refusal can be put
// down to that one change. All of them must give the same 400 and error code, whichever check
// refuses them.
TEST_F(GameServer_Protocol, ForgedOrMalformedSignedRequestsAreValidationErrors)
{
    const std::string body = "{}";
    struct Case {
        const char* name;
        std::string path;
        httplib::Headers headers;
        // Kept apart from the headers, which were signed beforehand, so that a case can send other
        // bytes than the signed ones. "{ }" is the same JSON object as "{}" but has one more byte,
        // and must be refused: the signature covers the bytes, not the parsed value.
        std::string sentBody;
    };
    // The signature itself stays in these headers; only the line saying how the request is signed
    // is gone. The set below is the reverse: it names the method but carries no signature.
    httplib::Headers noMethod = signedHeaders(body);
    noMethod.erase("X-Lorvex-SigMethod");
    httplib::Headers noSignature = signedHeaders(body);
    noSignature.erase("X-Lorvex-Signature");
    const Case cases[] = {
        { "another key", "/util/checkTime.signed", signedHeaders(body, kSessionKey, kMessageId, "another-secret-key!!"),
            body },
        { "body changed after signing", "/util/checkTime.signed", signedHeaders(body), "{ }" },
        { "session changed after signing", "/util/checkTime.signed",
            [&] {
                // The signature is made for the real session key before the header is swapped, so
                // it no longer fits the session the request names. httplib::Headers is a multimap:
                // without the erase, emplace would add a second session header instead of
                // replacing the first.
                httplib::Headers headers = signedHeaders(body);
                headers.erase("X-Lorvex-Session");
                headers.emplace("X-Lorvex-Session", "someone-else");
                return headers;
            }(),
            body },
        { "no signature", "/util/checkTime.signed", noSignature, body },
        { "signature not in headers", "/util/checkTime.signed", noMethod, body },
        { "message id not a number", "/util/checkTime.signed", signedHeaders(body, kSessionKey, "12ab"), body },
        { "message id above 32 bits", "/util/checkTime.signed", signedHeaders(body, kSessionKey, "4294967296"), body },
        { "signed path sent unsigned", "/util/checkTime", gameHeaders(), body },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The table's message id 4294967296 is 2 to the power 32, one more than the largest
        // unsigned 32-bit value, 4294967295. An id cut down to 32 bits would turn into 0 and might
        // pass, so the range has to be checked before narrowing.
        httplib::Result result = post(test.path, test.sentBody, test.headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        EXPECT_EQ(parse(result->body)["errorCode"].stringValue(), "VALIDATION_ERROR") << result->body;
    }
}

TEST_F(GameServer_Protocol, FaultRepliesToSignedRequestsAreSignedToo)
{
    // The wrong application value makes the server refuse the request. The reply must still echo
    // the message id and carry a valid signature, so a client can check a refusal in the same way
    // as a success.
    httplib::Headers headers = signedHeaders("{}");
    headers.erase("X-Lorvex-App");
    headers.emplace("X-Lorvex-App", "XYZ");
    httplib::Result result = post("/util/checkTime.signed", "{}", headers);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(headerOf(*result, "X-Lorvex-Messageid"), lastMessageId());
    EXPECT_EQ(headerOf(*result, "X-Lorvex-Signature"),
        signatureFor(kDevelopmentKey, kSessionKey, lastMessageId(), result->body));
}

TEST_F(GameServer_Protocol, ApplicationHeaderMustBeQVLWhateverTheCaseOfItsName)
{
    // httplib compares header names without regard to case, so the erase takes out the usual
    // spelling and only the lower-case name is sent.
    httplib::Headers lowerCase = signedHeaders("{}");
    lowerCase.erase("X-Lorvex-App");
    lowerCase.emplace("x-lorvex-app", "QVL");
    httplib::Result accepted = post("/util/checkTime.signed", "{}", lowerCase);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 200) << accepted->body;

    // Only the name is free in its case: the value "qvl" is refused just like "XYZ".
    for (const char* app : { "", "qvl", "XYZ" }) {
        httplib::Headers headers = signedHeaders("{}");
        headers.erase("X-Lorvex-App");
        // The empty entry stands for a request with no application header at all, not for a header
        // with an empty value.
        if (*app)
            headers.emplace("X-Lorvex-App", app);
        httplib::Result refused = post("/util/checkTime.signed", "{}", headers);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << app;
        EXPECT_EQ(parse(refused->body)["errorCode"].stringValue(), "VALIDATION_ERROR") << app;
    }
}

// Pins the shape of a fault as well as its status: JSON content type, the error code, and message,
// details and url present as strings, so a client can read them without testing for each key.
TEST_F(GameServer_Protocol, UnknownPathsWrongMethodsAndNonObjectBodiesGetFaultBodies)
{
    auto connection = client();
    struct Case {
        const char* name;
        httplib::Result result;
        int status;
        const char* errorCode;
    };
    // The requests are sent while this table is being filled, in the order written and on one
    // client, so every earlier fault must leave the server able to answer the next request. The
    // array is not const and is walked by reference because an httplib::Result can be moved but
    // not copied.
    Case cases[] = {
        { "unknown path", connection->Post("/user/nothing", gameHeaders(), "{}", "application/json"), 404,
            "UNKNOWN_ERROR" },
        { "unknown signed path", connection->Post("/nothing.signed", signedHeaders("{}"), "{}", "application/json"),
            404, "UNKNOWN_ERROR" },
        { "GET of a game path", connection->Get("/util/checkTime.signed", signedHeaders("{}")), 405,
            "VALIDATION_ERROR" },
        { "array body", connection->Post("/test/echo", gameHeaders(), "[1]", "application/json"), 400,
            "VALIDATION_ERROR" },
        { "broken JSON", connection->Post("/test/echo", gameHeaders(), "{\"a\":", "application/json"), 400,
            "VALIDATION_ERROR" },
    };
    for (Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A failed transfer gives an empty Result, which has to be ruled out before it is
        // dereferenced below.
        ASSERT_TRUE(test.result);
        EXPECT_EQ(test.result->status, test.status);
        EXPECT_EQ(headerOf(*test.result, "Content-Type"), "application/json");
        platform::Value fault = parse(test.result->body);
        EXPECT_EQ(fault["errorCode"].stringValue(), test.errorCode);
        for (const char* key : { "message", "details", "url" })
            EXPECT_TRUE(fault[key].isString()) << key;
    }
}

TEST_F(GameServer_Protocol, LargeRepliesAreGzippedOnlyWhenAccepted)
{
    // 3011 bytes in all: 9 before the text, 3000 of text and 2 after. The small case has 12. The
    // tests fix only these two ends, not the size at which compression begins.
    std::string big = "{\"text\":\"" + std::string(3000, 'q') + "\"}";
    struct Case {
        const char* name;
        std::string body;
        bool acceptGzip;
        bool expectGzip;
    };
    const Case cases[] = {
        { "large, gzip accepted", big, true, true },
        { "large, gzip not accepted", big, false, false },
        { "small, gzip accepted", "{\"text\":\"q\"}", true, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        httplib::Headers headers = signedHeaders(test.body);
        // Sent in both cases, so that the choice is stated to the server and not left to a default
        // of the client.
        headers.emplace("Accept-Encoding", test.acceptGzip ? "gzip" : "identity");
        httplib::Result result = post("/test/echo.signed", test.body, headers);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
        EXPECT_EQ(headerOf(*result, "Content-Encoding") == "gzip", test.expectGzip);
        // The length counts the bytes that travelled, so for a gzipped reply it is the compressed
        // size. This works because the client hands over the body still compressed; the test
        // inflates it itself on the next line.
        EXPECT_EQ(headerOf(*result, "Content-Length"), std::to_string(result->body.size()));
        std::string delivered = test.expectGzip ? inflated(result->body) : result->body;
        EXPECT_EQ(parse(delivered)["echo"], parse(test.body));
        // The reply signature covers the inflated body.
        EXPECT_EQ(headerOf(*result, "X-Lorvex-Signature"),
            signatureFor(kDevelopmentKey, kSessionKey, lastMessageId(), delivered));
    }
}

TEST_F(GameServer_Protocol, SequentialRequestsOnOneClientShareOneConnection)
{
    // The observer opens its own connection with the DELETE, before the starting count is read, so
    // that connection is not part of the difference. It must be kept apart from the game client,
    // whose connections are being counted.
    auto observer = client();
    ASSERT_TRUE(observer->Delete("/__control/stats"));
    auto before = parse(observer->Get("/__control/stats")->body)["connectionsAccepted"].longLongValue();

    auto game = client();
    for (int i = 0; i < 2; ++i) {
        httplib::Result result = game->Post("/util/checkTime.signed", signedHeaders("{}"), "{}", "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(headerOf(*result, "Keep-Alive"), "timeout=15, max=100");
        // Checked besides the value, since a second Keep-Alive header could go unnoticed when only
        // one value is read.
        EXPECT_EQ(result->get_header_value_count("Keep-Alive"), 1u);
    }
    platform::Value stats = parse(observer->Get("/__control/stats")->body);
    // A difference of 1 for two requests means the second reused the first one's connection, and
    // also that the observer did not have to reconnect for its last read.
    EXPECT_EQ(stats["connectionsAccepted"].longLongValue() - before, 1);
    EXPECT_EQ(stats["requestsPerPath"]["util/checkTime.signed"].longLongValue(), 2);
}

TEST_F(GameServer_Protocol, MaintenanceAndOldReleasesAreRefusedButReportsStillArrive)
{
    // Crash reports go unsigned and as plain text, and must get through while game calls are
    // answered with 503.
    control("POST", "flags", R"({"maintenance": true})");
    httplib::Result maintenance = post("/util/checkTime.signed", "{}", signedHeaders("{}"));
    ASSERT_TRUE(maintenance);
    EXPECT_EQ(maintenance->status, 503);
    EXPECT_EQ(parse(maintenance->body)["errorCode"].stringValue(), "SERVER_MAINTENANCE");
    httplib::Result report = client()->Post("/util/report", "crash log", "text/plain");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, 200);

    // Maintenance is switched off in the same call that sets the minimum release; left on, it
    // could answer with 503 and hide the 426. The address given here must come back in the fault's
    // url.
    control("POST", "flags", R"({"maintenance": false, "minReleaseCode": 41, "upgradeUrl": "https://example.org/up"})");
    httplib::Result upgrade = post("/util/checkTime.signed", "{}", signedHeaders("{}"));
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->status, 426);
    platform::Value fault = parse(upgrade->body);
    EXPECT_EQ(fault["errorCode"].stringValue(), "UPGRADE_REQUIRED");
    EXPECT_EQ(fault["url"].stringValue(), "https://example.org/up");
}

TEST_F(GameServer_Protocol, ClockOffsetMovesServerTime)
{
    platform::Value clock = control("POST", "clock", R"({"offsetSeconds": 86400})");
    EXPECT_EQ(clock["offsetSeconds"].longLongValue(), 86400);
    httplib::Result result = post("/util/checkTime.signed", "{}", signedHeaders("{}"));
    ASSERT_TRUE(result);
    // The offset is one day, far beyond the 60 seconds of slack, so an offset that was ignored or
    // applied twice cannot pass. The test's own clock is not moved; the offset is added by hand.
    double expected = platform::Clock::shared().wallTime() + 86400;
    EXPECT_LT(std::fabs(double(parse(result->body)["serverTime"].longLongValue()) - expected), 60.0);
}

TEST_F(GameServer_Protocol, ReportsAreStoredAndOversizedOnesRefused)
{
    // Reports are answered with 200 and an empty body, unlike the JSON replies of the game calls.
    httplib::Result stored
        = client()->Post("/util/report", "[LServerLog:org.example.quillvale - v29] [] line", "text/plain");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200);
    EXPECT_TRUE(stored->body.empty());

    // The server answers 413 and closes before reading the body, so the client may still be
    // writing when the connection goes; either way nothing is stored.
    httplib::Result oversized = client()->Post("/util/report", std::string((1 << 20) + 1, 'x'), "text/plain");
    if (oversized) {
        EXPECT_EQ(oversized->status, 413);
    }

    platform::Value reports = control("GET", "reports")["reports"];
    // Exactly one entry shows both that the first report was kept and that no part of the
    // oversized one was.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[size_t(0)]["body"].stringValue(), "[LServerLog:org.example.quillvale - v29] [] line");
    // The client's port differs from run to run, so only the address before it is compared.
    EXPECT_TRUE(reports[size_t(0)]["peer"].stringValue().starts_with("127.0.0.1:"));
}

TEST_F(GameServer_Protocol, RequestRecordShowsWhatArrivedAndWhatWentBack)
{
    std::string body = R"({"hello":"world"})";
    httplib::Result result = post("/test/echo.signed", body, signedHeaders(body));
    ASSERT_TRUE(result);
    // The record must agree with what this client sent and received, down to the signature, so
    // other tests can rely on it in place of watching the connection.
    platform::Value requests = control("GET", "requests")["requests"];
    ASSERT_EQ(requests.size(), 1u); // test control itself is not recorded
    const platform::Value& record = requests[size_t(0)];
    EXPECT_EQ(record["method"].stringValue(), "POST");
    EXPECT_EQ(record["path"].stringValue(), "/test/echo.signed");
    EXPECT_EQ(record["body"].stringValue(), body);
    EXPECT_EQ(record["headers"]["X-Lorvex-MessageId"].stringValue(), kMessageId);
    EXPECT_EQ(record["status"].intValue(), 200);
    EXPECT_EQ(record["replyBody"].stringValue(), result->body);
    EXPECT_EQ(record["replyHeaders"]["X-Lorvex-Signature"].stringValue(), headerOf(*result, "X-Lorvex-Signature"));

    // "since" leaves out the sequence number it names: asking from the last record gives an empty
    // list, so a caller can pass the last number it saw without getting that record twice.
    platform::Value later = control("GET", "requests?since=" + std::to_string(record["sequence"].longLongValue()));
    EXPECT_EQ(later["requests"].size(), 0u);
}
