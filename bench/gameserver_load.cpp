// The local game server under load: signed "data/get" requests per second with 1,
// 16 and 64 clients at once (each on its own keep-alive connection, all in one
// session), in total ("requests/s") and per client, and the server's peak memory (VmHWM) over a run of 100,000 requests
// on a fresh server. Every reply is checked; the program exits 1 when any request failed.
//
// The server is $QV_GAMESERVER_BIN, else the build's own quillvale-server, started
// here on a free loopback port with its log sent to /dev/null.

#include "GameServerProcess.h"

#include "base/core/Base64.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/crypto/Digest.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kSigningKey = "quillvale-dev-key-01";
constexpr size_t kSavedGameBytes = 4096;
const size_t kMemoryRunRequests = qvbench::smoke() ? 500 : 100000;
constexpr size_t kMemoryRunClients = 16;

std::atomic<uint64_t> g_failures { 0 };

// A logged-in player with a saved game on a running server.
struct Player {
    std::string session;
    int64_t userId = 0;
    std::string getBody; // {"key":["qv.savegame.<id>"]}
    std::atomic<uint32_t> nextMessageId { 1 };
};

httplib::Headers gameHeaders()
{
    return { { "X-Lorvex-App", "QVL" }, { "X-Lorvex-ReleaseCode", "40" }, { "Accept", "application/json" } };
}

httplib::Headers signedHeaders(Player& player, const std::string& body)
{
    // Ids are shared by every client of the session: each is used once.
    std::string messageId = std::to_string(player.nextMessageId.fetch_add(1));
    std::string message = player.session + messageId + body;
    platform::SHA1Digest mac = platform::hmacSHA1Digest(platform::bytesOf(kSigningKey), platform::bytesOf(message));
    httplib::Headers headers = gameHeaders();
    headers.emplace("X-Lorvex-Session", player.session);
    headers.emplace("X-Lorvex-SigMethod", "header");
    headers.emplace("X-Lorvex-SigResponseMethod", "header");
    headers.emplace("X-Lorvex-MessageId", messageId);
    headers.emplace("X-Lorvex-Signature", "qvl1&" + NSData::encodeBase64(mac));
    return headers;
}

std::unique_ptr<httplib::Client> connect(int port)
{
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_keep_alive(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
    // As the game's client does: a request's header and body go out in two writes, and
    // with Nagle's algorithm the second waits for the server's delayed acknowledgement
    // (40 ms), which would be all this benchmark measures.
    client->set_tcp_nodelay(true);
    return client;
}

bool logIn(int port, Player& player)
{
    auto client = connect(port);
    std::string identity = platform::toJSON(platform::Value::dictionary(
        { { "id", "BENCH-DEVICE" }, { "type", "CGU" }, { "app", "QVL" }, { "deviceType", "IOS" } }));
    if (httplib::Result registered = client->Post("/user/register", gameHeaders(), identity, "application/json");
        !registered || registered->status != 200)
        return false;
    httplib::Result login = client->Post("/user/login", gameHeaders(), identity, "application/json");
    if (!login || login->status != 200)
        return false;
    platform::Expected<platform::Value> answer = platform::parseJSON(login->body);
    if (!answer || !(*answer)["session"].isString())
        return false;
    player.session = (*answer)["session"].stringValue();
    player.userId = (*answer)["userId"].longLongValue();
    std::string key = "qv.savegame." + std::to_string(player.userId);
    player.getBody = platform::toJSON(platform::Value::dictionary({ { "key", platform::Value::array({ key }) } }));

    // A saved game of a few KiB for every "data/get" to return.
    std::string value = "{\"town\":\"" + std::string(kSavedGameBytes, 't') + "\"}";
    platform::Value entry = platform::Value::dictionary({ { "key", key }, { "value", value }, { "type", "QVSaveGame" },
        { "revision", 0 }, { "ownerType", "USER" }, { "ownerId", player.userId } });
    std::string set = platform::toJSON(platform::Value::dictionary({ { "subRequest",
        platform::Value::array(
            { platform::Value::dictionary({ { "data", platform::Value::array({ entry }) } }) }) } }));
    httplib::Result written = client->Post("/data/set.signed", signedHeaders(player, set), set, "application/json");
    return written && written->status == 200 && written->body.find("\"success\":true") != std::string::npos;
}

// One signed "data/get"; false (and counted) unless it returned the saved game.
bool dataGet(httplib::Client& client, Player& player)
{
    httplib::Result result
        = client.Post("/data/get.signed", signedHeaders(player, player.getBody), player.getBody, "application/json");
    // The server closes an idle keep-alive connection when others wait for a thread; a
    // request that met such a connection gets no answer at all and is sent again once,
    // as HTTP clients do (data/get changes nothing).
    if (!result && (result.error() == httplib::Error::Read || result.error() == httplib::Error::Write))
        result = client.Post(
            "/data/get.signed", signedHeaders(player, player.getBody), player.getBody, "application/json");
    bool ok = result && result->status == 200 && result->body.size() > kSavedGameBytes;
    if (!ok && g_failures.fetch_add(1) == 0) {
        // The first failure says why; the count says how many followed.
        if (result)
            std::fprintf(stderr, "data/get answered %d: %.200s\n", result->status, result->body.c_str());
        else
            std::fprintf(stderr, "data/get failed: %s\n", httplib::to_string(result.error()).c_str());
    }
    return ok;
}

GameServerProcess::Options quietServer()
{
    GameServerProcess::Options options;
    options.testControl = false;
    options.logFile = "/dev/null";
    return options;
}

GameServerProcess* g_server = nullptr;
Player* g_player = nullptr;

void SignedDataGet(benchmark::State& state)
{
    auto client = connect(g_server->port());
    for (auto _ : state) {
        if (!dataGet(*client, *g_player)) {
            state.SkipWithError("a data/get failed");
            break;
        }
    }
    // Counters add up over the clients: the server's total rate, and each client's share.
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["per client/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
}
BENCHMARK(SignedDataGet)->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The kernel's record of the process's peak and current resident memory, in KiB.
std::pair<long, long> residentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long peak = -1, current = -1;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            peak = std::atol(line.c_str() + 6);
        else if (line.starts_with("VmRSS:"))
            current = std::atol(line.c_str() + 6);
    }
    return { peak, current };
}

bool memoryRun()
{
    GameServerProcess server(quietServer());
    Player player;
    if (!server.start() || !logIn(server.port(), player)) {
        std::fprintf(stderr, "memory run: the server did not start or the login failed: %s\n", server.error().c_str());
        return false;
    }
    auto [startPeak, startCurrent] = residentKiB(server.pid());
    std::atomic<size_t> next { 0 };
    std::vector<std::thread> clients;
    for (size_t c = 0; c < kMemoryRunClients; ++c) {
        clients.emplace_back([&] {
            auto client = connect(server.port());
            while (next.fetch_add(1) < kMemoryRunRequests) {
                if (!dataGet(*client, player))
                    return;
            }
        });
    }
    for (std::thread& client : clients)
        client.join();
    auto [peak, current] = residentKiB(server.pid());
    std::printf("server memory over %zu signed data/get requests (%zu clients): peak %ld KiB "
                "(at start %ld KiB), resident at the end %ld KiB\n",
        kMemoryRunRequests, kMemoryRunClients, peak, startPeak, current);
    (void)startCurrent;
    return server.stop();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    {
        GameServerProcess server(quietServer());
        Player player;
        if (!server.start() || !logIn(server.port(), player)) {
            std::fprintf(stderr, "the server did not start or the login failed: %s\n", server.error().c_str());
            return 1;
        }
        g_server = &server;
        g_player = &player;
        qvbench::runBenchmarks();
        g_server = nullptr;
        g_player = nullptr;
    }
    bool memoryOk = memoryRun();
    benchmark::Shutdown();
    if (g_failures.load() > 0 || !memoryOk) {
        std::fprintf(stderr, "%llu requests failed\n", static_cast<unsigned long long>(g_failures.load()));
        return 1;
    }
    return qvbench::exitStatus();
}
