// Small signed JSON round trips ("util/checkTime.signed") against the local game
// server: how many the dispatcher completes per second, one at a time and sixteen
// at once, and what the dispatcher adds per request over plain libcurl requests to
// the same endpoint with the same headers and body (all on a fresh connection, as
// game-server requests are). Two libcurl baselines:
//   the floor        the transfer alone: the reply is read into memory, not checked;
//   the same work    also checks the echoed message id and the reply's signature and
//                    parses the reply's JSON, as the dispatcher does for every signed
//                    request. The dispatcher's goal (1.2x) is against this one.
// A bare HTTP operation shows which part of the gap is the transfer layer's. The
// alternating runs time a batch of each kind in turn and compare the kinds turn by
// turn (the median of the ratios within each turn), which a shared machine's changing
// load disturbs less. Their times alone follow the core's speed of the moment and do
// not compare between runs.
//
// Each kind also reports, per request, the context switches and the CPU time of the
// whole process (every thread: main, the queue's workers, the network thread), which
// the wall time alone hides.
//
// `--profile-requests=KIND:N` makes N requests of one kind after the warm-up instead of
// the benchmarks, for a profiler that counts every thread: KIND is "dispatcher",
// "operation" (the bare HTTP operation on the network thread), "curl" (the same work)
// or "floor", or "dispatcher16" and "curl16" (the dispatcher and the same work, sixteen
// in flight). Two runs with different N give the instructions of one request
// (callgrind's totals, less the set-up they share).
//
// The server is started here: $QV_GAMESERVER_BIN, else the build's own
// quillvale-server, on a free loopback port, with its log sent to /dev/null.

#include "base/network/LHTTPOperation.h"
#include "base/network/LNetworkJSONRequest.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/crypto/Digest.h"

#include "support/BenchCheck.h"

#include "GameServerProcess.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <strings.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kPath = "util/checkTime";
constexpr const char* kSignatureType = "qvl1";

// Signs requests and checks replies as the game's request API does, with the session
// of the bench's logged-in player.
class SigningDelegate final : public platform::Object, public LNetworkManagerDelegate {
public:
    bool networkManager_willAddRequest(LNetworkManager&, LNetworkRequest& request) override
    {
        if (request.signingEnabled())
            request.signWithSecretKey_sessionKey_messageId_type(
                m_key, m_session, std::to_string(m_messageId++), kSignatureType);
        return true;
    }
    platform::Expected<void> networkManager_validateRequest(LNetworkManager&, LNetworkRequest& request) override
    {
        m_validatedAt = platform::wallTimeSinceReferenceDate();
        if (!request.signingEnabled())
            return {};
        return request.verifySignature_sessionKey_type_error(m_key, m_session, kSignatureType);
    }

    uint32_t nextMessageId() { return m_messageId++; }
    const LNetworkSigningKey& key() const { return m_key; }
    const std::string& session() const { return m_session; }
    void setSession(std::string session) { m_session = std::move(session); }
    // When the last reply reached the main thread (on the wall clock, as operations stamp
    // their start and end).
    double validatedAt() const { return m_validatedAt; }

private:
    double m_validatedAt = 0;
    LNetworkSigningKey m_key = LNetworkSettings::signingKey();
    std::string m_session;
    uint32_t m_messageId = 1000;
};

pid_t g_serverPid = -1;

// CPU time so far of every thread of process `pid`, as the scheduler counts it (in
// nanoseconds, where /proc/PID/stat has clock ticks); 0 when it cannot be read.
double processCPUSeconds(pid_t pid)
{
    double total = 0;
    std::error_code error;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        if (std::FILE* file = std::fopen((thread.path() / "schedstat").c_str(), "r")) {
            unsigned long long nanoseconds = 0;
            if (std::fscanf(file, "%llu", &nanoseconds) == 1)
                total += double(nanoseconds) * 1e-9;
            std::fclose(file);
        }
    }
    return total;
}

// Context switches and CPU time of this process, every thread, and the CPU time of the
// local server. In measurements the server shares the bench's core, so a batch's time is
// the CPU time of both: the server's shows what the client's way of sending its requests
// costs the server.
struct ProcessUsage {
    double cpuSeconds = 0;
    double switches = 0;
    double serverCPUSeconds = 0;

    // Reading the server's figures costs this process a few dozen system calls, which
    // are left out of its own: at the start the server is read first, at the end last.
    static ProcessUsage atStart()
    {
        double server = serverNow();
        ProcessUsage usage = ownNow();
        usage.serverCPUSeconds = server;
        return usage;
    }
    static ProcessUsage atEnd()
    {
        ProcessUsage usage = ownNow();
        usage.serverCPUSeconds = serverNow();
        return usage;
    }
    ProcessUsage operator-(const ProcessUsage& other) const
    {
        return { cpuSeconds - other.cpuSeconds, switches - other.switches, serverCPUSeconds - other.serverCPUSeconds };
    }
    ProcessUsage& operator+=(const ProcessUsage& other)
    {
        cpuSeconds += other.cpuSeconds;
        switches += other.switches;
        serverCPUSeconds += other.serverCPUSeconds;
        return *this;
    }
    static ProcessUsage ownNow()
    {
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) * 1e-6; };
        return { seconds(usage.ru_utime) + seconds(usage.ru_stime), double(usage.ru_nvcsw + usage.ru_nivcsw) };
    }
    static double serverNow() { return g_serverPid > 0 ? processCPUSeconds(g_serverPid) : 0.0; }

    ProcessUsage perRequest(int64_t requests) const
    {
        if (requests <= 0)
            return {};
        double count = double(requests);
        return { cpuSeconds / count, switches / count, serverCPUSeconds / count };
    }
};

// Per request: "switches" (voluntary and involuntary) and "CPU us" of the process.
void reportUsage(benchmark::State& state, const ProcessUsage& used, int64_t requests)
{
    if (requests <= 0)
        return;
    state.counters["switches"] = used.switches / double(requests);
    state.counters["CPU us"] = used.cpuSeconds * 1e6 / double(requests);
    state.counters["server CPU us"] = used.serverCPUSeconds * 1e6 / double(requests);
}

GameServerProcess* g_server = nullptr;
SigningDelegate* g_delegate = nullptr;
int g_failures = 0;

// Seconds per request of the last run of each kind.
double g_dispatcherSeconds = 0;
double g_curlSeconds = 0;
double g_curlFullSeconds = 0; // with the reply verified and parsed
double g_operationSeconds = 0;
double g_mainLoopOperationSeconds = 0; // the same, driven by the main thread's loop

// Where one request's time goes, on the wall clock (with which the network thread stamps
// an operation's start and end): the dispatcher's steps on the main thread before the
// hand-over (the request made, signed and queued, until addRequest returns), the hand-over
// to the network thread (from that return; a network thread that starts before it makes
// this negative), the transfer there, the way back (the reply kept and parsed, the post,
// the main thread's wake-up) and the main thread's steps after it (the signature checked,
// the request's own step, its finished block in a later pass); libcurl doing the same
// work: the request's preparation, the transfer and the check.
struct RequestSteps {
    std::vector<double> beforeHandOver, toNetworkThread, transfer, backToMainThread, afterHandOver;
    std::vector<double> curlPreparation, curlTransfer, curlCheck;
};
RequestSteps* g_steps = nullptr; // while the alternating one-at-a-time run fills it

// Queues `count` signed requests and turns the main loop until all have answered.
void roundTrips(int count)
{
    const double begun = platform::wallTimeSinceReferenceDate();
    double queued = 0;
    double finished = 0;
    Ref<LNetworkJSONRequest> last;
    int answered = 0;
    for (int i = 0; i < count; ++i) {
        Ref<LNetworkJSONRequest> request = makeRef<LNetworkJSONRequest>(
            [&answered, &finished](const platform::Value&) {
                ++answered;
                finished = platform::wallTimeSinceReferenceDate();
            },
            [&answered](const platform::Error&) {
                ++answered;
                ++g_failures;
            });
        request->http().setUrl(LNetworkManager::sharedManager().buildURL(kPath));
        request->setRequestObject(platform::Value::dictionary());
        request->setSigningEnabled(true);
        LNetworkManager::sharedManager().addRequest(*request);
        queued = platform::wallTimeSinceReferenceDate();
        last = std::move(request);
    }
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.runUntil([&answered, count] { return answered == count; }, loop.now() + 60);
    if (g_steps && count == 1 && finished > 0) {
        const LHTTPOperation& http = last->http();
        g_steps->beforeHandOver.push_back(queued - begun);
        g_steps->toNetworkThread.push_back(http.startTime() - queued);
        g_steps->transfer.push_back(http.endTime() - http.startTime());
        g_steps->backToMainThread.push_back(g_delegate->validatedAt() - http.endTime());
        g_steps->afterHandOver.push_back(finished - g_delegate->validatedAt());
    }
}

void DispatcherSignedRoundTrip(benchmark::State& state)
{
    int concurrency = int(state.range(0));
    ProcessUsage before = ProcessUsage::atStart();
    double start = platform::Clock::shared().now();
    for (auto _ : state)
        roundTrips(concurrency);
    double elapsed = platform::Clock::shared().now() - start;
    int64_t requests = int64_t(state.iterations()) * concurrency;
    reportUsage(state, ProcessUsage::atEnd() - before, requests);
    state.SetItemsProcessed(requests);
    if (concurrency == 1 && requests > 0)
        g_dispatcherSeconds = elapsed / double(requests);
}
BENCHMARK(DispatcherSignedRoundTrip)->Arg(1)->Arg(16)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same exchange as a bare HTTP operation (no queue, no request object, no JSON):
// what the transfer layer itself costs. Driven by the network thread (argument 0), as
// every game request is, or by the main thread's own loop (1), which takes out both
// hand-overs between the threads: the difference is what those two wake-ups cost.
// One signed exchange as a bare HTTP operation run by `runThread` (the main thread's
// loop when null), the main loop turned until it ends. On the network thread its end is
// posted to the main thread without waiting there, as the dispatcher hands back its
// replies: one wake-up each way.
void operationRoundTrip(const Ref<platform::Thread>& runThread, const std::string& url)
{
    LNetworkManager& manager = LNetworkManager::sharedManager();
    std::string messageId = std::to_string(g_delegate->nextMessageId());
    Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
    http->setUrl(url);
    http->setMethod("POST");
    http->setRequestData(std::vector<uint8_t> { '{', '}' });
    http->setHeaders(manager.mergeHeaders(platform::Value::dictionary({
        { "Content-Type", "application/json" },
        { "Accept", "application/json" },
        { "X-Lorvex-SigMethod", "header" },
        { "X-Lorvex-SigResponseMethod", "header" },
        { "X-Lorvex-MessageId", messageId },
        { "X-Lorvex-Signature",
            LNetworkRequest::signature_secretKey_sessionKey_messageId_type(
                platform::bytesOf("{}"), g_delegate->key(), g_delegate->session(), messageId, kSignatureType) },
    })));
    http->setRunThread(runThread);
    http->setRunsBlocksOnRunThread(true);
    bool ended = false;
    auto end = [&ended](bool failed) {
        platform::RunLoop::performOnMainThread([&ended, failed] {
            ended = true;
            if (failed)
                ++g_failures;
        });
    };
    http->setFinishedBlock([end, &http] { end(http->responseStatusCode() != 200); });
    http->setFailedBlock([end](const platform::Error&) { end(true); });
    http->start();
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.runUntil([&ended] { return ended; }, loop.now() + 60);
}

void HTTPOperationSignedRoundTrip(benchmark::State& state)
{
    LNetworkManager& manager = LNetworkManager::sharedManager();
    const bool onMainLoop = state.range(0) == 1;
    Ref<platform::Thread> network = onMainLoop ? nullptr : manager.networkThread();
    std::string url = manager.buildURL(kPath) + ".signed";
    ProcessUsage before = ProcessUsage::atStart();
    double start = platform::Clock::shared().now();
    for (auto _ : state)
        operationRoundTrip(network, url);
    double elapsed = platform::Clock::shared().now() - start;
    reportUsage(state, ProcessUsage::atEnd() - before, int64_t(state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations()));
    if (state.iterations() > 0)
        (onMainLoop ? g_mainLoopOperationSeconds : g_operationSeconds) = elapsed / double(state.iterations());
}
BENCHMARK(HTTPOperationSignedRoundTrip)->ArgName("onMainLoop")->Arg(0)->UseRealTime()->Unit(benchmark::kMicrosecond);

size_t collect(char* data, size_t size, size_t count, void* sink)
{
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// The value of a reply header line ("Name: value\r\n") whose name matches in any case.
void collectHeader(std::string_view line, std::string_view name, std::string& value)
{
    if (line.size() <= name.size() || line[name.size()] != ':' || strncasecmp(line.data(), name.data(), name.size()))
        return;
    std::string_view rest = line.substr(name.size() + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' '))
        rest.remove_suffix(1);
    value = std::string(rest);
}

// The work the dispatcher does on every signed reply besides the transfer.
enum class ReplyWork { None, VerifyAndParse };

// The same exchange with libcurl alone: the same headers, the signed body, a fresh
// connection; the reply is read into memory and, with VerifyAndParse, its echoed
// message id and signature are checked and its JSON parsed.
class CurlSignedRequest {
public:
    explicit CurlSignedRequest(ReplyWork work = ReplyWork::None)
        : m_work(work)
        , m_easy(curl_easy_init())
        , m_url(g_server->baseURL() + kPath + ".signed")
        , m_userAgent("User-Agent: " + LNetworkManager::buildUserAgent().value_or(""))
    {
        curl_easy_setopt(m_easy, CURLOPT_URL, m_url.c_str());
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDS, "{}");
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, &m_reply);
        curl_easy_setopt(m_easy, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(m_easy, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "*");
        // As the dispatcher's transfers: no signal handler set and restored around each
        // call into the library (a dozen system calls a request the dispatcher does not make).
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_easy, CURLOPT_PRIVATE, this);
        if (m_work == ReplyWork::VerifyAndParse) {
            curl_easy_setopt(
                m_easy, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* self) {
                    static_cast<CurlSignedRequest*>(self)->replyHeader(std::string_view(data, size * count));
                    return size * count;
                });
            curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
        }
    }
    ~CurlSignedRequest()
    {
        curl_slist_free_all(m_headers);
        curl_easy_cleanup(m_easy);
    }
    CurlSignedRequest(const CurlSignedRequest&) = delete;
    CurlSignedRequest& operator=(const CurlSignedRequest&) = delete;

    // A new message id and signature, as each request of the game has.
    CURL* prepare()
    {
        std::string messageId = std::to_string(g_delegate->nextMessageId());
        m_messageId = messageId;
        m_echoedMessageId.clear();
        m_replySignature.clear();
        std::string signature = LNetworkRequest::signature_secretKey_sessionKey_messageId_type(
            platform::bytesOf("{}"), g_delegate->key(), g_delegate->session(), messageId, kSignatureType);
        curl_slist_free_all(m_headers);
        m_headers = nullptr;
        for (std::string header :
            { std::string("Content-Type: application/json"), std::string("Accept: application/json"),
                std::string("Accept-Encoding: gzip"), m_userAgent, std::string("X-Lorvex-App: QVL"),
                std::string("X-Lorvex-Version: 29"), std::string("X-Lorvex-Build: 29"),
                std::string("X-Lorvex-ReleaseCode: 40"), "X-Lorvex-Session: " + g_delegate->session(),
                std::string("X-Lorvex-SigMethod: header"), std::string("X-Lorvex-SigResponseMethod: header"),
                "X-Lorvex-MessageId: " + messageId, "X-Lorvex-Signature: " + signature })
            m_headers = curl_slist_append(m_headers, header.c_str());
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
        m_reply.clear();
        return m_easy;
    }

    bool succeeded(CURLcode code) const
    {
        long status = 0;
        if (code != CURLE_OK || curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
            return false;
        if (m_work == ReplyWork::None)
            return true;
        // As the dispatcher's delegate and JSON request do: the echoed id, the signature
        // over the body, then the body's JSON.
        if (m_echoedMessageId != m_messageId)
            return false;
        std::string expected = LNetworkRequest::signature_secretKey_sessionKey_messageId_type(
            platform::bytesOf(m_reply), g_delegate->key(), g_delegate->session(), m_messageId, kSignatureType);
        if (expected != m_replySignature)
            return false;
        platform::Expected<platform::Value> reply = platform::parseJSON(m_reply);
        return reply && reply->isDictionary();
    }

    void perform()
    {
        const double begun = platform::wallTimeSinceReferenceDate();
        CURL* easy = prepare();
        const double prepared = platform::wallTimeSinceReferenceDate();
        CURLcode code = curl_easy_perform(easy);
        const double transferred = platform::wallTimeSinceReferenceDate();
        if (!succeeded(code))
            ++g_failures;
        if (g_steps && m_work == ReplyWork::VerifyAndParse) {
            g_steps->curlPreparation.push_back(prepared - begun);
            g_steps->curlTransfer.push_back(transferred - prepared);
            g_steps->curlCheck.push_back(platform::wallTimeSinceReferenceDate() - transferred);
        }
    }

private:
    void replyHeader(std::string_view line)
    {
        collectHeader(line, LNetworkRequest::kEchoedMessageIdHeader, m_echoedMessageId);
        collectHeader(line, LNetworkRequest::kSignatureHeader, m_replySignature);
    }

    ReplyWork m_work;
    std::string m_messageId;
    std::string m_echoedMessageId;
    std::string m_replySignature;
    CURL* m_easy;
    std::string m_url;
    std::string m_userAgent;
    std::string m_reply;
    curl_slist* m_headers = nullptr;
};

void CurlEasySignedRoundTrip(benchmark::State& state)
{
    CurlSignedRequest request(ReplyWork::None);
    ProcessUsage before = ProcessUsage::atStart();
    double start = platform::Clock::shared().now();
    for (auto _ : state)
        request.perform();
    double elapsed = platform::Clock::shared().now() - start;
    reportUsage(state, ProcessUsage::atEnd() - before, int64_t(state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations()));
    if (state.iterations() > 0)
        g_curlSeconds = elapsed / double(state.iterations());
}
BENCHMARK(CurlEasySignedRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void CurlEasySignedRoundTripVerifiedAndParsed(benchmark::State& state)
{
    CurlSignedRequest request(ReplyWork::VerifyAndParse);
    ProcessUsage before = ProcessUsage::atStart();
    double start = platform::Clock::shared().now();
    for (auto _ : state)
        request.perform();
    double elapsed = platform::Clock::shared().now() - start;
    reportUsage(state, ProcessUsage::atEnd() - before, int64_t(state.iterations()));
    state.SetItemsProcessed(int64_t(state.iterations()));
    if (state.iterations() > 0)
        g_curlFullSeconds = elapsed / double(state.iterations());
}
BENCHMARK(CurlEasySignedRoundTripVerifiedAndParsed)->UseRealTime()->Unit(benchmark::kMicrosecond);

// `count` requests through one libcurl multi handle, at most as many at once as the
// dispatcher runs (its queue's bound), the rest waiting their turn.
void curlMultiRoundTrips(std::vector<std::unique_ptr<CurlSignedRequest>>& requests)
{
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(LNetworkManager::kMaxConcurrentOperationCount));
    for (auto& request : requests)
        curl_multi_add_handle(multi, request->prepare());
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running > 0)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    int left = 0;
    size_t done = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        ++done;
        CurlSignedRequest* request = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &request);
        if (!request || !request->succeeded(message->data.result))
            ++g_failures;
    }
    g_failures += int(requests.size() - done);
    for (auto& request : requests)
        curl_multi_remove_handle(multi, request->prepare());
    curl_multi_cleanup(multi);
}

// The value at `fraction` (0 to 1) of the way through the sorted values; 0 for none.
double quantile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    size_t index = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(index), values.end());
    return values[index];
}

double median(std::vector<double> values)
{
    return quantile(std::move(values), 0.5);
}

// One kind of batch in the alternating runs: its time in each turn, and the usage and
// requests of all its batches, gathered over every repetition of the benchmark (under
// --benchmark_repetitions the figures printed at the end cover them all, not only the
// last one).
struct TimedKind {
    std::vector<double> times;
    ProcessUsage usage;
    int64_t requests = 0;

    ProcessUsage perRequest() const { return usage.perRequest(requests); }
};

// One kind's time over another's turn by turn, from turn `first` on. The two batches of
// a turn ran a few milliseconds apart, so a change in the core's speed (the load that
// other programs put on the machine comes and goes, and moves a batch's time by a third
// or more between runs of the very same binary) slows both alike and leaves their ratio.
std::vector<double> turnRatios(const TimedKind& kind, const TimedKind& base, size_t first = 0)
{
    std::vector<double> ratios;
    for (size_t turn = first; turn < kind.times.size() && turn < base.times.size(); ++turn) {
        if (base.times[turn] > 0)
            ratios.push_back(kind.times[turn] / base.times[turn]);
    }
    return ratios;
}

// "median 1.15 (middle half 1.12-1.18)" of the turn-by-turn ratios.
std::string describeRatios(const std::vector<double>& ratios)
{
    char text[96];
    std::snprintf(text, sizeof text, "median %.2f (middle half %.2f-%.2f)", quantile(ratios, 0.5),
        quantile(ratios, 0.25), quantile(ratios, 0.75));
    return text;
}

void curlBatch(std::vector<std::unique_ptr<CurlSignedRequest>>& requests)
{
    if (requests.size() == 1)
        requests.front()->perform();
    else
        curlMultiRoundTrips(requests);
}

// Times one batch of `requests` (and its usage) once what the batch before it left
// behind is done, untimed, so that no batch pays for the one before it: the network
// thread's work after the last completion reached the main thread (ending the operation,
// dropping the transfer) is waited for, then a short pause lets the local server (pinned
// to the same cores in measurements) finish with the last exchange. Returns the batch's
// time: the benchmark's own time per iteration is the sum of its timed batches, without
// these pauses.
template <typename Batch> double timeAfterSettling(const Batch& batch, TimedKind& kind, int requests)
{
    LNetworkManager::sharedManager().networkThread()->performAndWait([] {});
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    ProcessUsage usageAtStart = ProcessUsage::atStart();
    double start = platform::RealClock::instance().now();
    batch();
    double elapsed = platform::RealClock::instance().now() - start;
    kind.usage += ProcessUsage::atEnd() - usageAtStart;
    kind.times.push_back(elapsed);
    kind.requests += requests;
    return elapsed;
}

// The alternating runs by batch size: the dispatcher, the floor (the transfer alone)
// and the same work (verified and parsed).
struct AlternatingFigures {
    TimedKind dispatcher, curl, curlFull;
};
std::map<int, AlternatingFigures> g_alternating;
RequestSteps g_requestSteps; // of the one-at-a-time turns

// The dispatcher and both libcurl baselines in turn, a batch of each per iteration,
// every batch timed on its own and compared with the others of its turn: load that
// comes and goes on a shared machine then slows all alike, and the ratios hold
// steadier than those of benchmarks run one after the other.
void AlternatingDispatcherAndCurl(benchmark::State& state)
{
    int count = int(state.range(0));
    std::vector<std::unique_ptr<CurlSignedRequest>> floorRequests, fullRequests;
    for (int i = 0; i < count; ++i) {
        floorRequests.push_back(std::make_unique<CurlSignedRequest>(ReplyWork::None));
        fullRequests.push_back(std::make_unique<CurlSignedRequest>(ReplyWork::VerifyAndParse));
    }
    AlternatingFigures& figures = g_alternating[count];
    const size_t firstTurn = figures.dispatcher.times.size();
    if (count == 1)
        g_steps = &g_requestSteps;
    for (auto _ : state) {
        double timed = timeAfterSettling([count] { roundTrips(count); }, figures.dispatcher, count);
        timed += timeAfterSettling([&floorRequests] { curlBatch(floorRequests); }, figures.curl, count);
        timed += timeAfterSettling([&fullRequests] { curlBatch(fullRequests); }, figures.curlFull, count);
        state.SetIterationTime(timed);
    }
    g_steps = nullptr;
    // This repetition's own turns.
    state.counters["ratio"] = median(turnRatios(figures.dispatcher, figures.curlFull, firstTurn));
    state.counters["ratio to floor"] = median(turnRatios(figures.dispatcher, figures.curl, firstTurn));
    state.SetItemsProcessed(int64_t(state.iterations()) * count * 3);
}

// Sixteen in flight makes few turns a second, and its turns differ more from one another
// than single requests' do: it gets more time for a median that holds between runs.
BENCHMARK(AlternatingDispatcherAndCurl)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(AlternatingDispatcherAndCurl)
    ->Arg(16)
    ->UseManualTime()
    ->MinTime(qvbench::minTime(2.0))
    ->Unit(benchmark::kMicrosecond);

// Last: these leave a transfer driver on the main thread's loop, whose waits then change.
BENCHMARK(HTTPOperationSignedRoundTrip)->ArgName("onMainLoop")->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The transfer layer in turns, one exchange of each kind per iteration: the bare HTTP
// operation on the network thread (as game requests run), the same on the main thread's
// loop (no hand-over between threads) and the libcurl floor. The first two differ only
// by the two wake-ups that keep the network off the main thread.
struct TransferLayerFigures {
    TimedKind networkThread, mainLoop, curl;
};
std::optional<TransferLayerFigures> g_transferLayer;

void AlternatingTransferLayer(benchmark::State& state)
{
    LNetworkManager& manager = LNetworkManager::sharedManager();
    Ref<platform::Thread> network = manager.networkThread();
    std::string url = manager.buildURL(kPath) + ".signed";
    CurlSignedRequest floorRequest(ReplyWork::None);
    TransferLayerFigures& figures = g_transferLayer ? *g_transferLayer : g_transferLayer.emplace();
    const size_t firstTurn = figures.networkThread.times.size();
    for (auto _ : state) {
        double timed = timeAfterSettling([&] { operationRoundTrip(network, url); }, figures.networkThread, 1);
        timed += timeAfterSettling([&] { operationRoundTrip(nullptr, url); }, figures.mainLoop, 1);
        timed += timeAfterSettling([&] { floorRequest.perform(); }, figures.curl, 1);
        state.SetIterationTime(timed);
    }
    state.counters["network thread / floor"] = median(turnRatios(figures.networkThread, figures.curl, firstTurn));
    state.counters["main loop / floor"] = median(turnRatios(figures.mainLoop, figures.curl, firstTurn));
    state.SetItemsProcessed(int64_t(state.iterations()) * 3);
}
BENCHMARK(AlternatingTransferLayer)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Registers a device and logs it in with plain libcurl: the server answers signed
// requests only within a session. Returns the session key, or "" on failure.
std::string logIn(const std::string& baseURL)
{
    std::string identity = platform::toJSON(platform::Value::dictionary(
        { { "id", "BENCH-NETWORK-REQUESTS" }, { "type", "CGU" }, { "app", "QVL" }, { "deviceType", "IOS" } }));
    std::string session;
    for (const char* path : { "user/register", "user/login" }) {
        CURL* easy = curl_easy_init();
        std::string reply;
        std::string url = baseURL + path;
        curl_slist* headers = nullptr;
        for (const char* header : { "Content-Type: application/json", "Accept: application/json", "X-Lorvex-App: QVL",
                 "X-Lorvex-ReleaseCode: 40" })
            headers = curl_slist_append(headers, header);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, identity.c_str());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        long status = 0;
        bool ok = curl_easy_perform(easy) == CURLE_OK
            && curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
        if (!ok) {
            std::fprintf(stderr, "network_requests: %s answered %ld\n", path, status);
            return "";
        }
        if (std::string_view(path) == "user/login") {
            platform::Expected<platform::Value> answer = platform::parseJSON(reply);
            if (answer && (*answer)["session"].isString())
                session = (*answer)["session"].stringValue();
        }
    }
    if (session.empty())
        std::fprintf(stderr, "network_requests: the login answer holds no session\n");
    return session;
}

// N requests of one kind for a profiler; false for an unknown kind. "dispatcher16" and
// "curl16" make them in batches of sixteen in flight (at most four at once).
bool profileRequests(std::string_view kind, int count)
{
    if (kind == "dispatcher") {
        for (int i = 0; i < count; ++i)
            roundTrips(1);
    } else if (kind == "dispatcher16") {
        for (int i = 0; i < count; i += 16)
            roundTrips(16);
    } else if (kind == "curl16") {
        std::vector<std::unique_ptr<CurlSignedRequest>> requests;
        for (int i = 0; i < 16; ++i)
            requests.push_back(std::make_unique<CurlSignedRequest>(ReplyWork::VerifyAndParse));
        for (int i = 0; i < count; i += 16)
            curlMultiRoundTrips(requests);
    } else if (kind == "operation") {
        LNetworkManager& manager = LNetworkManager::sharedManager();
        std::string url = manager.buildURL(kPath) + ".signed";
        for (int i = 0; i < count; ++i)
            operationRoundTrip(manager.networkThread(), url);
    } else if (kind == "curl" || kind == "floor") {
        CurlSignedRequest request(kind == "curl" ? ReplyWork::VerifyAndParse : ReplyWork::None);
        for (int i = 0; i < count; ++i)
            request.perform();
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Our own option, taken out before the benchmark library reads the rest.
    std::string profileKind;
    int profileCount = 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.starts_with("--profile-requests=")) {
            argument.remove_prefix(19);
            size_t colon = argument.find(':');
            profileKind = std::string(argument.substr(0, colon));
            profileCount = colon == std::string_view::npos ? 0 : std::atoi(argument.data() + colon + 1);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The local server, for the whole run: no test control, its log discarded.
    GameServerProcess::Options serverOptions;
    serverOptions.testControl = false;
    serverOptions.logFile = "/dev/null";
    GameServerProcess server(serverOptions);
    if (!server.start()) {
        std::fprintf(stderr, "network_requests: %s\n", server.error().c_str());
        return 1;
    }
    g_server = &server;
    g_serverPid = server.pid();

    LNetworkManager& manager = LNetworkManager::sharedManager();
    manager.addServer(*LNetworkServer::serverWithName_andBaseURL("Production", server.baseURL()));
    manager.useServer("Production");
    manager.setHeaderValue_forName("QVL", "X-Lorvex-App");
    manager.setHeaderValue_forName("29", "X-Lorvex-Version");
    manager.setHeaderValue_forName("29", "X-Lorvex-Build");
    manager.setHeaderValue_forName("40", "X-Lorvex-ReleaseCode");
    Ref<SigningDelegate> delegate = makeRef<SigningDelegate>();
    g_delegate = delegate.get();
    std::string session = logIn(server.baseURL());
    if (session.empty())
        return 1;
    delegate->setSession(session);
    manager.setHeaderValue_forName(session, "X-Lorvex-Session");
    manager.setDelegate(delegate.get());
    roundTrips(4); // the network thread, the queue's workers, the first connections
    if (g_failures) {
        std::fprintf(stderr, "network_requests: the warm-up requests failed; nothing would be measured\n");
        return 1;
    }

    if (!profileKind.empty()) {
        bool known = profileRequests(profileKind, profileCount);
        if (!known)
            std::fprintf(stderr, "network_requests: unknown kind of request to profile: %s\n", profileKind.c_str());
        manager.setDelegate(nullptr);
        curl_global_cleanup();
        return known && !g_failures ? 0 : 1;
    }

    qvbench::runBenchmarks();
    benchmark::Shutdown();

    if (g_dispatcherSeconds > 0 && g_curlSeconds > 0 && g_curlFullSeconds > 0) {
        std::printf("\nsigned round trip, one at a time: dispatcher %.1f us (%.0f requests/s); plain libcurl, "
                    "the same work %.1f us (%.0f requests/s), the floor %.1f us (%.0f requests/s)\n",
            g_dispatcherSeconds * 1e6, 1.0 / g_dispatcherSeconds, g_curlFullSeconds * 1e6, 1.0 / g_curlFullSeconds,
            g_curlSeconds * 1e6, 1.0 / g_curlSeconds);
        std::printf("dispatcher / libcurl doing the same work: %.2f (the goal's ratio); / the floor: %.2f\n",
            g_dispatcherSeconds / g_curlFullSeconds, g_dispatcherSeconds / g_curlSeconds);
        if (g_operationSeconds > 0)
            std::printf("of which the bare HTTP operation (network thread, its end posted to the main thread): %.1f us "
                        "over the libcurl floor; the queue, request and JSON steps: %.1f us\n",
                (g_operationSeconds - g_curlSeconds) * 1e6, (g_dispatcherSeconds - g_operationSeconds) * 1e6);
        if (g_operationSeconds > 0 && g_mainLoopOperationSeconds > 0)
            std::printf("the bare HTTP operation driven by the main thread's loop: %.1f us over the libcurl floor; "
                        "the two hand-overs between the threads: %.1f us\n",
                (g_mainLoopOperationSeconds - g_curlSeconds) * 1e6,
                (g_operationSeconds - g_mainLoopOperationSeconds) * 1e6);
    }
    for (const auto& [count, figures] : g_alternating) {
        if (figures.curl.times.empty() || figures.curlFull.times.empty())
            continue;
        std::printf("alternating, %d %s, %zu turns: dispatcher median %.1f us; libcurl doing the same work %.1f us; "
                    "the floor %.1f us\n",
            count, count == 1 ? "at a time" : "in flight (at most four at once)", figures.dispatcher.times.size(),
            median(figures.dispatcher.times) * 1e6, median(figures.curlFull.times) * 1e6,
            median(figures.curl.times) * 1e6);
        std::printf("  dispatcher / the same work, turn by turn: %s (the goal's); / the floor: %s\n",
            describeRatios(turnRatios(figures.dispatcher, figures.curlFull)).c_str(),
            describeRatios(turnRatios(figures.dispatcher, figures.curl)).c_str());
        ProcessUsage dispatcher = figures.dispatcher.perRequest(), full = figures.curlFull.perRequest(),
                     floor = figures.curl.perRequest();
        std::printf("  per request, every thread: dispatcher %.1f context switches, %.1f us CPU; the same work "
                    "%.1f, %.1f us; the floor %.1f, %.1f us\n",
            dispatcher.switches, dispatcher.cpuSeconds * 1e6, full.switches, full.cpuSeconds * 1e6, floor.switches,
            floor.cpuSeconds * 1e6);
        std::printf("  per request, the server's CPU: dispatcher %.1f us; the same work %.1f us; the floor %.1f us\n",
            dispatcher.serverCPUSeconds * 1e6, full.serverCPUSeconds * 1e6, floor.serverCPUSeconds * 1e6);
        if (count == 1 && !g_requestSteps.transfer.empty()) {
            const RequestSteps& steps = g_requestSteps;
            auto us = [](const std::vector<double>& values) { return median(values) * 1e6; };
            std::printf("  where a request's time goes (medians, us): dispatcher: main thread before the hand-over "
                        "%.1f, to the network thread %.1f, the transfer %.1f, back to the main thread %.1f, main "
                        "thread after it %.1f; libcurl doing the same work: preparation %.1f, the transfer %.1f, "
                        "the check %.1f\n",
                us(steps.beforeHandOver), us(steps.toNetworkThread), us(steps.transfer), us(steps.backToMainThread),
                us(steps.afterHandOver), us(steps.curlPreparation), us(steps.curlTransfer), us(steps.curlCheck));
        }
    }
    if (g_transferLayer && !g_transferLayer->curl.times.empty()) {
        const TransferLayerFigures& figures = *g_transferLayer;
        double networkThread = median(figures.networkThread.times), mainLoop = median(figures.mainLoop.times);
        std::printf("alternating, the bare HTTP operation, %zu turns: on the network thread median %.1f us, on the "
                    "main thread's loop %.1f us, the libcurl floor %.1f us; the two hand-overs %.1f us\n",
            figures.curl.times.size(), networkThread * 1e6, mainLoop * 1e6, median(figures.curl.times) * 1e6,
            (networkThread - mainLoop) * 1e6);
        std::printf("  over the floor, turn by turn: network thread %s; main loop %s\n",
            describeRatios(turnRatios(figures.networkThread, figures.curl)).c_str(),
            describeRatios(turnRatios(figures.mainLoop, figures.curl)).c_str());
        ProcessUsage network = figures.networkThread.perRequest(), main = figures.mainLoop.perRequest(),
                     floor = figures.curl.perRequest();
        std::printf("  per request, every thread: network thread %.1f context switches, %.1f us CPU; main loop %.1f, "
                    "%.1f us; the floor %.1f, %.1f us\n",
            network.switches, network.cpuSeconds * 1e6, main.switches, main.cpuSeconds * 1e6, floor.switches,
            floor.cpuSeconds * 1e6);
        std::printf("  per request, the server's CPU: network thread %.1f us; main loop %.1f us; the floor %.1f us\n",
            network.serverCPUSeconds * 1e6, main.serverCPUSeconds * 1e6, floor.serverCPUSeconds * 1e6);
    }
    if (!g_alternating.empty() || g_transferLayer)
        std::printf("times follow the core's speed at the time (the floor's CPU time per request shows it), which "
                    "other work on the machine moves by a third or more between runs of the same binary: compare "
                    "runs and binaries by the turn-by-turn ratios\n");
    if (g_failures)
        std::printf("failed requests: %d\n", g_failures);
    manager.setDelegate(nullptr);
    curl_global_cleanup();
    return g_failures || qvbench::exitStatus() ? 1 : 0;
}
