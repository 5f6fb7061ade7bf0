// Test rules of the local game server: faults, replaced replies, damaged
// signatures and damaged deliveries.

#include "GameServerFixture.h"

#include "base/core/LZip.h"

using namespace gameserver_test;

namespace {

// Installs rules that make the server misbehave on purpose and checks that each reply is spoiled
// in just the way asked. A test calls addRule() with a path to match and an action, then sends a
// request on that path. A rule without a count serves a single request and is then spent, which is
// why tests can add one rule after another without clearing. Flags set through control() are
// different: they stay in force for later replies.
class GameServer_Rules : public GameServerFixture {
protected:
    httplib::Result checkTime(httplib::Client& connection) const
    {
        return connection.Post("/util/checkTime.signed", signedHeaders("{}"), "{}", "application/json");
    }
    httplib::Result checkTime() const { return checkTime(*client()); }
};

// Gives nullopt both for bytes that are not valid gzip and for output larger than the limit; the
// caller tells the two apart by what it passed in.
std::optional<std::string> inflate(const std::string& bytes, size_t limit = LZipDefaultInflateLimit)
{
    platform::Expected<std::vector<uint8_t>> out = NSData::inflate(platform::bytesOf(bytes), limit);
    if (!out)
        return std::nullopt;
    return std::string(out->begin(), out->end());
}

} // namespace

TEST_F(GameServer_Rules, FaultRuleAnswersWithTheFaultOnceThenTheServerAnswersNormally)
{
    // The rule's path has neither the leading slash nor the ".signed" ending, yet it matches the
    // signed request that checkTime() sends.
    addRule(R"({"match": {"path": "util/checkTime"},
                "action": {"fault": {"errorCode": "NO_SESSION", "message": "gone", "details": "expired", "url": "u"}}})");
    httplib::Result faulted = checkTime();
    ASSERT_TRUE(faulted);
    EXPECT_EQ(faulted->status, 401);
    EXPECT_EQ(
        parse(faulted->body), parse(R"({"errorCode":"NO_SESSION","message":"gone","details":"expired","url":"u"})"));
    // A fault made by a rule is signed like a real one, so a client reaches its fault handling and
    // does not stop at the signature check.
    EXPECT_EQ(headerOf(*faulted, "X-Lorvex-Signature"),
        signatureFor(kDevelopmentKey, kSessionKey, lastMessageId(), faulted->body));

    httplib::Result normal = checkTime();
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->status, 200);
}

TEST_F(GameServer_Rules, EveryFaultNameGetsItsStatusUnlessTheRuleGivesOne)
{
    // A name the server does not know gets 500, the same as UNKNOWN_ERROR, and a status in the
    // rule wins over the table: NO_SESSION gives 401 alone, but 200 in the last case.
    const std::pair<std::string, int> cases[] = {
        { R"("errorCode": "UNKNOWN_ERROR")", 500 },
        { R"("errorCode": "VALIDATION_ERROR")", 400 },
        { R"("errorCode": "NO_SESSION")", 401 },
        { R"("errorCode": "END_SESSION")", 409 },
        { R"("errorCode": "SERVER_MAINTENANCE")", 503 },
        { R"("errorCode": "UPGRADE_REQUIRED")", 426 },
        { R"("errorCode": "UNKNOWN_USER")", 404 },
        { R"("errorCode": "SOMETHING_ELSE")", 500 },
        { R"("errorCode": "NO_SESSION", "status": 200)", 200 },
    };
    for (const auto& [fault, status] : cases) {
        SCOPED_TRACE(fault);
        // The same fragment is used for the rule and, in braces, for the expected error code
        // below. It must therefore stay a list of members without braces of its own.
        addRule(R"({"match": {"path": "util/checkTime"}, "action": {"fault": {)" + fault + "}}}");
        httplib::Result result = checkTime();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, status);
        EXPECT_EQ(parse(result->body)["errorCode"], parse("{" + fault + "}")["errorCode"]);
    }
}

TEST_F(GameServer_Rules, CountZeroAppliesUntilTheRulesAreCleared)
{
    // A count of 0 means without end, not never. The path is written here as the request sends it,
    // which matches as well as the short form.
    addRule(
        R"({"match": {"path": "/util/checkTime.signed", "count": 0}, "action": {"status": 502, "body": "<html>bad gateway</html>", "contentType": "text/html"}})");
    // Three rounds, because a rule with the default count would already be spent at the second.
    for (int i = 0; i < 3; ++i) {
        httplib::Result result = checkTime();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 502);
        EXPECT_EQ(result->body, "<html>bad gateway</html>");
        EXPECT_EQ(headerOf(*result, "Content-Type"), "text/html");
    }
    control("DELETE", "rules");
    httplib::Result cleared = checkTime();
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->status, 200);
}

TEST_F(GameServer_Rules, SignatureRulesDamageTheReplySignatureAsAsked)
{
    // The order matters: the values are used as positions in the echoes array below.
    enum class Echo { Absent, Next, Same };
    struct Case {
        const char* variant;
        Echo echo;
        bool signatureMatchesBody;
        bool signaturePresent;
    };
    // flip-byte and tamper-body look the same from here, a signature that is present but does not
    // fit the body. With omit-echo and wrong-echo the signature stays good and only the echoed id
    // is missing or wrong.
    const Case cases[] = {
        { "omit-echo", Echo::Absent, true, true },
        { "wrong-echo", Echo::Next, true, true },
        { "flip-byte", Echo::Same, false, true },
        { "tamper-body", Echo::Same, false, true },
        { "none", Echo::Absent, false, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.variant);
        addRule(
            std::string(R"({"match": {"path": "util/checkTime"}, "action": {"signature": ")") + test.variant + "\"}}");
        httplib::Result result = checkTime();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        std::string sent = lastMessageId();
        // If the id sent was 41, the three entries are an empty text, "42" and "41", for Absent,
        // Next and Same.
        const std::string echoes[] = { "", std::to_string(std::stoull(sent) + 1), sent };
        EXPECT_EQ(headerOf(*result, "X-Lorvex-Messageid"), echoes[int(test.echo)]);
        std::string signature = headerOf(*result, "X-Lorvex-Signature");
        EXPECT_EQ(!signature.empty(), test.signaturePresent);
        // Worked out with the id that was sent, not the one echoed; otherwise the wrong-echo case
        // would not match.
        EXPECT_EQ(
            signature == signatureFor(kDevelopmentKey, kSessionKey, sent, result->body), test.signatureMatchesBody);
        // A damaged signature keeps its full length, so a client cannot detect it by size and has
        // to compare the contents.
        EXPECT_EQ(signature.size(), test.signaturePresent ? 33u : 0u);
    }
}

TEST_F(GameServer_Rules, DroppedAndStalledRepliesEndAsTransferErrors)
{
    const char* actions[] = {
        R"({"drop": "before-headers"})",
        R"({"drop": "mid-body"})",
        R"({"stall": {"seconds": 60, "when": "before-headers"}})",
        R"({"stall": {"seconds": 60, "when": "mid-body"}})",
    };
    for (const char* action : actions) {
        SCOPED_TRACE(action);
        addRule(std::string(R"({"match": {"path": "test/echo"}, "action": )") + action + "}");
        // A new client for each action, so that a connection broken by one case is not carried
        // into the next.
        auto connection = client();
        // One second against a stall of sixty: the client gives up first, and the test does not
        // have to sit out the stall.
        connection->set_read_timeout(1);
        httplib::Result result
            = connection->Post("/test/echo", gameHeaders(), R"({"padding":"0123456789"})", "application/json");
        // A reply cut off in its body counts as a failed transfer too, although its status line
        // may have arrived; no partial body is handed over.
        EXPECT_FALSE(result) << "status " << (result ? result->status : 0);
    }
    // The two replies still stalled for a minute do not hold up shutting down.
    EXPECT_TRUE(m_server.stop());
}

TEST_F(GameServer_Rules, GzipRulesForceCorruptOrExplode)
{
    // A small body on purpose: replies of this size otherwise go out plain, so the gzip header can
    // only come from the rule.
    std::string body = R"({"small":true})";
    addRule(R"({"match": {"path": "test/echo"}, "action": {"gzip": "force"}})");
    httplib::Result forced = post("/test/echo", body, gameHeaders());
    ASSERT_TRUE(forced);
    EXPECT_EQ(headerOf(*forced, "Content-Encoding"), "gzip");
    // The fallback to an empty text lets a failed inflate show up as a mismatch instead of reading
    // an empty optional.
    EXPECT_EQ(parse(inflate(forced->body).value_or(""))["echo"], parse(body));

    addRule(R"({"match": {"path": "test/echo"}, "action": {"gzip": "corrupt"}})");
    httplib::Result corrupt = post("/test/echo", body, gameHeaders());
    ASSERT_TRUE(corrupt);
    // The header still promises gzip while the bytes do not inflate, so the error shows only when
    // a client unpacks the body.
    EXPECT_EQ(headerOf(*corrupt, "Content-Encoding"), "gzip");
    EXPECT_FALSE(inflate(corrupt->body));

    addRule(R"({"match": {"path": "test/echo"}, "action": {"gzip": "bomb", "inflatedBytes": 4194304}})");
    httplib::Result bomb = post("/test/echo", body, gameHeaders());
    ASSERT_TRUE(bomb);
    EXPECT_EQ(headerOf(*bomb, "Content-Encoding"), "gzip");
    // 4 MiB of zero bytes must fit in less than 64 KiB, so the size of the reply gives no warning
    // of what it unpacks to.
    EXPECT_LT(bomb->body.size(), 64u * 1024);
    EXPECT_EQ(inflate(bomb->body), std::string(4194304, '\0'));
    // The same reply passes under the default limit above and is refused at 1 MiB, which shows
    // that the limit stops it and not damaged data.
    EXPECT_FALSE(inflate(bomb->body, 1 << 20));
}

TEST_F(GameServer_Rules, ChunkedAndTrickledRepliesArriveWhole)
{
    std::string body = R"({"text":")" + std::string(6000, 'z') + "\"}";
    addRule(R"({"match": {"path": "test/echo"}, "action": {"chunked": true}})");
    httplib::Result chunked = post("/test/echo", body, gameHeaders());
    ASSERT_TRUE(chunked);
    // A chunked reply marks its own end, so it must not announce a length as well.
    EXPECT_FALSE(chunked->has_header("Content-Length"));
    EXPECT_EQ(headerOf(*chunked, "Transfer-Encoding"), "chunked");
    EXPECT_EQ(parse(chunked->body)["echo"], parse(body));

    addRule(R"({"match": {"path": "test/echo"}, "action": {"rate": 100000}})");
    httplib::Result trickled = post("/test/echo", body, gameHeaders());
    ASSERT_TRUE(trickled);
    // Slow sending changes only the timing: the length is still announced and must equal what
    // arrives.
    EXPECT_EQ(headerOf(*trickled, "Content-Length"), std::to_string(trickled->body.size()));
    EXPECT_EQ(parse(trickled->body)["echo"], parse(body));
}

TEST_F(GameServer_Rules, KeepAliveAnnouncementFollowsRulesAndFlags)
{
    addRule(
        R"({"match": {"path": "util/checkTime"}, "action": {"headers": {"Keep-Alive": "timeout=15, max=5", "X-Extra": "1"}}})");
    httplib::Result ruled = checkTime();
    ASSERT_TRUE(ruled);
    // The rule's value has to replace the server's own Keep-Alive header; two of them would leave
    // the client to choose.
    EXPECT_EQ(ruled->get_header_value_count("Keep-Alive"), 1u);
    EXPECT_EQ(headerOf(*ruled, "Keep-Alive"), "timeout=15, max=5");
    EXPECT_EQ(headerOf(*ruled, "X-Extra"), "1");

    // The rule above was spent on one reply, so from here on the flag alone decides. "none" leaves
    // out both headers, while "close" below announces the end of the connection and drops
    // Keep-Alive.
    control("POST", "flags", R"({"keepAlive": "none"})");
    httplib::Result none = checkTime();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_header("Keep-Alive"));
    EXPECT_FALSE(none->has_header("Connection"));

    control("POST", "flags", R"({"keepAlive": "close"})");
    httplib::Result closing = checkTime();
    ASSERT_TRUE(closing);
    EXPECT_EQ(headerOf(*closing, "Connection"), "close");
    EXPECT_FALSE(closing->has_header("Keep-Alive"));
}

TEST_F(GameServer_Rules, MalformedRulesAreRefusedWithTheReason)
{
    // One mistake each: an unknown action, an unknown value for drop, a text for duplicate, a
    // fault without an error code, a match without a path, a negative count, and a rule that is
    // not an object.
    const char* rules[] = {
        R"({"match": {"path": "util/checkTime"}, "action": {"explode": true}})",
        R"({"match": {"path": "util/checkTime"}, "action": {"drop": "sometimes"}})",
        R"({"match": {"path": "messaging/retrieve"}, "action": {"duplicate": "yes"}})",
        R"({"match": {"path": "util/checkTime"}, "action": {"fault": {"status": 500}}})",
        R"({"match": {"count": 1}, "action": {"status": 500}})",
        R"({"match": {"path": "util/checkTime", "count": -1}, "action": {"status": 500}})",
        R"([])",
    };
    for (const char* rule : rules) {
        httplib::Result result = client()->Post("/__control/rules", rule, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << rule;
        EXPECT_FALSE(parse(result->body)["message"].stringValue().empty()) << rule;
    }
    // A refused rule must leave nothing behind, or it could still affect a later request.
    EXPECT_EQ(control("GET", "rules")["rules"].size(), 0u);
}
