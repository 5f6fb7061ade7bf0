// The life of a request against the local server: the envelope on the wire, every
// outcome (finished block, failed block with and without the delegate's failed hook),
// refusal, transfer failures and cancellation, and the threads everything runs on.

#include "NetworkServerFixture.h"

#include "platform/foundation/Timer.h"
#include "support/ScopedEnvironment.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>

using namespace network_test;

namespace {

class Network_Request : public NetworkServerFixture {
protected:
    // The counts are the server's own, keyed by path without a leading slash. A path that is
    // absent has not been requested, which is how a test proves that a request never left.
    platform::Value requestsPerPath() { return control("GET", "stats")["requestsPerPath"]; }
};

// A target for the target-and-action form of a request.
class ReplyTarget final : public platform::Object {
public:
    void succeeded(const platform::Value& response)
    {
        onMainThread = platform::isMainThread();
        reply = response;
        ++calls;
    }
    // A failure counts as a call too, so a test waiting for calls to rise ends at once and then
    // fails on the empty reply instead of running into its time-out.
    void failed(const platform::Error&) { ++calls; }

    platform::Value reply;
    bool onMainThread = false;
    int calls = 0;
};

// A request that tells where it was destroyed: its blocks hold main-thread objects.
class WatchedRequest final : public LNetworkJSONRequest {
public:
    // One instance is shared by all watched requests of a test, and its counts may be touched only
    // with the shared mutex held.
    struct Deaths {
        int count = 0;
        int offMainThread = 0;
    };
    // The request takes its blocks from the outcome, which must therefore outlive it. The lock and
    // the counts are shared pointers because the destructor still uses them, whenever it runs.
    WatchedRequest(Outcome& outcome, std::shared_ptr<std::mutex> lock, std::shared_ptr<Deaths> deaths)
        : LNetworkJSONRequest(outcome.finishedBlock(), outcome.failedBlock())
        , m_lock(std::move(lock))
        , m_deaths(std::move(deaths))
    {
    }
    ~WatchedRequest() override
    {
        // The destructor runs on whichever thread drops the last reference, which is the very
        // thing being measured, so the counts need the lock.
        std::lock_guard guard(*m_lock);
        ++m_deaths->count;
        m_deaths->offMainThread += platform::isMainThread() ? 0 : 1;
    }

private:
    std::shared_ptr<std::mutex> m_lock;
    std::shared_ptr<Deaths> m_deaths;
};

// A test-control call through an HTTP operation whose blocks run on the network
// thread: it needs nothing of the main thread. The parsed reply, or null.
platform::Value controlOffTheMainThread(const std::string& url)
{
    Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
    http->setUrl(url);
    // The blocks have to run on the network thread. The caller blocks the main thread in wait_for
    // below, so a block queued for the main thread could not run before the wait gives up.
    http->setRunThread(LNetworkManager::sharedManager().networkThread());
    http->setRunsBlocksOnRunThread(true);
    // Both blocks share ownership of the promise, since either of them may be the one to fulfil
    // it.
    auto reply = std::make_shared<std::promise<std::string>>();
    std::future<std::string> answer = reply->get_future();
    http->setFinishedBlock([reply, &http = *http] {
        reply->set_value(std::string(http.responseData().begin(), http.responseData().end()));
    });
    // A failed transfer has to fulfil the promise too, or the caller would sit out the full ten
    // seconds for an answer that cannot come.
    http->setFailedBlock([reply](const platform::Error&) { reply->set_value(""); });
    http->start();
    // The limit turns a stuck network thread into a null result, which the caller's isDictionary()
    // check reports, instead of a test that hangs.
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return {};
    platform::Expected<platform::Value> parsed = platform::parseJSON(answer.get());
    return parsed ? *parsed : platform::Value();
}

} // namespace

TEST_F(Network_Request, UnsignedRoundTripCarriesTheEnvelopeAndRunsEachStepOnItsThread)
{
    // The request's own "Accept" wins over a common header of the same name.
    manager().setHeaderValue_forName("text/plain", "Accept");
    Outcome outcome;
    platform::Value body = platform::Value::dictionary({ { "player", 42 }, { "name", "Ada" } });
    Ref<LNetworkJSONRequest> request = send("test/echo", body, false, outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));

    ASSERT_EQ(outcome.finishedCalls, 1) << outcome.error.description();
    EXPECT_EQ(outcome.response["echo"], body);
    EXPECT_EQ(request->responseObject(), outcome.response);
    EXPECT_FALSE(outcome.response["signed"].boolValue());
    const platform::Value& headers = outcome.response["headers"];
    EXPECT_EQ(headers["Content-Type"].stringValue(), "application/json");
    EXPECT_EQ(headers["Accept"].stringValue(), "application/json");
    EXPECT_EQ(headers["Accept-Encoding"].stringValue(), "gzip");
    EXPECT_EQ(headers["X-Lorvex-App"].stringValue(), "QVL");
    EXPECT_EQ(headers["X-Lorvex-ReleaseCode"].stringValue(), "40");
    EXPECT_EQ(headers["User-Agent"].stringValue(), LNetworkManager::buildUserAgent().value_or(""));
    EXPECT_FALSE(headers.contains("X-Lorvex-Signature"));
    EXPECT_FALSE(headers.contains("X-Lorvex-MessageId"));
    // Queued, the request holds the common fields it does not name, in their order, then its own.
    platform::HttpHeaderList expected;
    // The expected list is built from the manager's own fields, so it keeps their order whatever
    // they are. The common "Accept: text/plain" is skipped, and the request's "Accept" comes last,
    // after its "Content-Type".
    for (const platform::Value::Entry& field : manager().headers().dictionaryEntries()) {
        if (field.key.str() != "Accept")
            expected.emplace_back(field.key.str(), field.value.stringValue());
    }
    expected.emplace_back("Content-Type", "application/json");
    expected.emplace_back("Accept", "application/json");
    EXPECT_EQ(request->http().headerList(), expected);

    // Blocks on the main thread, and every hook of the delegate too (the reply was
    // parsed off it, on the network thread).
    EXPECT_TRUE(outcome.blocksOnMainThread);
    // The finished hook needs a wait of its own, because done() only says that a block has run.
    ASSERT_TRUE(runUntil([&] { return m_api->finishedHooks == 1; }));
    EXPECT_TRUE(m_api->mainThreadHooksOnMainThread);
    EXPECT_GE(request->endTime(), request->startTime());
    platform::Value info = request->requestInfo();
    EXPECT_FALSE(info["requestDidFail"].boolValue());
    EXPECT_GT(info["requestHTTPTime"].doubleValue(), 0.0);
}

TEST_F(Network_Request, EachKindOfReplyEndsInExactlyOneBlock)
{
    // The rows show which failures reach the delegate: error statuses and faults do, while a
    // missing or unparsable body in a reply with status 200 goes to the failed block alone.
    const struct {
        const char* name;
        const char* action;
        bool requireResponse;
        const char* errorDomain; // null: the finished block
        // A negative value means that the code is not compared, as for the JSON error, where only
        // the domain is fixed.
        int errorCode;
        bool failedHook;
        // An empty optional means there was no body to take a code from, 0 that a body was there
        // but named no fault, and another number the fault's code, as 3 for END_SESSION.
        std::optional<int32_t> faultCode;
    } cases[] = {
        { "empty body", R"({"status": 200, "body": ""})", false, nullptr, 0, false, std::nullopt },
        { "empty body, required", R"({"status": 200, "body": ""})", true, "Invalid Response Body", 0, false,
            std::nullopt },
        { "not JSON", R"({"status": 200, "body": "not json"})", false, "JSONErrorDomain", -1, false, std::nullopt },
        { "error status, empty body", R"({"status": 500, "body": ""})", false, LNetworkErrorDomain, 1, true,
            std::nullopt },
        { "error status, HTML", R"({"status": 502, "body": "<html>bad gateway</html>", "contentType": "text/html"})",
            false, LNetworkErrorDomain, 1, true, 0 },
        { "fault", R"({"fault": {"errorCode": "END_SESSION"}})", false, LNetworkErrorDomain, 1, true, 3 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        addRule(std::string(R"({"match": {"path": "test/echo"}, "action": )") + entry.action + "}");
        // The failures are counted per row, so those of earlier rows have to go first.
        m_api->failures.clear();
        Outcome outcome;
        send("test/echo", platform::Value::dictionary(), false, outcome, entry.requireResponse);
        ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
        drainMainLoop(); // a second block would have been posted by now

        EXPECT_EQ(outcome.finishedCalls + outcome.failedCalls, 1);
        if (!entry.errorDomain) {
            EXPECT_EQ(outcome.finishedCalls, 1);
            // An empty body is a success with a null response unless the request requires a
            // response, as the second row does.
            EXPECT_TRUE(outcome.response.isNull());
        } else {
            EXPECT_EQ(outcome.error.domain, entry.errorDomain);
            if (entry.errorCode >= 0) {
                EXPECT_EQ(outcome.error.code, entry.errorCode);
            }
        }
        ASSERT_EQ(m_api->failures.size(), entry.failedHook ? 1u : 0u);
        // Rows without the hook leave the list empty, so reading its first entry has to be
        // guarded.
        if (entry.failedHook) {
            EXPECT_EQ(m_api->failures[0].faultCode, entry.faultCode);
        }
        EXPECT_TRUE(outcome.blocksOnMainThread);
    }
}

// The delegate's refusal still counts as a failure: the failed hook is called once and the failed
// block runs, but the finished hook stays silent because no transfer took place.
TEST_F(Network_Request, RefusedRequestFailsWithCodeTwoAndNeverReachesTheServer)
{
    m_api->refuseRequests = true;
    Outcome outcome;
    send("test/echo", platform::Value::dictionary(), false, outcome);
    EXPECT_FALSE(outcome.done()); // asynchronously, even when refused at once
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));

    EXPECT_EQ(outcome.error.domain, LNetworkErrorDomain);
    EXPECT_EQ(outcome.error.code, LNetworkErrorRequestRefused);
    EXPECT_TRUE(outcome.error.userInfo.isNull());
    ASSERT_EQ(m_api->failures.size(), 1u);
    EXPECT_FALSE(requestsPerPath().contains("test/echo"));
    EXPECT_EQ(m_api->finishedHooks, 0);
}

TEST_F(Network_Request, TransferFailureReachesTheFailedHookThenTheFailedBlock)
{
    // The server is stopped before the send, so there is no reply at all: no data to keep and no
    // body from which a fault code could be read.
    m_server.stop();
    Outcome outcome;
    Ref<LNetworkJSONRequest> request = send("test/echo", platform::Value::dictionary(), false, outcome);
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));

    EXPECT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error.domain, LHTTPErrorDomain);
    // No further wait is needed here: once the failed block has run, the hook's record is already
    // in place.
    ASSERT_EQ(m_api->failures.size(), 1u);
    EXPECT_EQ(m_api->failures[0].error.domain, LHTTPErrorDomain);
    EXPECT_FALSE(m_api->failures[0].faultCode);
    EXPECT_TRUE(m_api->failures[0].onMainThread);
    EXPECT_FALSE(request->data());
    // A failed transfer ends with the finished hook as well, unlike a refused request, and the
    // request's info then records the failure.
    ASSERT_TRUE(runUntil([&] { return m_api->finishedHooks == 1; }));
    EXPECT_TRUE(request->requestInfo()["requestDidFail"].boolValue());
}

TEST_F(Network_Request, WithNoServerSelectedTheBarePathFailsAtTheTransfer)
{
    manager().reset();
    // The delegate is set again after the reset because the failure counted at the end has to go
    // through it.
    manager().setDelegate(m_api.get());
    Outcome outcome;
    Ref<LNetworkJSONRequest> request = send("util/checkTime", platform::Value::dictionary(), true, outcome);
    // Without a server there is no base to put in front, so the URL is the bare path, and signing
    // still appends its suffix.
    EXPECT_EQ(request->http().url(), "util/checkTime.signed");
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));

    EXPECT_EQ(outcome.error.domain, LHTTPErrorDomain);
    EXPECT_EQ(m_api->failures.size(), 1u);
}

TEST_F(Network_Request, OwnerCancellationSilencesASuccessButNotATransferFailure)
{
    Outcome succeeded;
    Ref<LNetworkJSONRequest> request = send("test/echo", platform::Value::dictionary(), false, succeeded);
    // The transfer's outcome comes through the main loop, which has not turned yet.
    request->cancel();
    // No block will report the end of a cancelled request, so the finished hook serves as the
    // signal. Draining the loop afterwards gives a wrongly posted block the chance to show itself.
    ASSERT_TRUE(runUntil([&] { return m_api->finishedHooks == 1; }));
    drainMainLoop();
    EXPECT_FALSE(succeeded.done());

    m_server.stop();
    Outcome failed;
    Ref<LNetworkJSONRequest> doomed = send("test/echo", platform::Value::dictionary(), false, failed);
    // Cancelling does not hide a broken transfer: the failed block still runs, so code that
    // cancels must be ready for that call.
    doomed->cancel();
    ASSERT_TRUE(runUntil([&] { return failed.done(); }));
    EXPECT_EQ(failed.error.domain, LHTTPErrorDomain);
}

TEST_F(Network_Request, MainLoopKeepsTurningWhileTheServerStalls)
{
    // The one-second time-out is in force before the request is sent and is far below the server's
    // stall of 20 seconds, so it is the time-out that ends the request.
    testsupport::ScopedEnvironment stallTimeout("QUILLVALE_STALL_TIMEOUT", "1");
    addRule(R"({"match": {"path": "test/echo"}, "action": {"stall": {"seconds": 20, "when": "before-headers"}}})");
    int ticks = 0;
    Ref<platform::Timer> timer = platform::RunLoop::main().scheduleRepeating(0.01, [&ticks] { ++ticks; });
    Outcome outcome;
    send("test/echo", platform::Value::dictionary(), false, outcome);
    bool done = runUntil([&] { return outcome.done(); });
    // The timer writes to a local through a reference, so it is stopped before an ASSERT can leave
    // the test.
    timer->invalidate();
    stallTimeout.restore();
    ASSERT_TRUE(done);

    EXPECT_EQ(outcome.error.domain, LHTTPErrorDomain);
    // At one tick per 0.01 seconds, a second allows about 100 ticks. Asking for more than 10
    // leaves room for a slow machine, yet fails if the loop was blocked.
    EXPECT_EQ(outcome.error.code, LHTTPErrorStream);
    // The stall lasted at least the one-second time-out; the loop turned all along.
    EXPECT_GT(ticks, 10);
}

TEST_F(Network_Request, TargetAndActionFormCallsTheTargetOnTheMainThread)
{
    Ref<ReplyTarget> target = makeRef<ReplyTarget>();
    Ref<LNetworkJSONRequest> request
        = makeRef<LNetworkJSONRequest>(*target, &ReplyTarget::succeeded, &ReplyTarget::failed);
    request->http().setUrl(manager().buildURL("test/echo"));
    request->setRequestObject(platform::Value::dictionary({ { "n", 5 } }));
    manager().addRequest(*request);
    // Both actions raise the count, so the wait ends on success and on failure; the checks below
    // then tell the two apart.
    ASSERT_TRUE(runUntil([&] { return target->calls > 0; }));

    EXPECT_EQ(target->calls, 1);
    EXPECT_TRUE(target->onMainThread);
    EXPECT_EQ(target->reply["echo"]["n"].intValue(), 5);
}

// Nothing between the send and the check of done() may turn the main loop, or the echo's outcome
// could be delivered early and the test would prove nothing.
TEST_F(Network_Request, NetworkThreadNeverWaitsForTheMainThread)
{
    Outcome outcome;
    send("test/echo", platform::Value::dictionary(), false, outcome);
    // From here the main loop does not turn: the echo's outcome waits for it, but the
    // network thread must go on serving other transfers.
    std::string stats = m_server.baseURL() + "__control/stats";
    bool served = false;
    // Each attempt is a full round trip on the network thread, repeated until the server has
    // counted the echo. A null reply means that a call failed or got no answer in time.
    for (int attempt = 0; attempt < 200 && !served; ++attempt) {
        platform::Value counters = controlOffTheMainThread(stats);
        ASSERT_TRUE(counters.isDictionary()) << "the network thread stalled";
        served = counters["requestsPerPath"].contains("test/echo");
    }
    ASSERT_TRUE(served);
    // Once more, after the echo's transfer has surely ended on the network thread.
    EXPECT_TRUE(controlOffTheMainThread(stats).isDictionary()) << "the network thread waits for the main thread";
    EXPECT_FALSE(outcome.done());

    // Only now does the main loop turn, and the outcome that was held back arrives once, on the
    // main thread.
    ASSERT_TRUE(runUntil([&] { return outcome.done(); }));
    EXPECT_EQ(outcome.finishedCalls, 1);
    EXPECT_TRUE(outcome.blocksOnMainThread);
}

TEST_F(Network_Request, ManyInFlightEachEndOnceOnTheMainThreadAndAreLetGoThere)
{
    constexpr int kRequests = 16;
    auto lock = std::make_shared<std::mutex>();
    auto deaths = std::make_shared<WatchedRequest::Deaths>();
    // The blocks write into these elements, so the vector gets its final size up front; growing it
    // later would move them.
    std::vector<Outcome> outcomes(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        // Only the dispatcher holds them.
        Ref<WatchedRequest> request = makeRef<WatchedRequest>(outcomes[size_t(i)], lock, deaths);
        request->http().setUrl(manager().buildURL("test/echo"));
        request->setRequestObject(platform::Value::dictionary({ { "n", i } }));
        manager().addRequest(*request);
    }
    // The wait is for the destruction of the requests, not for their blocks. The lock is taken
    // anew for each look, so destructors can get in between.
    ASSERT_TRUE(runUntil([&] {
        std::lock_guard guard(*lock);
        return deaths->count == kRequests;
    }));
    drainMainLoop();

    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        const Outcome& outcome = outcomes[size_t(i)];
        EXPECT_EQ(outcome.finishedCalls, 1) << outcome.error.description();
        EXPECT_EQ(outcome.failedCalls, 0);
        // Each request carries its own index and must get that index back, which catches replies
        // handed to the wrong request.
        EXPECT_EQ(outcome.response["echo"]["n"].intValue(), i);
        EXPECT_TRUE(outcome.blocksOnMainThread);
    }
    EXPECT_EQ(m_api->finishedHooks, kRequests);
    EXPECT_TRUE(m_api->mainThreadHooksOnMainThread);
    std::lock_guard guard(*lock);
    EXPECT_EQ(deaths->offMainThread, 0);
    EXPECT_EQ(manager().networkQueue().operationCount(), 0u);
}
