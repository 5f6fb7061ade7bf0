// HTTP operations against the running local game server: replies in memory and
// in files, gzip, progress, kept-alive connections, faults and time-outs. The
// transfers run on a "Network" thread; every block must run on the main thread.

#include "base/network/LHTTPOperation.h"

#include "../../platform/net/TlsTestServer.h"
#include "GameServerProcess.h"

#include "base/core/Base64.h"
#include "base/core/LZip.h"
#include "base/network/LHTTPConnectionPool.h"
#include "base/network/LNetworkActivityIndicatorServices.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Thread.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Text that gzip shrinks a lot, so compressed and inflated sizes differ clearly.
std::string compressibleText(size_t length)
{
    // Lines are appended whole until the text is long enough and then cut to the exact length, so
    // the last line may end in the middle and the result as a whole is not valid JSON. Only the
    // number changes from line to line, which is what compresses so well.
    std::string text;
    for (size_t line = 0; text.size() < length; ++line)
        text += platform::stringWithFormat("{\"line\": %zu, \"name\": \"quillvale town hall\"}\n", line);
    text.resize(length);
    return text;
}

// Bytes gzip cannot shrink: the received count then tracks the file size.
std::string noisyBytes(size_t length)
{
    std::string bytes(length, '\0');
    // The three shifts below form a 32-bit xorshift generator. It needs a start other than zero,
    // since zero would stay zero for ever. The fixed start makes a call with the same length
    // return the same bytes, so tests can compare a reply with what they stored.
    uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state & 0xFF);
    }
    return bytes;
}

std::string readWholeFile(const fs::path& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
    // text, not as an error.
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    // With an error code passed in, a folder that does not exist gives an empty list instead of an
    // exception.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored))
        files.push_back(entry.path());
    return files;
}

// The operation's own code tells which kind of step failed; this is the code of the error beneath
// it, as reported by the layer that met the problem.
int64_t underlyingCode(const platform::Error& error)
{
    return error.userInfo[LHTTPUnderlyingErrorKey]["code"].longLongValue();
}

// Several failures share one operation code, and this domain tells them apart: a transfer, a file,
// the size limit or gzip.
std::string underlyingDomain(const platform::Error& error)
{
    return error.userInfo[LHTTPUnderlyingErrorKey]["domain"].stringValue();
}

// What the blocks of one operation saw.
struct FetchOutcome {
    // Counters rather than flags, so that a block which ran twice shows up.
    int finishedCalls = 0;
    int failedCalls = 0;
    std::optional<platform::Error> error;
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    // Starts true and is only and-ed with new results, so a single block off the main thread
    // leaves it false for good.
    bool everyBlockOnMainThread = true;
    // The in-memory reply at its largest over the progress calls, which the size at the end would
    // not show if the data had been dropped by then.
    size_t largestResponseDuringProgress = 0;
    bool indicatorShownAtFinish = false;
    bool completed = false; // the operation reached its finished state
};

} // namespace

// Gives each test a server process and a network thread of its own. fetch() and fetchURL() start
// an operation and turn the main run loop until it has ended, because the blocks are delivered
// there; a test that has to act during a transfer takes an unstarted operation from operation()
// and runs the loop itself. The outcome collects what the blocks saw, and m_last keeps the
// operation for questions about its reply.
class Network_LHTTPOperation : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start()) << m_server.error();
        m_network = makeRef<platform::Thread>("Network");
        m_network->start();
        m_content = fs::path(m_server.contentFolder());
        fs::create_directories(platform::Paths::temporaryDirectory());
    }

    void TearDown() override
    {
        // The network thread is stopped and joined before the checks, so that it cannot change the
        // activity count or the folder while they are looked at.
        m_network->stop();
        m_network->join();
        EXPECT_EQ(LNetworkActivityCount(), 0) << "every started transfer stops once";
        EXPECT_TRUE(filesIn(platform::Paths::temporaryDirectory()).empty()) << "no temporary download is left";
        // Takes back the time-outs that some tests shorten.
        m_environment.restore();
    }

    void putResource(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_content / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::string url(const std::string& path) const { return m_server.baseURL() + path; }

    // Builds an operation without starting it, with blocks that write into outcome. They hold a
    // reference to it, so outcome must stay in place until completed is set; only then may the
    // caller return it or let it go.
    Ref<LHTTPOperation> operation(const std::string& target, FetchOutcome& outcome)
    {
        Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
        http->setUrl(target);
        http->setRunThread(m_network);
        // The progress block belongs to the operation, so it captures a plain pointer; a counted
        // reference would make the operation keep itself alive.
        LHTTPOperation* raw = http.get();
        http->setFinishedBlock([&outcome] {
            outcome.everyBlockOnMainThread &= platform::isMainThread();
            outcome.indicatorShownAtFinish = LNetworkActivityIndicatorVisible();
            ++outcome.finishedCalls;
        });
        http->setFailedBlock([&outcome](const platform::Error& error) {
            outcome.everyBlockOnMainThread &= platform::isMainThread();
            ++outcome.failedCalls;
            outcome.error = error;
        });
        http->setProgressBlock([&outcome, raw](uint32_t received, uint32_t expected) {
            outcome.everyBlockOnMainThread &= platform::isMainThread();
            outcome.progress.emplace_back(received, expected);
            outcome.largestResponseDuringProgress
                = std::max(outcome.largestResponseDuringProgress, raw->responseData().size());
        });
        // Hands the flag over to the main loop instead of setting it here, so completed, a plain
        // bool, is written and read on the main thread whatever thread this block runs on.
        http->setCompletionBlock(
            [&outcome] { platform::RunLoop::main().perform([&outcome] { outcome.completed = true; }); });
        return http;
    }

    // Runs the main loop (where the blocks run) until the operation has ended.
    static bool runUntilCompleted(const FetchOutcome& outcome, double seconds = 30)
    {
        // The limit is a point in the loop's own time, hence loop.now() plus the allowance. False
        // means that the operation had not ended by then.
        platform::RunLoop& loop = platform::RunLoop::main();
        return loop.runUntil([&] { return outcome.completed; }, loop.now() + seconds);
    }

    // A path of the local server.
    FetchOutcome fetch(const std::string& path, const std::function<void(LHTTPOperation&)>& configure = {})
    {
        return fetchURL(url(path), configure);
    }

    // Runs one transfer to its end. configure is called after the usual blocks are set and before
    // start(), so it can change the request and even replace a block; a replaced progress or
    // finished block no longer fills its part of the outcome.
    FetchOutcome fetchURL(const std::string& target, const std::function<void(LHTTPOperation&)>& configure = {})
    {
        FetchOutcome outcome;
        Ref<LHTTPOperation> http = operation(target, outcome);
        if (configure)
            configure(*http);
        http->start();
        EXPECT_TRUE(runUntilCompleted(outcome)) << "the transfer of " << target << " never ended";
        EXPECT_EQ(outcome.finishedCalls + outcome.failedCalls, 1) << "exactly one of finished and failed";
        EXPECT_TRUE(outcome.everyBlockOnMainThread);
        // Holds the operation for checks on its reply until the next fetch. control() and
        // addRule() replace it too, so status, headers and data have to be read before either is
        // called.
        m_last = http;
        return outcome;
    }

    // A test-control call; the parsed reply.
    platform::Value control(const std::string& method, const std::string& path, const std::string& body = "{}")
    {
        // Goes through an LHTTPOperation like the downloads under test, so it uses a connection of
        // the server as well.
        FetchOutcome outcome = fetch("__control/" + path, [&](LHTTPOperation& http) {
            http.setMethod(method);
            if (method == "POST")
                http.setRequestData(std::vector<uint8_t>(body.begin(), body.end()));
        });
        EXPECT_EQ(outcome.finishedCalls, 1) << "test control " << path;
        EXPECT_EQ(m_last->responseStatusCode(), 200u) << "test control " << path;
        std::string reply(m_last->responseData().begin(), m_last->responseData().end());
        platform::Expected<platform::Value> parsed = platform::parseJSON(reply);
        // A reply that does not parse gives a default Value, so the caller's check of a field
        // fails and not this function.
        return parsed ? *parsed : platform::Value();
    }

    void addRule(const std::string& rule) { control("POST", "rules", rule); }

    uint64_t connectionsSinceReset() { return control("GET", "stats")["connectionsAccepted"].unsignedLongLongValue(); }

    GameServerProcess m_server;
    Ref<platform::Thread> m_network;
    Ref<LHTTPOperation> m_last;
    fs::path m_content;
    testsupport::ScopedEnvironment m_environment;
};

TEST_F(Network_LHTTPOperation, GzipReplyArrivesInflatedWithProgressInCompressedBytes)
{
    std::string text = compressibleText(200 * 1024);
    putResource("towns.json", text);
    addRule(R"({"match": {"path": "res/towns.json"}, "action": {"gzip": "force"}})");

    FetchOutcome outcome = fetch("res/towns.json");

    ASSERT_EQ(outcome.finishedCalls, 1);
    EXPECT_EQ(m_last->responseStatusCode(), 200u);
    EXPECT_EQ(m_last->responseHeaderValue("content-encoding"), "gzip");
    EXPECT_TRUE(m_last->responseData() == std::vector<uint8_t>(text.begin(), text.end()));
    // The content length counts the gzip bytes sent, while responseData() holds the inflated text.
    // It has to be below a quarter of 200 * 1024 = 204800, that is below 51200.
    uint32_t compressed = m_last->responseContentLength();
    EXPECT_LT(compressed, text.size() / 4);
    ASSERT_FALSE(outcome.progress.empty());
    // Received and expected are both in compressed bytes and meet at the end; had inflated bytes
    // been counted, received would run far past expected.
    EXPECT_EQ(outcome.progress.back(), std::make_pair(compressed, compressed));
    // Strictly rising: a progress call without new bytes would repeat a number and fail here.
    for (size_t i = 1; i < outcome.progress.size(); ++i)
        EXPECT_LT(outcome.progress[i - 1].first, outcome.progress[i].first);
}

TEST_F(Network_LHTTPOperation, ChunkedReplyReportsUnknownExpectedLength)
{
    std::string bytes = noisyBytes(48 * 1024);
    putResource("chunked.bin", bytes);
    addRule(R"({"match": {"path": "res/chunked.bin"}, "action": {"chunked": true}})");

    FetchOutcome outcome = fetch("res/chunked.bin");

    ASSERT_EQ(outcome.finishedCalls, 1);
    EXPECT_TRUE(m_last->responseData() == std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_FALSE(outcome.progress.empty());
    // A chunked reply does not announce its length, and the unknown total is given as the largest
    // uint32_t. Code that shows a percentage has to treat this value apart, or it would stay near
    // zero.
    for (const auto& [received, expected] : outcome.progress)
        EXPECT_EQ(expected, 4294967295u);
    EXPECT_EQ(outcome.progress.back().first, bytes.size());
}

TEST_F(Network_LHTTPOperation, GzipRequestBodyReachesTheServerInflated)
{
    std::string event = R"({"events":[{"category":"Application","action":"Start"}]})";
    FetchOutcome outcome = fetch("util/analytics", [&](LHTTPOperation& http) {
        http.setMethod("POST");
        http.setValue_forHTTPHeaderField("application/json", "Content-Type");
        http.setValue_forHTTPHeaderField("deflate", "accept-encoding"); // the operation's own value wins
        http.setRequestData(std::vector<uint8_t>(event.begin(), event.end()));
        http.setShouldCompressRequestBody(true);
    });

    ASSERT_EQ(outcome.finishedCalls, 1) << "a transfer that got a reply succeeds, whatever its status";
    platform::Value records = control("GET", "requests")["requests"];
    ASSERT_FALSE(records.empty());
    // The newest record comes last, and the control call that asks for the list does not stand
    // behind the upload in it.
    const platform::Value& record = records[records.size() - 1];
    EXPECT_EQ(record["path"].stringValue(), "/util/analytics");
    EXPECT_EQ(record["headers"]["Content-Encoding"].stringValue(), "gzip");
    EXPECT_EQ(record["headers"]["Accept-Encoding"].stringValue(), "gzip");
    // The names are looked up by exact spelling here, so this shows that the caller's lower-case
    // field was replaced and not sent beside the operation's own.
    EXPECT_FALSE(record["headers"].contains("accept-encoding"));
    // The recorder shows the body inflated, or as Base64 of the bytes received.
    std::string body = record["body"].stringValue();
    if (body != event) {
        platform::Expected<std::vector<uint8_t>> inflated = NSData::inflate(NSData::decodeBase64(body));
        ASSERT_TRUE(inflated) << body;
        EXPECT_EQ(std::string(inflated->begin(), inflated->end()), event);
    }
}

TEST_F(Network_LHTTPOperation, DownloadReplacesTheDestinationFile)
{
    std::string bytes = noisyBytes(100 * 1024);
    putResource("pets.png", bytes);
    fs::path destination = fs::path(platform::Paths::cachesDirectory()) / "pets.png";
    fs::create_directories(destination.parent_path());
    // Longer or shorter old content must leave no trace: the file is compared as a whole below, so
    // bytes kept or appended would show.
    std::ofstream(destination) << "the old picture";

    FetchOutcome outcome = fetch("res/pets.png", [&](LHTTPOperation& http) { http.setDestinationPath(destination); });

    ASSERT_EQ(outcome.finishedCalls, 1);
    EXPECT_EQ(readWholeFile(destination), bytes);
    EXPECT_TRUE(m_last->responseData().empty()) << "a download goes to the file, not to memory";
    EXPECT_EQ(outcome.progress.back().first, bytes.size());
}

// The destination on another file system than the temporary folder: the
// download is written beside the destination and renamed there.
TEST_F(Network_LHTTPOperation, DownloadCrossesFileSystems)
{
    struct stat home {
    }, shared {};
    // A rename works only within one file system, so the test says something only if the two
    // device numbers differ. A failed stat, as with no /dev/shm, skips it as well.
    if (::stat(platform::Paths::temporaryDirectory().c_str(), &home) != 0 || ::stat("/dev/shm", &shared) != 0
        || home.st_dev == shared.st_dev)
        GTEST_SKIP() << "no second file system beside the data root";
    // /dev/shm is shared by the whole machine, and the process number keeps test programs that run
    // at the same time out of each other's folder.
    fs::path folder = fs::path("/dev/shm") / ("quillvale-download-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path destination = folder / "map.bin";
    std::ofstream(destination) << "old";
    std::string bytes = noisyBytes(20 * 1024);
    putResource("map.bin", bytes);

    FetchOutcome outcome = fetch("res/map.bin", [&](LHTTPOperation& http) { http.setDestinationPath(destination); });

    EXPECT_EQ(outcome.finishedCalls, 1);
    EXPECT_EQ(readWholeFile(destination), bytes);
    EXPECT_EQ(filesIn(folder).size(), 1u) << "nothing staged is left beside the destination";
    fs::remove_all(folder);
}

TEST_F(Network_LHTTPOperation, DroppedDownloadKeepsTheOldFileAndLeavesNoPartialFile)
{
    putResource("rig.bin", noisyBytes(64 * 1024));
    addRule(R"({"match": {"path": "res/rig.bin"}, "action": {"drop": "mid-body"}})");
    fs::path destination = fs::path(platform::Paths::cachesDirectory()) / "rig.bin";
    fs::create_directories(destination.parent_path());
    std::ofstream(destination) << "the rig that works";

    FetchOutcome outcome = fetch("res/rig.bin", [&](LHTTPOperation& http) {
        http.setDestinationPath(destination);
        // Asking for a kept connection gives the last check its meaning: otherwise the entry could
        // be missing just because no reuse was wanted.
        http.setShouldAttemptPersistentConnection(true);
    });

    // This has to stop the test on failure, since the lines below read outcome.error, which only
    // the failed block sets.
    ASSERT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error->domain, LHTTPErrorDomain);
    EXPECT_EQ(outcome.error->code, 5);
    EXPECT_EQ(outcome.error->localizedDescription(), "Stream error");
    EXPECT_EQ(outcome.error->userInfo[LHTTPErrorURLKey].stringValue(), url("res/rig.bin"));
    EXPECT_EQ(underlyingDomain(*outcome.error), "HttpTransferErrorDomain");
    // Partial data must go elsewhere first: the destination may change only when the download is
    // complete, so a broken transfer leaves a working file in use.
    EXPECT_EQ(readWholeFile(destination), "the rig that works");
    EXPECT_TRUE(m_last->connection().isNull()) << "a stream error removes the pool entry";
}

TEST_F(Network_LHTTPOperation, DestinationThatCannotBeReplacedFailsWithCode7)
{
    putResource("book.json", "{}");
    // The parent folder is not made, so the file cannot be put in its place; the server has a good
    // reply ready, and the failure is one of files and not of the transfer.
    fs::path destination = fs::path(platform::Paths::cachesDirectory()) / "no-such-folder" / "book.json";

    FetchOutcome outcome = fetch("res/book.json", [&](LHTTPOperation& http) { http.setDestinationPath(destination); });

    ASSERT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error->code, 7);
    EXPECT_EQ(underlyingDomain(*outcome.error), platform::FileErrorDomain);
    EXPECT_FALSE(outcome.error->userInfo.contains(LHTTPErrorURLKey)) << "codes 6 and 7 carry only the underlying error";
}

// Sequential downloads that ask for a persistent connection; the server counts
// the connections it accepted (the stats request itself adds one).
struct KeepAliveCase {
    const char* name;
    const char* flags; // server flags, or empty
    const char* rule; // action of a rule on every download, or empty
    bool persistent;
    uint64_t connections; // for the two downloads
};

class Network_LHTTPOperationKeepAlive : public Network_LHTTPOperation,
                                        public ::testing::WithParamInterface<KeepAliveCase> { };

TEST_P(Network_LHTTPOperationKeepAlive, ReusesConnectionsAsTheReplyAllows)
{
    const KeepAliveCase& param = GetParam();
    putResource("a.bin", noisyBytes(4096));
    putResource("b.bin", noisyBytes(4096));
    // An empty text means that the case needs no flags, and looking at its first character is
    // enough to tell.
    if (*param.flags)
        control("POST", "flags", param.flags);
    // Any path with count 0 makes the rule hold for both downloads and not just for the first.
    if (*param.rule)
        addRule(std::string(R"({"match": {"path": "*", "count": 0}, "action": )") + param.rule + "}");
    // Cleared only after the flags and rules are set, because those control calls use connections
    // that would otherwise be counted with the downloads.
    control("DELETE", "stats");

    for (const char* name : { "res/a.bin", "res/b.bin" }) {
        FetchOutcome outcome
            = fetch(name, [&](LHTTPOperation& http) { http.setShouldAttemptPersistentConnection(param.persistent); });
        ASSERT_EQ(outcome.finishedCalls, 1) << name;
    }

    EXPECT_EQ(connectionsSinceReset(), param.connections + 1);
}

// The edge lies between max=5 and max=6: at 5 the connection is given up after the first download
// and two are needed, at 6 it serves both. A reply without a Keep-Alive header still allows reuse,
// "Connection: close" forbids it, and without a wish for persistence the second download opens a
// new connection whatever the server offers.
INSTANTIATE_TEST_SUITE_P(Network_LHTTPOperation, Network_LHTTPOperationKeepAlive,
    ::testing::Values(KeepAliveCase { "Max100", R"({"keepAlive": "timeout=15, max=100"})", "", true, 1 },
        KeepAliveCase { "NoKeepAliveHeader", R"({"keepAlive": "none"})", "", true, 1 },
        KeepAliveCase { "Max5", "", R"({"headers": {"Keep-Alive": "timeout=15, max=5"}})", true, 2 },
        KeepAliveCase { "Max6", "", R"({"headers": {"Keep-Alive": "timeout=15, max=6"}})", true, 1 },
        KeepAliveCase { "ConnectionClose", "", R"({"headers": {"Connection": "close"}})", true, 2 },
        KeepAliveCase { "NotAskedFor", R"({"keepAlive": "timeout=15, max=100"})", "", false, 2 }),
    [](const ::testing::TestParamInfo<KeepAliveCase>& info) { return std::string(info.param.name); });

TEST_F(Network_LHTTPOperation, KeptConnectionWaitsIdleInThePoolForTheAnnouncedTime)
{
    putResource("a.bin", "alpha");
    control("POST", "flags", R"({"keepAlive": "timeout=7, max=100"})");

    FetchOutcome outcome
        = fetch("res/a.bin", [&](LHTTPOperation& http) { http.setShouldAttemptPersistentConnection(true); });

    ASSERT_EQ(outcome.finishedCalls, 1);
    EXPECT_TRUE(m_last->connectionCanBeReused());
    // In seconds, taken from the timeout=7 that the server announced.
    EXPECT_EQ(m_last->connectionTimeout(), 7.0);
    EXPECT_NE(m_last->requestId(), 0u);
    platform::Value entry = m_last->connection();
    ASSERT_TRUE(entry.isDictionary());
    EXPECT_EQ(entry["host"].stringValue(), "127.0.0.1");
    EXPECT_EQ(entry["port"].stringValue(), std::to_string(m_server.port()));
    // An entry in use names its request, an idle one has an expiry time; the two checks together
    // show a connection that waits to be used again.
    EXPECT_FALSE(entry.contains("request")) << "idle after the transfer";
    EXPECT_TRUE(entry.contains("expires"));
}

// One pool entry per scheme, host and port, reused by sequential downloads; idle
// entries go once their idle life has passed (a manual clock stands in for the wait).
TEST_F(Network_LHTTPOperation, PoolKeepsAnEntryPerHostAndDropsExpiredOnes)
{
    // Puts a manual clock ahead of real time for one call, so that entries whose time ends within
    // secondsAhead are dropped without waiting. The override ends with the lambda, and the
    // transfers run on the usual clock.
    auto expireAllIdle = [](double secondsAhead) {
        platform::ManualClock later(platform::RealClock::instance().now() + secondsAhead);
        platform::Clock::ScopedOverride scope(later);
        LHTTPOperation::expirePersistentConnections();
    };
    // The pool is shared by the whole process and may hold entries for other servers, so only
    // those with this server's port are taken.
    auto entriesForOurPort = [this] {
        std::vector<platform::Value> found;
        platform::Value pool = LHTTPOperation::persistentConnections();
        for (const platform::Value& entry : pool.arrayItems())
            if (entry["port"].stringValue() == std::to_string(m_server.port()))
                found.push_back(entry);
        return found;
    };
    // An hour is far beyond the idle times announced in these tests, so what earlier tests left
    // behind is gone before the counting starts.
    expireAllIdle(3600);
    putResource("a.bin", "alpha");
    control("POST", "flags", R"({"keepAlive": "timeout=15, max=100"})");
    std::string local = "http://localhost:" + std::to_string(m_server.port()) + "/res/a.bin";

    std::vector<platform::Value> used;
    // All three targets reach the same server, but the pool goes by the text of the host: the two
    // numeric ones share an entry, and "localhost" gets its own.
    for (const std::string& target : { url("res/a.bin"), url("res/a.bin"), local }) {
        FetchOutcome outcome
            = fetchURL(target, [](LHTTPOperation& http) { http.setShouldAttemptPersistentConnection(true); });
        ASSERT_EQ(outcome.finishedCalls, 1) << target;
        used.push_back(m_last->connection());
    }

    EXPECT_EQ(used[0]["id"], used[1]["id"]);
    EXPECT_NE(used[0]["id"], used[2]["id"]);
    EXPECT_EQ(used[2]["host"].stringValue(), "localhost");
    EXPECT_EQ(entriesForOurPort().size(), 2u);
    // The lead is added to the real time of the call, so 10 leaves about 5 seconds for the time
    // that has passed since the entries became idle, while 16 is past their 15 seconds in any
    // case.
    expireAllIdle(10);
    EXPECT_EQ(entriesForOurPort().size(), 2u) << "still within the 15 seconds";
    expireAllIdle(16);
    EXPECT_TRUE(entriesForOurPort().empty());
}

TEST_F(Network_LHTTPOperation, ReplyIsRefusedBeyondItsSizeLimit)
{
    putResource("big.bin", noisyBytes(64 * 1024));

    FetchOutcome outcome
        = fetch("res/big.bin", [&](LHTTPOperation& http) { http.setMaximumResponseLength(16 * 1024); });

    ASSERT_EQ(outcome.failedCalls, 1);
    // Code 6 stands for a reply over its limit as well as for bad gzip, as the next test shows, so
    // the underlying domain has to be checked too.
    EXPECT_EQ(outcome.error->code, 6);
    EXPECT_EQ(underlyingDomain(*outcome.error), LHTTPResponseLimitErrorDomain);
    // 16u << 20 is 16 * 1048576 = 16777216 bytes, four times as long in digits as the 16384 set
    // above; a change of this default is meant to be noticed here.
    EXPECT_EQ(LHTTPOperation::kDefaultMemoryResponseLimit, 16u << 20);
}

TEST_F(Network_LHTTPOperation, CorruptGzipFailsWithCode6)
{
    putResource("strings.json", compressibleText(8 * 1024));
    addRule(R"({"match": {"path": "res/strings.json"}, "action": {"gzip": "corrupt"}})");

    FetchOutcome outcome = fetch("res/strings.json");

    ASSERT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error->code, 6);
    EXPECT_EQ(underlyingDomain(*outcome.error), LZipErrorDomain);
}

// A small reply that inflates to a gigabyte: refused as soon as the limit is
// passed, and the memory reply never grows past it.
TEST_F(Network_LHTTPOperation, DecompressionBombIsRefusedWithBoundedMemory)
{
    // 1073741824 bytes are 1024 MB, 64 times the default limit of 16 MB, which this transfer
    // leaves in place.
    addRule(R"({"match": {"path": "util/checkTime"}, "action": {"gzip": "bomb", "inflatedBytes": 1073741824}})");

    FetchOutcome outcome = fetch("util/checkTime.signed", [](LHTTPOperation& http) { http.setMethod("POST"); });

    ASSERT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error->code, 6);
    // The sizes seen during the transfer and the size at the end are both checked: a reply that
    // grew too far and was then dropped would pass the second check alone.
    EXPECT_LE(outcome.largestResponseDuringProgress, LHTTPOperation::kDefaultMemoryResponseLimit);
    EXPECT_LE(m_last->responseData().size(), LHTTPOperation::kDefaultMemoryResponseLimit);
    EXPECT_LT(m_last->responseBytesReceived(), 4u << 20) << "stopped soon after the limit";
}

struct StallCase {
    const char* name;
    // The point at which the server goes silent, put into the rule as the value of "when".
    const char* when;
};

class Network_LHTTPOperationStall : public Network_LHTTPOperation, public ::testing::WithParamInterface<StallCase> { };

// A server that stops sending ends the transfer after the stall time-out, with
// the library's time-out as the underlying error, and nothing hangs.
TEST_P(Network_LHTTPOperationStall, StalledServerEndsInTimeOut)
{
    // One second ends the transfer long before the server's 120 seconds are over, and well within
    // the 30 that runUntilCompleted() allows.
    m_environment.set("QUILLVALE_STALL_TIMEOUT", "1");
    putResource("slow.bin", noisyBytes(32 * 1024));
    addRule(std::string(R"({"match": {"path": "res/slow.bin"}, "action": {"stall": {"seconds": 120, "when": ")")
        + GetParam().when + R"("}}})");

    FetchOutcome outcome = fetch("res/slow.bin");

    ASSERT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error->code, 5);
    EXPECT_EQ(underlyingDomain(*outcome.error), "HttpTransferErrorDomain");
    EXPECT_EQ(underlyingCode(*outcome.error), 28) << "the library's time-out";
}

// Bytes that keep coming, however slowly, and time spent in a block are no stall: a
// trickled reply and one whose progress block holds the transfer up each take longer
// than the stall time-out and still arrive whole.
TEST_F(Network_LHTTPOperation, ASlowButMovingReplyAndASlowBlockAreNoStall)
{
    m_environment.set("QUILLVALE_STALL_TIMEOUT", "1");
    const std::string bytes = noisyBytes(10 * 1024);
    putResource("drip.bin", bytes);
    // 10240 bytes at 4096 a second take about 2.5 seconds, more than the stall time-out of 1
    // second for the whole reply, while the gaps between bytes stay short.
    addRule(R"({"match": {"path": "res/drip.bin"}, "action": {"rate": 4096}})");
    putResource("held.bin", noisyBytes(32 * 1024));
    addRule(R"({"match": {"path": "res/held.bin"}, "action": {"rate": 32768}})");

    platform::RealClock& clock = platform::RealClock::instance();
    double start = clock.now();
    FetchOutcome dripped = fetch("res/drip.bin");
    // Guards the test itself: a reply that came at full speed would prove nothing about stalls.
    EXPECT_GT(clock.now() - start, 1.5) << "the reply came faster than its rule lets it";
    ASSERT_EQ(dripped.finishedCalls, 1) << (dripped.error ? dripped.error->description() : "");
    EXPECT_TRUE(m_last->responseData() == std::vector<uint8_t>(bytes.begin(), bytes.end()));

    bool held = false;
    FetchOutcome slowBlock = fetch("res/held.bin", [&](LHTTPOperation& http) {
        // Takes the place of the block from operation(), so slowBlock.progress stays empty.
        http.setProgressBlock([&held](uint32_t, uint32_t) {
            // exchange returns the old value, so only the first call sleeps. Its 1.5 seconds
            // exceed the stall time-out while the transfer waits for the block to return, and that
            // wait must not count as silence from the server.
            if (!std::exchange(held, true))
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        });
    });
    EXPECT_TRUE(held);
    ASSERT_EQ(slowBlock.finishedCalls, 1) << (slowBlock.error ? slowBlock.error->description() : "");
    EXPECT_EQ(m_last->responseData().size(), size_t(32 * 1024));
}

// A peer that trickles its reply a byte at a time never stalls; the request's deadline
// ends it all the same, with the library's time-out.
TEST_F(Network_LHTTPOperation, TrickledReplyEndsAtTheRequestDeadline)
{
    // At one byte a second no gap should reach the stall limit of 1.5 seconds, and the 600 bytes
    // would need 600 seconds, so the deadline of 3 seconds is what has to end the transfer.
    m_environment.set("QUILLVALE_STALL_TIMEOUT", "1.5");
    m_environment.set("QUILLVALE_REQUEST_TIMEOUT", "3");
    putResource("trickle.bin", noisyBytes(600));
    addRule(R"({"match": {"path": "res/trickle.bin"}, "action": {"rate": 1}})");

    platform::RealClock& clock = platform::RealClock::instance();
    double start = clock.now();
    FetchOutcome outcome = fetch("res/trickle.bin");
    double took = clock.now() - start;

    ASSERT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error->code, 5);
    EXPECT_EQ(underlyingCode(*outcome.error), 28) << "the library's time-out";
    // A stall and a passed deadline share the code 28, so the text decides: a stall would say "no
    // data received".
    EXPECT_EQ(outcome.error->userInfo[LHTTPUnderlyingErrorKey]["NSLocalizedDescription"].stringValue().find(
                  "no data received"),
        std::string::npos)
        << "bytes kept coming: no stall";
    EXPECT_GE(outcome.progress.size(), 2u) << "the reply was moving";
    // Well above the stall limit of 1.5 seconds and a little below the deadline of 3, so that
    // small differences between clocks do not matter.
    EXPECT_GT(took, 2.5);
}

INSTANTIATE_TEST_SUITE_P(Network_LHTTPOperation, Network_LHTTPOperationStall,
    ::testing::Values(StallCase { "BeforeHeaders", "before-headers" }, StallCase { "MidBody", "mid-body" }),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

TEST_F(Network_LHTTPOperation, RedirectIsFollowedOverHttpOnly)
{
    putResource("target.txt", "the real thing");
    // The redirect has a body of its own, so the comparison below also shows that "moved" does not
    // end up in front of the real reply.
    addRule(
        std::string(R"({"match": {"path": "res/moved.txt", "count": 0}, "action": {"status": 302, "body": "moved", )")
        + R"("headers": {"Location": ")" + url("res/target.txt") + R"("}}})");
    // If a redirect could leave HTTP, a server could have a local file read and returned as the
    // reply. The transfer has to end with an error and without data.
    addRule(R"({"match": {"path": "res/secret.txt", "count": 0},
                "action": {"status": 302, "headers": {"Location": "file:///etc/passwd"}}})");

    FetchOutcome followed = fetch("res/moved.txt");
    ASSERT_EQ(followed.finishedCalls, 1);
    EXPECT_EQ(std::string(m_last->responseData().begin(), m_last->responseData().end()), "the real thing");
    EXPECT_EQ(m_last->responseStatusCode(), 200u);

    FetchOutcome refused = fetch("res/secret.txt");
    ASSERT_EQ(refused.failedCalls, 1);
    EXPECT_EQ(refused.error->code, 5);
    EXPECT_TRUE(m_last->responseData().empty());
}

// The reply's headers are the final reply's (not the redirect's), a name sent twice in
// any case is one field with both values joined, under the later spelling.
TEST_F(Network_LHTTPOperation, ReplyHeadersAreTheFinalReplysWithRepeatedNamesJoined)
{
    putResource("tagged.txt", "tagged");
    // Two names that differ only in case are one field in HTTP; their values are joined in the
    // order sent, "a" before "b".
    addRule(R"({"match": {"path": "res/tagged.txt"}, "action": {"headers": {"X-Tag": "a", "x-tag": "b"}}})");
    addRule(std::string(R"({"match": {"path": "res/hop.txt"}, "action": {"status": 302, "headers": {"Location": ")")
        + url("res/tagged.txt") + R"(", "X-Hop": "redirect"}}})");

    FetchOutcome outcome = fetch("res/hop.txt");

    ASSERT_EQ(outcome.finishedCalls, 1);
    EXPECT_EQ(m_last->responseStatusCode(), 200u);
    // responseHeaderValue() ignores case, while the dictionary below goes by exact spelling and
    // has "x-tag" but no "X-Tag".
    EXPECT_EQ(m_last->responseHeaderValue("X-TAG"), "a, b");
    // A field that the final reply does not have reads as an empty text.
    EXPECT_EQ(m_last->responseHeaderValue("X-Hop"), "");
    const platform::Value& headers = m_last->responseHeaders();
    ASSERT_TRUE(headers.isDictionary());
    EXPECT_EQ(headers["x-tag"].stringValue(), "a, b");
    EXPECT_FALSE(headers.contains("X-Tag"));
    EXPECT_FALSE(headers.contains("X-Hop"));
    // "tagged" has 6 characters, so this length belongs to the final reply.
    EXPECT_EQ(headers["Content-Length"].stringValue(), "6");
}

TEST_F(Network_LHTTPOperation, CancellingARunningDownloadFailsOnceAndDeletesThePartialFile)
{
    putResource("trickle.bin", noisyBytes(32 * 1024));
    // 32768 bytes at 4096 a second need about 8 seconds, so the transfer is still running at its
    // first progress call.
    addRule(R"({"match": {"path": "res/trickle.bin"}, "action": {"rate": 4096}})");
    fs::path destination = fs::path(platform::Paths::cachesDirectory()) / "trickle.bin";
    fs::create_directories(destination.parent_path());

    FetchOutcome outcome;
    Ref<LHTTPOperation> http = operation(url("res/trickle.bin"), outcome);
    http->setDestinationPath(destination);
    // Takes the place of the block from operation(), so it has to record the progress itself.
    http->setProgressBlock([&outcome, http](uint32_t received, uint32_t expected) {
        outcome.progress.emplace_back(received, expected);
        http->cancel(); // from the main thread, while the network thread waits for this block
    });
    http->start();
    ASSERT_TRUE(runUntilCompleted(outcome));

    EXPECT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.finishedCalls, 0);
    // A cancelled transfer has code 1 and not the 5 of a broken one, so a caller can tell its own
    // stop from a network failure.
    EXPECT_EQ(outcome.error->code, 1);
    EXPECT_EQ(outcome.error->localizedDescription(), "Request was cancelled");
    EXPECT_TRUE(http->isCancelled());
    EXPECT_TRUE(http->isFinished());
    EXPECT_FALSE(fs::exists(destination));
    http->cancel(); // after the end: nothing more happens
    EXPECT_EQ(outcome.failedCalls, 1);
}

// Cancelled from the main thread while the transfer runs: cancel() returns once the run
// thread has stopped it, with the partial file gone and the failed block run, though the
// network thread was waiting for the main thread's progress blocks meanwhile.
TEST_F(Network_LHTTPOperation, CancelWaitsUntilTheRunThreadHasStoppedTheTransfer)
{
    putResource("slow.bin", noisyBytes(64 * 1024));
    // 65536 bytes at 8192 a second last about 8 seconds, long enough to see two progress calls and
    // still cancel in the middle.
    addRule(R"({"match": {"path": "res/slow.bin"}, "action": {"rate": 8192}})");
    fs::path destination = fs::path(platform::Paths::cachesDirectory()) / "slow.bin";
    fs::create_directories(destination.parent_path());

    FetchOutcome outcome;
    Ref<LHTTPOperation> http = operation(url("res/slow.bin"), outcome);
    http->setDestinationPath(destination);
    http->start();
    platform::RunLoop& loop = platform::RunLoop::main();
    // Waiting for the second progress call makes cancel() meet a transfer with data on its way and
    // not one that is still connecting.
    ASSERT_TRUE(loop.runUntil([&] { return outcome.progress.size() >= 2; }, loop.now() + 30));
    http->cancel();

    // These checks follow cancel() without a turn of the main loop by the test, which is what
    // shows that cancel() itself waited and had the failed block run.
    EXPECT_TRUE(http->isFinished());
    EXPECT_EQ(outcome.failedCalls, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 1);
    EXPECT_EQ(outcome.finishedCalls, 0);
    EXPECT_FALSE(fs::exists(destination));
    // The name is looked for anywhere in the file names, so a staged file with something added
    // before or after it is found too.
    for (const fs::path& file : filesIn(destination.parent_path()))
        EXPECT_EQ(file.filename().string().find("slow.bin"), std::string::npos) << "left behind: " << file;
    // The completion block posts to the main loop and writes into outcome, so the loop has to run
    // that work before outcome goes out of scope.
    ASSERT_TRUE(runUntilCompleted(outcome));
}

TEST_F(Network_LHTTPOperation, CancelledBeforeStartFailsWithCode1WhenStarted)
{
    FetchOutcome outcome;
    Ref<LHTTPOperation> http = operation(url("res/none.bin"), outcome);
    // start() after cancel() still brings the operation to its usual end, with the failed block
    // and the completion, so an owner that waits for either is not left waiting.
    http->cancel();
    http->start();
    ASSERT_TRUE(runUntilCompleted(outcome));
    EXPECT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error->code, 1);
    EXPECT_TRUE(http->isFinished());
}

struct BadTargetCase {
    const char* name;
    // Used as it stands, without the server's base URL, and expected back unchanged in the error.
    const char* url;
    int code;
};

class Network_LHTTPOperationBadTarget : public Network_LHTTPOperation,
                                        public ::testing::WithParamInterface<BadTargetCase> { };

TEST_P(Network_LHTTPOperationBadTarget, FailsAsATransferError)
{
    FetchOutcome outcome = fetchURL(GetParam().url);
    ASSERT_EQ(outcome.failedCalls, 1);
    EXPECT_EQ(outcome.error->code, GetParam().code);
    EXPECT_EQ(outcome.error->userInfo[LHTTPErrorURLKey].stringValue(), GetParam().url);
}

// A text without a scheme is refused with code 2. A complete URL with a scheme that is not allowed
// and one whose port refuses the connection both end with code 5, like any broken transfer.
INSTANTIATE_TEST_SUITE_P(Network_LHTTPOperation, Network_LHTTPOperationBadTarget,
    ::testing::Values(BadTargetCase { "RelativePath", "user/login", 2 },
        BadTargetCase { "FileScheme", "file:///etc/passwd", 5 },
        BadTargetCase { "RefusedConnection", "http://127.0.0.1:9/user/login", 5 }),
    [](const ::testing::TestParamInfo<BadTargetCase>& info) { return std::string(info.param.name); });

// Blocks may run on an operation queue instead of the main thread.
TEST_F(Network_LHTTPOperation, BlocksRunOnTheChosenQueue)
{
    putResource("q.txt", "queued");
    Ref<platform::OperationQueue> queue = makeRef<platform::OperationQueue>("Blocks", 1);
    // Atomic because the finished block writes it on the queue's thread and the test reads it on
    // the main thread.
    std::atomic<bool> onQueue { false };
    std::atomic<bool> done { false };
    Ref<LHTTPOperation> http = makeRef<LHTTPOperation>();
    http->setUrl(url("res/q.txt"));
    http->setRunThread(m_network);
    http->setDispatchQueue(queue.get());
    http->setFinishedBlock([&] { onQueue = platform::OperationQueue::currentQueue() == queue.get(); });
    // The completion posts to the main loop so that the wait below sees the end, although the
    // finished block runs elsewhere.
    http->setCompletionBlock([&] { platform::RunLoop::main().perform([&] { done = true; }); });
    http->start();
    platform::RunLoop& loop = platform::RunLoop::main();
    ASSERT_TRUE(loop.runUntil([&] { return done.load(); }, loop.now() + 30));
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(std::string(http->responseData().begin(), http->responseData().end()), "queued");
}

// An HTTP/1.0 reply without "Connection: keep-alive" (openssl's status page,
// over https) leaves nothing to reuse.
TEST_F(Network_LHTTPOperation, Http10ReplyWithoutKeepAliveIsNotReused)
{
    if (!TlsTestServer::available())
        GTEST_SKIP() << "the openssl program is not installed (scripts/setup installs it)";
    // Its folder lies beside the temporary folder and not in it, since TearDown() requires that
    // one to be empty.
    TlsTestServer peer(fs::path(platform::Paths::temporaryDirectory()).parent_path() / "tls", "127.0.0.1");
    ASSERT_TRUE(peer.start());
    FetchOutcome outcome;
    {
        // The peer's certificate is named as the CA file for this one transfer; the block ends the
        // setting before the checks.
        testsupport::ScopedEnvironment trusted("QUILLVALE_CA_FILE", peer.certificate().string());
        outcome = fetchURL(peer.url(), [](LHTTPOperation& http) { http.setShouldAttemptPersistentConnection(true); });
    }

    ASSERT_EQ(outcome.finishedCalls, 1) << (outcome.error ? outcome.error->description() : "");
    // The ninth character is the space after the version, so the version has to be 1.0 exactly.
    EXPECT_EQ(m_last->responseStatusLine().substr(0, 9), "HTTP/1.0 ");
    EXPECT_FALSE(m_last->connectionCanBeReused());
    EXPECT_TRUE(m_last->connection().isNull()) << "its pool entry is gone with the connection";
}

TEST_F(Network_LHTTPOperation, ActivityIndicatorShowsWhileTransfersRun)
{
    putResource("a.bin", noisyBytes(8192));
    struct Indicator final : LNetworkActivityIndicatorServices {
        // Guards shown, because the change may be reported on another thread than the one that
        // reads the list.
        std::mutex lock;
        std::vector<bool> shown;
        void setNetworkActivityIndicatorVisible(bool visible) override
        {
            std::lock_guard guard(lock);
            shown.push_back(visible);
        }
    };
    Ref<Indicator> indicator = makeRef<Indicator>();
    platform::Services::set<LNetworkActivityIndicatorServices>(indicator);

    FetchOutcome outcome = fetch("res/a.bin");

    EXPECT_TRUE(outcome.indicatorShownAtFinish);
    EXPECT_FALSE(LNetworkActivityIndicatorVisible());
    std::lock_guard guard(indicator->lock);
    // One entry for each change of visibility: on with the transfer's start, off after its end,
    // and no repeats between.
    EXPECT_EQ(indicator->shown, (std::vector<bool> { true, false }));
}

TEST(Network_LNetworkActivity, UnmatchedStopIsAnAssertionAndTheCountStaysAtZero)
{
    // Two starts and one stop leave the count at 1, so the indicator stays on; only the second
    // stop brings it to 0 and turns it off.
    LNetworkActivityStarted();
    LNetworkActivityStarted();
    LNetworkActivityStopped();
    EXPECT_TRUE(LNetworkActivityIndicatorVisible());
    LNetworkActivityStopped();
    EXPECT_FALSE(LNetworkActivityIndicatorVisible());
    EXPECT_THROW(LNetworkActivityStopped(), platform::AssertionFailedException);
    EXPECT_EQ(LNetworkActivityCount(), 0);
    // The refused stop must not have lowered the count: from -1 this start would reach only 0, and
    // the indicator would stay off during a transfer.
    LNetworkActivityStarted();
    EXPECT_EQ(LNetworkActivityCount(), 1);
    // Brings the count of the whole process back to 0, which TearDown() of the operation tests
    // checks.
    LNetworkActivityStopped();
}

// The indicator is kept between transfers: a new registration takes over at the next
// change, and the one before it hears nothing more.
TEST(Network_LNetworkActivity, ANewIndicatorTakesOverFromTheOneBefore)
{
    struct Indicator final : LNetworkActivityIndicatorServices {
        std::vector<bool> shown;
        void setNetworkActivityIndicatorVisible(bool visible) override { shown.push_back(visible); }
    };
    Ref<Indicator> first = makeRef<Indicator>();
    Ref<Indicator> second = makeRef<Indicator>();
    platform::Services::set<LNetworkActivityIndicatorServices>(first);
    // A full start and stop puts the first indicator into use before the second is registered;
    // otherwise nothing would have been kept that could wrongly go on hearing changes.
    LNetworkActivityStarted();
    LNetworkActivityStopped();
    platform::Services::set<LNetworkActivityIndicatorServices>(second);
    LNetworkActivityStarted();
    LNetworkActivityStopped();
    EXPECT_EQ(first->shown, (std::vector<bool> { true, false }));
    EXPECT_EQ(second->shown, (std::vector<bool> { true, false }));
}

// Each start looks at the pool's clock and lock only while an entry waits idle: the count
// of idle entries follows every change, so an idle connection still goes at its time.
TEST(Network_LHTTPConnectionPool, IdleEntriesAreCountedThroughEveryChangeAndExpireOnTime)
{
    LHTTPConnectionPool& pool = LHTTPConnectionPool::shared();
    // Infinity is later than any expiry, so the idle entries of earlier tests all go. The pool is
    // shared by the process, and the counting below has to start with none.
    pool.expire(std::numeric_limits<double>::infinity());
    ASSERT_FALSE(pool.hasIdleEntries());
    const std::optional<std::string> port = "1";

    // Only the pool's records are exercised here, and no transfer is started, so a host name that
    // cannot be resolved will do.
    LHTTPConnectionPool::Checkout busy = pool.checkOut("http", "pool.invalid", port, 0);
    EXPECT_FALSE(pool.hasIdleEntries()) << "a new entry is busy";
    // release() with an expiry time keeps the entry as idle and returns true; with nullopt it
    // drops the entry and returns false, as the second release below shows.
    EXPECT_TRUE(pool.release(busy.entryId, 10.0));
    EXPECT_TRUE(pool.hasIdleEntries());
    LHTTPConnectionPool::Checkout reused = pool.checkOut("http", "pool.invalid", port, 0);
    EXPECT_TRUE(reused.reusesIdleEntry);
    EXPECT_FALSE(pool.hasIdleEntries());
    EXPECT_FALSE(pool.release(reused.entryId, std::nullopt)) << "closed with its transfer";
    EXPECT_FALSE(pool.hasIdleEntries());

    LHTTPConnectionPool::Checkout kept = pool.checkOut("http", "pool.invalid", port, 0);
    // An expiry is a point in time and not a duration, so it is set from the real clock, and the
    // manual clocks below are placed just before it and on it.
    const double now = platform::RealClock::instance().now();
    EXPECT_TRUE(pool.release(kept.entryId, now + 5));
    ASSERT_TRUE(pool.hasIdleEntries());
    auto expireAt = [](double time) {
        platform::ManualClock clock(time);
        platform::Clock::ScopedOverride scope(clock);
        LHTTPOperation::expirePersistentConnections();
    };
    expireAt(now + 4);
    EXPECT_TRUE(pool.describeEntry(kept.entryId).isDictionary()) << "within its idle life";
    // The edge belongs to the expired side: at now + 4 the entry stays, at exactly now + 5 it is
    // gone, and the idle count has to follow.
    expireAt(now + 5);
    EXPECT_TRUE(pool.describeEntry(kept.entryId).isNull());
    EXPECT_FALSE(pool.hasIdleEntries());
}
