// Request signing: the signature text, the ".signed" suffix, the four headers, and
// the checks of signed replies against the local server, which signs its replies
// and can damage them on request.

#include "NetworkServerFixture.h"

#include "base/core/LLogger.h"
#include "base/core/LTrace.h"
#include "platform/foundation/crypto/Digest.h"
#include "support/TraceCapture.h"

#include <mutex>

using namespace network_test;

namespace {

// The span owns no bytes, so the text behind it has to outlive its use. A temporary such as the
// result of toJSON lives until the end of the full expression, which covers passing it straight
// into the signature call.
std::span<const uint8_t> bytes(std::string_view text)
{
    return platform::bytesOf(text);
}

LNetworkSigningKey developmentKey()
{
    return LNetworkSettings::developmentSigningKey();
}

// seenHeaders returns a reference into the outcome's response, so the Outcome has to stay alive
// and unchanged while the headers are read.
class Network_Signing : public NetworkServerFixture {
protected:
    // The headers the server saw, as the echo path answers them.
    static const platform::Value& seenHeaders(const Outcome& outcome) { return outcome.response["headers"]; }
};

} // namespace

// The expected signatures are literals, so a change to the signed text or its encoding shows here.
// A check that recomputes the signature with the same function could not notice that by itself.
TEST(Network_SigningText, MatchesTheProtocolsTestVectors)
{
    // The rows separate the inputs: the second and third differ only in the body, the third and
    // fifth only in the message id. The first has no session key.
    const struct {
        const char* session;
        const char* messageId;
        const char* body;
        const char* signature;
    } vectors[] = {
        { "", "3735928559", "{}", "qvl1&F0zWt6W1C/YJs/oTxrxWd9pfw8o=" },
        { "S3ss10nK3y", "3735928559", R"({"key":["qv.savegame.42"]})", "qvl1&fYQQYicCdK9y8Iz+b4lxpo9QS9Q=" },
        { "S3ss10nK3y", "3735928559", R"({"serverTime":1700000000})", "qvl1&/bHUdlr/Szez0AfOv4H3ZGC5qWM=" },
        { "S3ss10nK3y", "3735928560", "{}", "qvl1&8Mg8UHfh682tw3YZ1x39HVnG2Fk=" },
        { "S3ss10nK3y", "3735928560", R"({"serverTime":1700000000})", "qvl1&tIUchDeZePEx9c1B/kUSb4sDCOI=" },
    };
    for (const auto& vector : vectors) {
        SCOPED_TRACE(vector.signature);
        // The type passed last comes back as the head of the result, before the "&": "qvl1" gives
        // "qvl1&...".
        EXPECT_EQ(LNetworkRequest::signature_secretKey_sessionKey_messageId_type(
                      bytes(vector.body), developmentKey(), vector.session, vector.messageId, "qvl1"),
            vector.signature);
    }
}

TEST(Network_SigningText, SuffixIsAddedOnceAndRemovedAgain)
{
    const struct {
        const char* url;
        const char* signedURL;
    } cases[] = {
        { "http://127.0.0.1:8080/place/search", "http://127.0.0.1:8080/place/search.signed" },
        { "http://h/a/b?x=1#f", "http://h/a/b.signed?x=1#f" },
        { "util/checkTime", "util/checkTime.signed" },
        { "util/x?next=http://h/y", "util/x.signed?next=http://h/y" },
        { "http://h/a#f?x=1", "http://h/a.signed#f?x=1" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.url);
        Ref<LNetworkJSONRequest> request = makeRef<LNetworkJSONRequest>();
        request->http().setUrl(entry.url);
        EXPECT_FALSE(request->signingEnabled());
        // Setting the flag twice must leave a single suffix; a second ".signed" would name another
        // path.
        request->setSigningEnabled(true);
        request->setSigningEnabled(true);
        EXPECT_TRUE(request->signingEnabled());
        EXPECT_EQ(request->http().url(), entry.signedURL);
        // The second call must find nothing left to remove, and the URL has to come back exactly,
        // query and fragment included.
        request->setSigningEnabled(false);
        request->setSigningEnabled(false);
        EXPECT_EQ(request->http().url(), entry.url);
    }
}

TEST(Network_SigningText, SigningAddsFourHeadersOverTheBodyAsSent)
{
    Ref<LNetworkJSONRequest> request = makeRef<LNetworkJSONRequest>();
    request->http().setUrl("http://127.0.0.1:8080/data/get");
    // Serialised, this object is {"key":["qv.savegame.42"]}, the body of the second test vector.
    // With that vector's session key and id, the signature header has to equal its literal.
    request->setRequestObject(platform::Value::dictionary({ { "key", platform::Value::array({ "qv.savegame.42" }) } }));
    // Signing is still off, and both calls treat that as a programming error: they throw instead
    // of returning an error.
    EXPECT_THROW(request->signWithSecretKey_sessionKey_messageId_type(developmentKey(), "S3ss10nK3y", "1", "qvl1"),
        platform::AssertionFailedException);
    EXPECT_THROW(request->verifySignature_sessionKey_type_error(developmentKey(), "", "qvl1"),
        platform::AssertionFailedException);

    request->setSigningEnabled(true);
    request->signWithSecretKey_sessionKey_messageId_type(developmentKey(), "S3ss10nK3y", "3735928559", "qvl1");
    const platform::Value& headers = request->http().headers();
    EXPECT_EQ(headers["X-Lorvex-SigMethod"].stringValue(), "header");
    EXPECT_EQ(headers["X-Lorvex-SigResponseMethod"].stringValue(), "header");
    EXPECT_EQ(headers["X-Lorvex-MessageId"].stringValue(), "3735928559");
    EXPECT_EQ(headers["X-Lorvex-Signature"].stringValue(), "qvl1&fYQQYicCdK9y8Iz+b4lxpo9QS9Q=");
}

// The two signed requests run one after the other and take consecutive message ids: 3735928559
// goes to the time, 3735928560 to the echo.
TEST_F(Network_Signing, SignedRoundTripsOfCheckTimeAndEcho)
{
    // The time is the server's answer to a session; the echo acts for nobody.
    control("POST", "sessions", R"({"key": "S3ss10nK3y", "userId": 42})");
    m_api->sessionKey = "S3ss10nK3y";
    Outcome time;
    send("util/checkTime", platform::Value::dictionary(), true, time);
    // This wait comes before the key is cleared because both requests share the one delegate: the
    // time request has to be over before the session goes.
    ASSERT_TRUE(runUntil([&] { return time.done(); }));
    m_api->sessionKey.clear();
    Outcome echo;
    platform::Value body = platform::Value::dictionary({ { "key", platform::Value::array({ "qv.savegame.42" }) } });
    send("test/echo", body, true, echo);
    ASSERT_TRUE(runUntil([&] { return echo.done(); }));

    ASSERT_EQ(time.finishedCalls, 1) << time.error.description();
    EXPECT_TRUE(time.response["serverTime"].isInteger());
    ASSERT_EQ(echo.finishedCalls, 1) << echo.error.description();
    EXPECT_EQ(echo.response["echo"], body);
    EXPECT_TRUE(echo.response["signed"].boolValue());
    EXPECT_TRUE(m_api->failures.empty());

    // Before any login: no session header, and the signature covers id and body alone.
    const platform::Value& headers = seenHeaders(echo);
    EXPECT_FALSE(headers.contains("X-Lorvex-Session"));
    EXPECT_EQ(headers["X-Lorvex-SigMethod"].stringValue(), "header");
    EXPECT_EQ(headers["X-Lorvex-SigResponseMethod"].stringValue(), "header");
    EXPECT_EQ(headers["X-Lorvex-MessageId"].stringValue(), "3735928560");
    // The signature is recomputed from the JSON of the same object, so it matches only if the
    // bytes that were signed are exactly that JSON.
    EXPECT_EQ(headers["X-Lorvex-Signature"].stringValue(),
        LNetworkRequest::signature_secretKey_sessionKey_messageId_type(
            bytes(platform::toJSON(body)), developmentKey(), "", "3735928560", "qvl1"));
}

TEST_F(Network_Signing, SessionKeyTravelsInItsHeaderAndIsSignedBothWays)
{
    m_api->sessionKey = "S3ss10nK3y";
    Outcome echo;
    send("test/echo", platform::Value::dictionary({ { "n", 7 } }), true, echo);
    ASSERT_TRUE(runUntil([&] { return echo.done(); }));

    ASSERT_EQ(echo.finishedCalls, 1) << echo.error.description();
    const platform::Value& headers = seenHeaders(echo);
    EXPECT_EQ(headers["X-Lorvex-Session"].stringValue(), "S3ss10nK3y");
    // The body is spelled out as text, which also fixes the compact form that is signed: {"n":7},
    // without spaces.
    EXPECT_EQ(headers["X-Lorvex-Signature"].stringValue(),
        LNetworkRequest::signature_secretKey_sessionKey_messageId_type(
            bytes(R"({"n":7})"), developmentKey(), "S3ss10nK3y", "3735928559", "qvl1"));
}

TEST_F(Network_Signing, DamagedRepliesFailWithTheMessageIdOrTheSignatureError)
{
    // The message id is judged before the signature, so the rule "none" ends in the message id
    // error and not in the signature error.
    const struct {
        const char* rule;
        int code;
    } cases[] = {
        { "omit-echo", LNetworkRequestSigningErrorMessageId },
        { "wrong-echo", LNetworkRequestSigningErrorMessageId },
        { "none", LNetworkRequestSigningErrorMessageId },
        { "flip-byte", LNetworkRequestSigningErrorSignature },
        { "tamper-body", LNetworkRequestSigningErrorSignature },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.rule);
        addRule(std::string(R"({"match": {"path": "test/echo"}, "action": {"signature": ")") + entry.rule + "\"}}");
        // The delegate lives through all rows. Without the clearing, failures[0] would be an
        // earlier row's entry and the count would grow.
        m_api->failures.clear();
        Outcome outcome;
        send("test/echo", platform::Value::dictionary({ { "n", 1 } }), true, outcome);
        ASSERT_TRUE(runUntil([&] { return outcome.done(); }));

        EXPECT_EQ(outcome.finishedCalls, 0);
        EXPECT_EQ(outcome.failedCalls, 1);
        EXPECT_EQ(outcome.error.domain, LNetworkRequestSigningErrorDomain);
        EXPECT_EQ(outcome.error.code, entry.code);
        EXPECT_TRUE(outcome.error.userInfo.isNull());
        // The body is there, so the request API decodes it: it names no fault, code 0.
        ASSERT_EQ(m_api->failures.size(), 1u);
        EXPECT_EQ(m_api->failures[0].error.code, entry.code);
        EXPECT_EQ(m_api->failures[0].faultCode, 0);
    }
}

TEST_F(Network_Signing, MissingEchoFailsWithCodeOneEvenWhenTheSignatureWouldMatch)
{
    // omit-echo leaves a correct signature in place: the id check comes first.
    addRule(R"({"match": {"path": "util/checkTime"}, "action": {"signature": "omit-echo"}})");
    Outcome outcome;
    // The request is kept so that the raw body and headers of the reply can be read after the
    // failure.
    Ref<LNetworkJSONRequest> request = send("util/checkTime", platform::Value::dictionary(), true, outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));

    EXPECT_EQ(outcome.error.domain, LNetworkRequestSigningErrorDomain);
    EXPECT_EQ(outcome.error.code, LNetworkRequestSigningErrorMessageId);
    ASSERT_TRUE(request->data());
    std::string body(request->data()->begin(), request->data()->end());
    // Recomputed over the body as received, with the id of this request, the signature agrees with
    // the header. A wrong signature is thereby ruled out as the cause of the failure.
    EXPECT_EQ(request->http().responseHeaderValue("X-Lorvex-Signature"),
        LNetworkRequest::signature_secretKey_sessionKey_messageId_type(
            bytes(body), developmentKey(), "", "3735928559", "qvl1"));
}

TEST_F(Network_Signing, GzipEncodedReplyIsVerifiedOverItsInflatedBody)
{
    addRule(R"({"match": {"path": "test/echo"}, "action": {"gzip": "force"}})");
    Outcome outcome;
    Ref<LNetworkJSONRequest> request
        = send("test/echo", platform::Value::dictionary({ { "text", "gzip me" } }), true, outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));

    ASSERT_EQ(outcome.finishedCalls, 1) << outcome.error.description();
    EXPECT_EQ(outcome.response["echo"]["text"].stringValue(), "gzip me");
    // The header still says gzip after the body was inflated. Without this check the test would
    // also pass on a reply that was never compressed.
    EXPECT_EQ(request->http().responseHeaderValue("Content-Encoding"), "gzip");
}

TEST_F(Network_Signing, NoLogLineCarriesTheSessionKeySignaturesOrTheKey)
{
    // The capture starts before the first request, so lines written while sending are searched as
    // well.
    testsupport::TraceCapture capture;
    LLogger::sharedLogger().setDefaultLevel(LLogLevel::Debug);
    m_api->sessionKey = "S3ss10nK3y";
    // A damaged reply brings the logging of a failed signature check into the captured text.
    addRule(R"({"match": {"path": "test/echo"}, "action": {"signature": "flip-byte"}})");
    Outcome good;
    send("test/echo", platform::Value::dictionary({ { "n", 1 } }), true, good);
    Outcome bad;
    send("test/echo", platform::Value::dictionary({ { "n", 2 } }), true, bad);
    bool done = runUntil([&] { return good.done() && bad.done(); });
    // The logger is reset before the assertion, since a failed ASSERT leaves the test at once and
    // the debug level would stay on for later tests.
    LLogger::sharedLogger().reset();
    ASSERT_TRUE(done);
    std::string logText = capture.text();

    // An empty log would pass all the searches below. Finding the placeholder proves that a secret
    // was reached and replaced.
    EXPECT_NE(logText.find("<redacted>"), std::string::npos) << logText;
    EXPECT_EQ(logText.find("S3ss10nK3y"), std::string::npos) << logText;
    // A signature text starts with its type and "&", so this one search covers the signatures of
    // requests and replies alike.
    EXPECT_EQ(logText.find("qvl1&"), std::string::npos) << logText;
    EXPECT_EQ(logText.find("quillvale-dev-key-01"), std::string::npos) << logText;
    EXPECT_EQ(logText.find(platform::hexString(developmentKey())), std::string::npos) << logText;
}
