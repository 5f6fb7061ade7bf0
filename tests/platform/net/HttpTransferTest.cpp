// The libcurl transfer layer: transfers driven inside a thread's run loop,
// against the local game server and a TLS peer.

#include "platform/net/HttpTransfer.h"
#include "platform/net/HttpTransferDriver.h"
#include "platform/net/HttpTransferSettings.h"

#include "GameServerProcess.h"
#include "TlsTestServer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "support/ScopedEnvironment.h"
#include "support/ThreadSleep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using platform::HttpResponseHead;
using platform::HttpTransfer;
namespace fs = std::filesystem;

namespace {

// What one transfer's handlers saw.
struct Result {
    std::vector<HttpResponseHead> heads;
    std::string body;
    std::optional<platform::Error> error;
    int completions = 0;
    bool handlersOnDrivingThread = true;
};

// Fills `result` from the transfer's handlers; `drivingThread` is where they must run.
void record(HttpTransfer& transfer, Result& result, std::thread::id drivingThread)
{
    transfer.setResponseHeadHandler([&result, drivingThread](const HttpResponseHead& head) {
        result.handlersOnDrivingThread &= std::this_thread::get_id() == drivingThread;
        result.heads.push_back(head);
        return true;
    });
    transfer.setDataHandler([&result, drivingThread](const uint8_t* bytes, size_t length) {
        result.handlersOnDrivingThread &= std::this_thread::get_id() == drivingThread;
        result.body.append(reinterpret_cast<const char*>(bytes), length);
        return true;
    });
    transfer.setCompletionHandler([&result, drivingThread](const platform::Expected<void>& outcome) {
        result.handlersOnDrivingThread &= std::this_thread::get_id() == drivingThread;
        if (!outcome)
            result.error = outcome.error();
        ++result.completions;
    });
}

bool runMainLoopUntil(const std::function<bool()>& condition, double seconds = 30)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    return loop.runUntil(condition, loop.now() + seconds);
}

// One transfer on the main thread's run loop, to its end.
// A POST without a body given sends an empty one.
Result fetchOnMainLoop(const std::string& url, const std::string& method = "GET",
    std::optional<std::string> body = std::nullopt, platform::HttpHeaderList headers = {})
{
    Result result;
    Ref<HttpTransfer> transfer = HttpTransfer::create();
    transfer->setUrl(url);
    transfer->setMethod(method);
    transfer->setHeaders(std::move(headers));
    if (!body && method == "POST")
        body.emplace();
    if (body)
        transfer->setBody(std::vector<uint8_t>(body->begin(), body->end()));
    record(*transfer, result, std::this_thread::get_id());
    EXPECT_FALSE(transfer->start());
    EXPECT_TRUE(runMainLoopUntil([&] { return result.completions > 0; })) << url;
    return result;
}

std::string noisyBytes(size_t length, uint32_t seed)
{
    std::string bytes(length, '\0');
    for (char& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    return bytes;
}

// A socket bound to a free loopback port, listening with `backlog` (< 0: not listening),
// and that port.
std::pair<int, uint16_t> loopbackSocket(int backlog)
{
    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), length), 0);
    if (backlog >= 0)
        EXPECT_EQ(::listen(descriptor, backlog), 0);
    EXPECT_EQ(::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length), 0);
    return { descriptor, ntohs(address.sin_port) };
}

} // namespace

class Platform_HttpTransfer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()) << m_server.error(); }

    void putResource(const std::string& name, const std::string& bytes)
    {
        std::ofstream(fs::path(m_server.contentFolder()) / name, std::ios::binary)
            .write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::string url(const std::string& path) const { return m_server.baseURL() + path; }

    void addRule(const std::string& rule)
    {
        Result result = fetchOnMainLoop(url("__control/rules"), "POST", rule);
        ASSERT_FALSE(result.error) << result.error->description();
        ASSERT_EQ(result.heads.back().statusCode, 200u) << result.body;
    }

    GameServerProcess m_server;
};

// Trickled replies take about half a second each: driven by one thread, their
// bytes still arrive interleaved, and each arrives whole.
TEST_F(Platform_HttpTransfer, OneThreadDrivesManyTransfersAtOnce)
{
    constexpr int kCount = 4;
    // Two seconds each at the server's rate, so all four are under way together even on a busy machine.
    constexpr size_t kLength = 16384;
    for (int i = 0; i < kCount; ++i) {
        putResource("slow" + std::to_string(i) + ".bin", noisyBytes(kLength, uint32_t(i + 1)));
        addRule(R"({"match": {"path": "res/slow)" + std::to_string(i) + R"(.bin"}, "action": {"rate": 8192}})");
    }
    Ref<platform::Thread> network = makeRef<platform::Thread>("Network");
    network->start();
    std::thread::id networkId;
    network->performAndWait([&] { networkId = std::this_thread::get_id(); });

    Result results[kCount];
    size_t mostInFlight = 0; // transfers under way when a chunk arrived (network thread)
    std::atomic<int> ended { 0 };
    std::vector<Ref<HttpTransfer>> transfers;
    network->performAndWait([&] {
        for (int i = 0; i < kCount; ++i) {
            Ref<HttpTransfer> transfer = HttpTransfer::create();
            transfer->setUrl(url("res/slow" + std::to_string(i) + ".bin"));
            record(*transfer, results[i], networkId);
            transfer->setDataHandler([&, i](const uint8_t* bytes, size_t length) {
                mostInFlight = std::max(mostInFlight, platform::HttpTransferDriver::current().activeTransferCount());
                results[i].body.append(reinterpret_cast<const char*>(bytes), length);
                return true;
            });
            transfer->setCompletionHandler([&, i](const platform::Expected<void>& outcome) {
                if (!outcome)
                    results[i].error = outcome.error();
                ++results[i].completions;
                platform::RunLoop::main().perform([&] { ++ended; });
            });
            ASSERT_FALSE(transfer->start());
            transfers.push_back(transfer);
        }
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return ended == kCount; }));

    for (int i = 0; i < kCount; ++i) {
        EXPECT_FALSE(results[i].error) << i;
        EXPECT_EQ(results[i].completions, 1);
        EXPECT_TRUE(results[i].handlersOnDrivingThread);
        EXPECT_EQ(results[i].body, noisyBytes(kLength, uint32_t(i + 1))) << i;
    }
    // All four were under way together on the one thread.
    EXPECT_EQ(mostInFlight, size_t(kCount));
    network->performAndWait([&] { EXPECT_EQ(platform::HttpTransferDriver::current().activeTransferCount(), 0u); });
}

// A driving thread sleeps in the library's wait only while a transfer runs: without one
// it sleeps as any loop does, on its futex word, and a block posted to it (a transfer
// handed over) wakes it there.
TEST_F(Platform_HttpTransfer, TheDrivingThreadWaitsInTheLibraryOnlyWhileATransferRuns)
{
    putResource("slow.bin", noisyBytes(8192, 3));
    addRule(R"({"match": {"path": "res/slow.bin"}, "action": {"rate": 8192}})");
    Ref<platform::Thread> network = makeRef<platform::Thread>("Network");
    network->start();
    pid_t networkThread = 0;
    std::thread::id networkId;
    network->performAndWait([&] {
        networkThread = ::gettid();
        networkId = std::this_thread::get_id();
        platform::HttpTransferDriver::current();
    });
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(testsupport::waitUntilThreadSleepsIn(networkThread, { SYS_futex }));
        network->performAndWait([] {});
    }

    Result result;
    Ref<HttpTransfer> transfer;
    std::atomic<bool> ended { false };
    network->performAndWait([&] {
        transfer = HttpTransfer::create();
        transfer->setUrl(url("res/slow.bin"));
        record(*transfer, result, networkId);
        transfer->setCompletionHandler([&](const platform::Expected<void>& outcome) {
            if (!outcome)
                result.error = outcome.error();
            ++result.completions;
            platform::RunLoop::main().perform([&] { ended = true; });
        });
        ASSERT_FALSE(transfer->start());
    });
    EXPECT_TRUE(testsupport::waitUntilThreadSleepsIn(networkThread, { SYS_poll, SYS_ppoll }));
    EXPECT_TRUE(runMainLoopUntil([&] { return ended.load(); }));
    EXPECT_TRUE(testsupport::waitUntilThreadSleepsIn(networkThread, { SYS_futex }));
    network->performAndWait([&] {
        EXPECT_FALSE(result.error);
        EXPECT_EQ(result.body, noisyBytes(8192, 3));
        transfer = nullptr;
    });
}

// What a completion hands to another thread with a held wake-up (as the dispatcher hands
// the main thread its outcomes) reaches that thread once the library's look has been
// handed on: the rest of the driving thread's pass (here a release at its end that waits
// for the other thread) does not hold it back.
TEST_F(Platform_HttpTransfer, ACompletionsHandOverIsNotHeldBackByTheRestOfThePass)
{
    putResource("small.bin", noisyBytes(512, 5));
    Ref<platform::Thread> network = makeRef<platform::Thread>("Network");
    network->start();

    // Released at the end of the driving thread's pass: waits there (ten seconds at most)
    // for the main thread to have taken the hand-over.
    struct WaitsForTheMainThread final : platform::Object {
        explicit WaitsForTheMainThread(std::atomic<bool>& taken, std::atomic<int>& seen)
            : taken(taken)
            , seen(seen)
        {
        }
        ~WaitsForTheMainThread() override
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!taken.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            seen = taken.load() ? 1 : 0;
        }
        std::atomic<bool>& taken;
        std::atomic<int>& seen;
    };
    std::atomic<bool> taken { false };
    std::atomic<int> seenAtTheEndOfThePass { -1 };
    Ref<HttpTransfer> transfer;
    network->performAndWait([&] {
        transfer = HttpTransfer::create();
        transfer->setUrl(url("res/small.bin"));
        transfer->setCompletionHandler([&](const platform::Expected<void>& outcome) {
            EXPECT_TRUE(outcome);
            platform::RunLoop::main().performWakingAfterPass([&] { taken = true; });
            platform::RunLoop::releaseLater(makeRef<WaitsForTheMainThread>(taken, seenAtTheEndOfThePass));
        });
        ASSERT_FALSE(transfer->start());
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return taken.load(); }));
    network->performAndWait([&] { transfer = nullptr; });
    EXPECT_EQ(seenAtTheEndOfThePass.load(), 1) << "the hand-over waited for the end of the pass";
}

// What goes out is what the caller gave: no "Expect", no form content type, whatever
// the body's length (the library asks for "100-continue" before a long one only).
TEST_F(Platform_HttpTransfer, SendsTheGivenHeadersAndBodyAsTheyAre)
{
    for (size_t length : { size_t(0), size_t(10), size_t(1023), size_t(1024), size_t(1536) * 1024 }) {
        const std::string body = length == 10 ? std::string("plain line") : noisyBytes(length, uint32_t(length));
        Result sent = fetchOnMainLoop(url("util/report"), "POST", body, { { "X-Quillvale-Test", "yes" } });
        ASSERT_FALSE(sent.error) << sent.error->description();

        Result records = fetchOnMainLoop(url("__control/requests"));
        platform::Expected<platform::Value> parsed = platform::parseJSON(records.body);
        ASSERT_TRUE(parsed);
        const platform::Value& list = (*parsed)["requests"];
        ASSERT_FALSE(list.empty());
        const platform::Value& request = list[list.size() - 1];
        EXPECT_EQ(request["path"].stringValue(), "/util/report");
        if (length == 10)
            EXPECT_EQ(request["body"].stringValue(), "plain line");
        EXPECT_EQ(request["headers"]["Content-Length"].stringValue(), std::to_string(length));
        EXPECT_EQ(request["headers"]["X-Quillvale-Test"].stringValue(), "yes");
        EXPECT_FALSE(request["headers"].contains("Expect")) << length << " bytes";
        EXPECT_FALSE(request["headers"].contains("Content-Type")) << length << " bytes";
        EXPECT_FALSE(request["headers"].contains("Accept-Encoding")) << "the library never asks for an encoding";
    }
}

// Each header line goes out whole and in its place: one longer than the room a request's
// lines start with, a value cut at a zero byte (where the library's reading of a line
// ends) with the lines after it intact, and an empty value that keeps the library's own
// field out.
TEST_F(Platform_HttpTransfer, EveryHeaderLineGoesOutWholeInItsPlace)
{
    const std::string longValue(3000, 'v');
    const platform::HttpHeaderList headers = {
        { "X-Quillvale-Before", "one" },
        { "X-Quillvale-Cut", std::string("kept\0dropped", 12) },
        { "X-Quillvale-Long", longValue },
        { "Accept", "" },
        { "X-Quillvale-After", "two" },
    };
    Result sent = fetchOnMainLoop(url("util/report"), "POST", "x", headers);
    ASSERT_FALSE(sent.error) << sent.error->description();

    Result records = fetchOnMainLoop(url("__control/requests"));
    platform::Expected<platform::Value> parsed = platform::parseJSON(records.body);
    ASSERT_TRUE(parsed);
    const platform::Value& list = (*parsed)["requests"];
    ASSERT_FALSE(list.empty());
    const platform::Value& received = list[list.size() - 1]["headers"];
    EXPECT_EQ(received["X-Quillvale-Before"].stringValue(), "one");
    EXPECT_EQ(received["X-Quillvale-Cut"].stringValue(), "kept");
    EXPECT_EQ(received["X-Quillvale-Long"].stringValue(), longValue);
    EXPECT_FALSE(received.contains("Accept"));
    EXPECT_EQ(received["X-Quillvale-After"].stringValue(), "two");
}

// Ended transfers hand their library handles on to the next ones, which keep the
// options that never change and set only those that differ from the last transfer's:
// nothing of the one before may go out with the next (method, body, headers, path), a
// HEAD's bodiless reply included, and two bodies in a row each go out as their own.
TEST_F(Platform_HttpTransfer, ATransferCarriesNothingOfTheOneBefore)
{
    struct Sent {
        const char* path;
        const char* method;
        std::optional<std::string> body;
        const char* testHeader; // "" for none
    };
    const Sent kSent[] = {
        { "util/report", "HEAD", std::nullopt, "" },
        { "util/report", "POST", "first body", "first" },
        { "util/report", "POST", "second, longer body", "" },
        { "util/other", "PUT", "third", "third" },
        { "util/other", "POST", "fourth", "" },
        { "util/report", "POST", "", "" },
        { "util/report", "DELETE", std::nullopt, "" },
        { "util/report", "PATCH", std::nullopt, "" },
        { "util/other", "GET", std::nullopt, "" },
        { "util/report", "POST", "last", "" },
    };
    for (const Sent& sent : kSent) {
        platform::HttpHeaderList headers;
        if (*sent.testHeader)
            headers.emplace_back("X-Quillvale-Test", sent.testHeader);
        // Each one's reply does not matter (the server may refuse the method): what went out does.
        Result result = fetchOnMainLoop(url(sent.path), sent.method, sent.body, headers);
        if (std::string_view(sent.method) == "HEAD")
            EXPECT_TRUE(result.body.empty());
    }

    Result records = fetchOnMainLoop(url("__control/requests"));
    platform::Expected<platform::Value> parsed = platform::parseJSON(records.body);
    ASSERT_TRUE(parsed);
    const platform::Value& list = (*parsed)["requests"];
    const size_t count = std::size(kSent);
    ASSERT_GE(list.size(), count);
    for (size_t i = 0; i < count; ++i) {
        const Sent& sent = kSent[i];
        const platform::Value& request = list[list.size() - count + i];
        SCOPED_TRACE(std::string(sent.method) + " " + sent.path + " (#" + std::to_string(i) + ")");
        EXPECT_EQ(request["method"].stringValue(), sent.method);
        EXPECT_EQ(request["path"].stringValue(), std::string("/") + sent.path);
        EXPECT_EQ(request["body"].stringValue(), sent.body.value_or(""));
        if (*sent.testHeader)
            EXPECT_EQ(request["headers"]["X-Quillvale-Test"].stringValue(), sent.testHeader);
        else
            EXPECT_FALSE(request["headers"].contains("X-Quillvale-Test"));
    }
}

TEST_F(Platform_HttpTransfer, CancelledTransferCallsNoHandlerAgain)
{
    putResource("long.bin", noisyBytes(64 * 1024, 7));
    addRule(R"({"match": {"path": "res/long.bin"}, "action": {"rate": 16384}})");
    Result result;
    int chunks = 0;
    Ref<HttpTransfer> transfer = HttpTransfer::create();
    transfer->setUrl(url("res/long.bin"));
    record(*transfer, result, std::this_thread::get_id());
    transfer->setDataHandler([&](const uint8_t*, size_t) {
        ++chunks;
        transfer->cancel(); // from inside the library's own callback
        return true;
    });
    ASSERT_FALSE(transfer->start());
    ASSERT_TRUE(runMainLoopUntil([&] { return chunks > 0; }));
    // Long enough for the rest of the reply to arrive, were it still read.
    platform::RunLoop::main().runFor(0.5);

    EXPECT_EQ(chunks, 1);
    EXPECT_EQ(result.completions, 0);
    EXPECT_FALSE(transfer->isRunning());
    EXPECT_EQ(platform::HttpTransferDriver::current().activeTransferCount(), 0u);
}

// The library's timer: a transfer whose connect time-out lies beyond a moment still
// armed for a transfer before it must still end at its own time-out. The first one is
// refused at once (its 0.2 s time-out stays armed); the second connects to a listener
// whose accept queue is full, so its connect never completes.
TEST(Platform_HttpTransferTimer, AConnectTimeOutBeyondAnEarlierArmedOneStillEndsTheTransfer)
{
    auto [closed, refusingPort] = loopbackSocket(-1); // bound, never listening: refused
    auto [full, fullPort] = loopbackSocket(0);
    // The one place in the accept queue, taken and never accepted.
    int queued = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in fullAddress {};
    fullAddress.sin_family = AF_INET;
    fullAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    fullAddress.sin_port = htons(fullPort);
    ASSERT_EQ(::connect(queued, reinterpret_cast<sockaddr*>(&fullAddress), sizeof fullAddress), 0);

    auto transferTo = [](uint16_t port, double connectTimeout, Result& result) {
        Ref<HttpTransfer> transfer = HttpTransfer::create();
        transfer->setUrl("http://127.0.0.1:" + std::to_string(port) + "/");
        transfer->setConnectTimeout(connectTimeout);
        transfer->setStallTimeout(30);
        record(*transfer, result, std::this_thread::get_id());
        EXPECT_FALSE(transfer->start());
        return transfer;
    };
    Result refused;
    Ref<HttpTransfer> first = transferTo(refusingPort, 0.2, refused);
    ASSERT_TRUE(runMainLoopUntil([&] { return refused.completions > 0; }));
    ASSERT_TRUE(refused.error);

    Result hanging;
    platform::RealClock& clock = platform::RealClock::instance();
    const double start = clock.now();
    Ref<HttpTransfer> second = transferTo(fullPort, 1.0, hanging);
    EXPECT_TRUE(runMainLoopUntil([&] { return hanging.completions > 0; }, 10));
    const double took = clock.now() - start;
    ASSERT_TRUE(hanging.error);
    EXPECT_EQ(hanging.error->code, platform::kHttpTransferTimedOut) << hanging.error->description();
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 5.0) << "ended by something else than its connect time-out";
    ::close(queued);
    ::close(full);
    ::close(closed);
}

// The proxy exclusions follow the environment: the loopback names always, the
// environment's own list before them, and every host when no proxy is named at all.
TEST(Platform_HttpTransferProxy, ExclusionsFollowTheEnvironment)
{
    struct Case {
        const char* proxy; // http_proxy
        const char* allProxy; // ALL_PROXY
        const char* noProxy; // no_proxy
        const char* expected;
    };
    const Case cases[] = {
        { nullptr, nullptr, nullptr, "*" },
        { nullptr, nullptr, "example.org", "*" },
        { "", nullptr, nullptr, "*" },
        { "http://127.0.0.1:9", nullptr, nullptr, "localhost,127.0.0.1,::1" },
        { nullptr, "http://127.0.0.1:9", nullptr, "localhost,127.0.0.1,::1" },
        { "http://127.0.0.1:9", nullptr, "example.org", "example.org,localhost,127.0.0.1,::1" },
        { "http://127.0.0.1:9", nullptr, "*", "*" },
    };
    testsupport::ScopedEnvironment environment;
    for (const char* name : { "https_proxy", "HTTPS_PROXY", "HTTP_PROXY", "all_proxy", "NO_PROXY" })
        environment.unset(name);
    for (const Case& c : cases) {
        environment.set("http_proxy", c.proxy ? std::string(c.proxy) : std::string());
        if (!c.proxy)
            environment.unset("http_proxy");
        environment.set("ALL_PROXY", c.allProxy);
        environment.set("no_proxy", c.noProxy);
        EXPECT_EQ(platform::HttpTransferSettings::current().noProxy, c.expected)
            << (c.proxy ? c.proxy : "-") << " " << (c.allProxy ? c.allProxy : "-") << " "
            << (c.noProxy ? c.noProxy : "-");
    }
}

// A proxy named by the environment carries the transfers to other hosts, while the
// loopback hosts are still reached directly.
TEST(Platform_HttpTransferProxy, AnEnvironmentProxyCarriesOtherHostsOnly)
{
    GameServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    const std::pair<int, uint16_t> proxySocket = loopbackSocket(4);
    const int listener = proxySocket.first;
    ASSERT_GE(listener, 0);
    // The proxy: takes one request, keeps its first line, answers it.
    std::string requestLine;
    std::thread proxy([listener, &requestLine] {
        int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        std::string received;
        char buffer[4096];
        while (received.find("\r\n\r\n") == std::string::npos) {
            ssize_t count = ::read(connection, buffer, sizeof buffer);
            if (count <= 0)
                break;
            received.append(buffer, size_t(count));
        }
        requestLine = received.substr(0, received.find("\r\n"));
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: close\r\n\r\nproxied";
        [[maybe_unused]] ssize_t written = ::write(connection, reply.data(), reply.size());
        ::close(connection);
    });

    testsupport::ScopedEnvironment environment("http_proxy", "http://127.0.0.1:" + std::to_string(proxySocket.second));
    environment.unset("no_proxy");
    environment.unset("NO_PROXY");
    Result direct = fetchOnMainLoop(server.baseURL() + "__control/requests");
    ASSERT_FALSE(direct.error) << direct.error->description();
    EXPECT_EQ(direct.heads.back().statusCode, 200u);
    EXPECT_NE(direct.body, "proxied");

    Result proxied = fetchOnMainLoop("http://quillvale-proxy-test.invalid/util/checkTime");
    ::shutdown(listener, SHUT_RDWR);
    proxy.join();
    ::close(listener);
    ASSERT_FALSE(proxied.error) << proxied.error->description();
    EXPECT_EQ(proxied.body, "proxied");
    EXPECT_EQ(requestLine, "GET http://quillvale-proxy-test.invalid/util/checkTime HTTP/1.1");
}

TEST(Platform_HttpTransferURL, ConnectionPartsOfAUrl)
{
    std::optional<platform::HttpURLParts> parts = HttpTransfer::parseURL("HTTP://Example.org:8080/res/a.json");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "http");
    EXPECT_EQ(parts->port, "8080");
    EXPECT_FALSE(HttpTransfer::parseURL("https://example.org/")->port);
    EXPECT_FALSE(HttpTransfer::parseURL("user/login"));
    EXPECT_TRUE(HttpTransfer::isAbsoluteURL("file:///etc/passwd"));

    // Answers are kept for the URLs asked last: asked in turns, and more of them than
    // are kept, each URL still gets its own.
    struct Case {
        const char* url;
        const char* host; // "" when the URL names no connection
        const char* port;
    };
    const Case cases[] = { { "http://a.example/x", "a.example", "" }, { "https://b.example:444/", "b.example", "444" },
        { "user/login", "", "" }, { "http://c.example:81/y?z=1", "c.example", "81" },
        { "https://d.example/", "d.example", "" }, { "http://a.example/x#f", "a.example", "" } };
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases) {
            std::optional<platform::HttpURLParts> found = HttpTransfer::parseURL(c.url);
            EXPECT_EQ(HttpTransfer::isAbsoluteURL(c.url), *c.host != '\0') << c.url;
            ASSERT_EQ(found.has_value(), *c.host != '\0') << c.url;
            if (found) {
                EXPECT_EQ(found->host, c.host) << c.url;
                EXPECT_EQ(found->port.value_or(""), c.port) << c.url;
            }
        }
    }
}

struct TlsCase {
    const char* name;
    const char* certificateName; // the name the server's certificate is made for
    bool trustCertificate; // given through QUILLVALE_CA_FILE
    bool succeeds;
};

class Platform_HttpTransferTls : public ::testing::TestWithParam<TlsCase> { };

// Peers are verified: the extra CA file makes a test certificate trusted, and a
// certificate for another name is refused even then.
TEST_P(Platform_HttpTransferTls, VerifiesThePeer)
{
    if (!TlsTestServer::available())
        GTEST_SKIP() << "the openssl program is not installed (scripts/setup installs it)";
    const TlsCase& param = GetParam();
    TlsTestServer server(fs::path(platform::Paths::temporaryDirectory()) / "tls", param.certificateName);
    ASSERT_TRUE(server.start());
    testsupport::ScopedEnvironment environment;
    if (param.trustCertificate)
        environment.set("QUILLVALE_CA_FILE", server.certificate().string());

    Result result = fetchOnMainLoop(server.url());
    environment.restore();

    if (param.succeeds) {
        ASSERT_FALSE(result.error) << result.error->description();
        EXPECT_EQ(result.heads.back().statusCode, 200u);
    } else {
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain, platform::HttpTransferErrorDomain);
        EXPECT_EQ(result.error->code, 60) << result.error->description(); // the peer failed verification
    }
}

INSTANTIATE_TEST_SUITE_P(Platform_HttpTransfer, Platform_HttpTransferTls,
    ::testing::Values(TlsCase { "TrustedCertificate", "127.0.0.1", true, true },
        TlsCase { "UnknownIssuer", "127.0.0.1", false, false },
        TlsCase { "CertificateForAnotherName", "other.example", true, false }),
    [](const ::testing::TestParamInfo<TlsCase>& info) { return std::string(info.param.name); });
