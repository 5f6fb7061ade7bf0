// Server faults: decoding the JSON body of a failing reply, and a fault of every
// name travelling from the local server to the dispatcher's failed hook.

#include "NetworkServerFixture.h"

#include "base/network/LNetworkFault.h"

#include <string_view>

using namespace network_test;

namespace {

// Hands the decoder a view of the text's bytes with an explicit length, so the text needs no
// terminating zero but has to stay alive during the call.
Ref<LNetworkFault> decode(std::string_view text)
{
    return LNetworkFault::faultFromJSONData({ reinterpret_cast<const uint8_t*>(text.data()), text.size() });
}

// One row of the table shared by the decoding test and the server test. Code 0 stands both for
// UNKNOWN_ERROR and for every text that is not a known name, so a code of 0 does not lead back to
// the row's own text.
struct FaultName {
    const char* errorCode;
    int32_t code;
};

// Every name of the table, and what other texts become.
constexpr FaultName kFaultNames[] = {
    { "UNKNOWN_ERROR", 0 },
    { "VALIDATION_ERROR", 1 },
    { "NO_SESSION", 2 },
    { "END_SESSION", 3 },
    { "SERVER_MAINTENANCE", 4 },
    { "UPGRADE_REQUIRED", 5 },
    { "UNKNOWN_USER", 6 },
    { "SOMETHING_ELSE", 0 },
    { "no_session", 0 }, // names are matched case-sensitively
    { "", 0 },
};

// A suite name of its own: GoogleTest does not allow TEST and TEST_F under one suite name, and the
// decoding tests in Network_Fault need no server.
class Network_FaultFromServer : public NetworkServerFixture { };

} // namespace

TEST(Network_Fault, ErrorCodeNamesDecodeToTheirCodesAndAnythingElseToZero)
{
    for (const FaultName& entry : kFaultNames) {
        SCOPED_TRACE(entry.errorCode);
        // Plain joining is enough because no name in the table needs JSON escaping: NO_SESSION
        // gives {"errorCode":"NO_SESSION"}.
        std::string body = std::string(R"({"errorCode":")") + entry.errorCode + R"("})";
        EXPECT_EQ(decode(body)->errorCode(), entry.code);
        EXPECT_EQ(LNetworkFault::codeForName(entry.errorCode), entry.code);
        // The way back from code to name is checked only where it is unique. SOMETHING_ELSE
        // decodes to 0, and 0 names UNKNOWN_ERROR, so that row cannot make the round trip.
        if (entry.code != 0 || std::string_view(entry.errorCode) == "UNKNOWN_ERROR") {
            EXPECT_STREQ(LNetworkFault::nameForCode(entry.code), entry.errorCode);
        }
    }
    // The codes just outside the table, one above the highest and one below the lowest, must fall
    // back to a name and not read past the table's ends.
    EXPECT_STREQ(LNetworkFault::nameForCode(7), "UNKNOWN_ERROR");
    EXPECT_STREQ(LNetworkFault::nameForCode(-1), "UNKNOWN_ERROR");
}

TEST(Network_Fault, KeepsMessageDetailsAndURLAndDescribesItself)
{
    Ref<LNetworkFault> fault = decode(R"({"errorCode": "SERVER_MAINTENANCE", "message": "Back at 14:00 UTC",
                                          "details": "planned", "url": "https://example.org/status"})");
    EXPECT_EQ(fault->errorCode(), LNetworkFaultServerMaintenance);
    EXPECT_EQ(fault->message(), "Back at 14:00 UTC");
    EXPECT_EQ(fault->details(), "planned");
    EXPECT_EQ(fault->URL(), "https://example.org/status");
    // The description joins name, message and details as "name: message (details)" and leaves the
    // URL out.
    EXPECT_EQ(fault->description(), "SERVER_MAINTENANCE: Back at 14:00 UTC (planned)");
}

TEST(Network_Fault, BytesThatAreNoJSONObjectGiveCodeZeroWithEmptyFields)
{
    // Some of these are valid JSON but no object, such as the array and the bare string. An
    // errorCode that is a number is not taken as a code, so 2 does not become NO_SESSION, and an
    // object without its closing brace gives nothing even though its name is readable.
    for (std::string_view body : { "", "<html>bad gateway</html>", "[1,2]", "\"NO_SESSION\"", "{\"errorCode\": 2}",
             "{\"errorCode\": \"NO_SESSION\"" }) {
        SCOPED_TRACE(body);
        Ref<LNetworkFault> fault = decode(body);
        EXPECT_EQ(fault->errorCode(), 0);
        EXPECT_FALSE(fault->message());
        EXPECT_FALSE(fault->details());
        EXPECT_FALSE(fault->URL());
    }
}

// The fault arrives with a fault status and a good signature: the caller sees the
// status error, the delegate's failed hook decodes the fault from the request's data.
TEST_F(Network_FaultFromServer, EveryFaultNameReachesTheFailedHookAsItsCode)
{
    for (const FaultName& entry : kFaultNames) {
        // The empty name is covered by the decoding test alone.
        if (!*entry.errorCode)
            continue;
        SCOPED_TRACE(entry.errorCode);
        // Each round adds its rule just before its request, so the echo call is answered with this
        // row's fault.
        addRule(std::string(R"({"match": {"path": "test/echo"}, "action": {"fault": {"errorCode": ")") + entry.errorCode
            + R"(", "message": "m", "details": "d"}}})");
        // The list grows with each failing request; emptied here, its single entry below belongs
        // to the current name.
        m_api->failures.clear();
        // A fresh outcome per round, so that counts and the error of the previous name cannot
        // satisfy the checks. It has to live until done() is true, as the reply fills it in.
        Outcome outcome;
        send("test/echo", platform::Value::dictionary({ { "n", 1 } }), true, outcome);
        ASSERT_TRUE(runUntil([&] { return outcome.done(); }));

        EXPECT_EQ(outcome.finishedCalls, 0);
        EXPECT_EQ(outcome.error.domain, LNetworkErrorDomain);
        EXPECT_EQ(outcome.error.code, LNetworkErrorBadStatus);
        ASSERT_EQ(m_api->failures.size(), 1u);
        EXPECT_EQ(m_api->failures[0].faultCode, entry.code);
        // The caller reads the status and the fault's code (a known one) from its error.
        EXPECT_GE(outcome.error.userInfo[LNetworkErrorStatusCodeKey].longLongValue(), 400);
        // Every row with code 0 takes this branch, SOMETHING_ELSE and no_session included: the key
        // is then absent from the error, so a caller must not read a missing key as a particular
        // fault.
        if (entry.code == LNetworkFaultUnknownError)
            EXPECT_TRUE(outcome.error.userInfo[LNetworkErrorFaultCodeKey].isNull());
        else
            EXPECT_EQ(outcome.error.userInfo[LNetworkErrorFaultCodeKey].longLongValue(), entry.code);
    }
}

TEST_F(Network_FaultFromServer, MaintenanceFaultReachesTheDelegateAsCodeFourWithTheStatusError)
{
    addRule(R"({"match": {"path": "util/checkTime"}, "action": {"fault": {"errorCode": "SERVER_MAINTENANCE"}}})");
    Outcome outcome;
    Ref<LNetworkJSONRequest> request = send("util/checkTime", platform::Value::dictionary(), true, outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));

    // Fatal, because the next lines read the first entry.
    ASSERT_EQ(m_api->failures.size(), 1u);
    EXPECT_EQ(m_api->failures[0].faultCode, LNetworkFaultServerMaintenance);
    EXPECT_TRUE(m_api->failures[0].onMainThread);
    // The status error: the status line and the request URL.
    EXPECT_EQ(outcome.error.domain, LNetworkErrorDomain);
    EXPECT_EQ(outcome.error.code, LNetworkErrorBadStatus);
    // Only the first 12 characters are compared, the protocol and the status number; the text
    // after them may vary.
    EXPECT_EQ(outcome.error.userInfo["NSLocalizedDescription"].stringValue().substr(0, 12), "HTTP/1.1 503");
    // The path was passed to send without ".signed"; the error names the URL that was really
    // requested, suffix included.
    EXPECT_EQ(outcome.error.userInfo[LHTTPErrorURLKey].stringValue(), m_server.baseURL() + "util/checkTime.signed");
    EXPECT_TRUE(outcome.blocksOnMainThread);
    // One failed call exactly: the delegate's hook runs in addition to the caller's failed block,
    // not in place of it.
    EXPECT_EQ(outcome.failedCalls, 1);
}
