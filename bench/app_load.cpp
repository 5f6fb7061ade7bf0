// Launch to the end of loading from a warm cache: the game's loader, all thirteen steps,
// against the local game server serving the sample pack, with every file already in the
// resource cache (a first, cold load fills it before the runs). Each run starts from the
// data reset with a fresh server connection and login, as a launch does; the target is
// under 1 s on this machine. The time of each step of the last run is printed after the
// runs, and a load that fails makes the program exit 1.
//
// The server is $QV_GAMESERVER_BIN, else the build's own quillvale-server, started here
// on a free loopback port.

#include "GameServerProcess.h"

#include "app/LoadOnlyRun.h"
#include "base/core/LGameTimer.h"
#include "base/core/LKeychainItemWrapper.h"
#include "base/core/LSharedKeychain.h"
#include "base/core/LSynchronizedDate.h"
#include "base/network/LMessageCenter.h"
#include "base/network/LNetworkManager.h"
#include "base/network/LUserConnection.h"
#include "base/network/QVUserConnection.h"
#include "base/network/resources/LResourceCache.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::unique_ptr<GameServerProcess> g_server;
Ref<LResourceCache> g_cache;
LoadOnlyRun::Report g_lastReport;

// As the data reset leaves the game: every shared object made afresh, the cache kept.
void resetGame()
{
    QVSaveGame::setLocalSaveGame(nullptr);
    LGameTimer::resetSharedTimer();
    LMessageCenter::defaultCenter()->reset();
    QVUserConnection::resetInstance();
    LGameDefinition::clearDefinitions();
    LSynchronizedDate::sharedDate().reset();
    LNetworkManager::sharedManager().reset();
    platform::SharedSlots::resetAll();
    platform::Services::reset();
    platform::NotificationCenter::reset();
}

// A launch: the cache kept, a fresh connection to the server.
void relaunch()
{
    resetGame();
    LResourceCache::setSharedCache(g_cache);
    LoadOnlyRun::connect(g_server->baseURL());
}

void WarmLoad(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        relaunch();
        state.ResumeTiming();
        LoadOnlyRun::Report report = LoadOnlyRun::run(30);
        if (!report.finished || report.bytesDownloaded != 0) {
            state.SkipWithError(report.error ? report.error->description().c_str() : "the load did not finish warm");
            return;
        }
        g_lastReport = std::move(report);
    }
}
BENCHMARK(WarmLoad)->Unit(benchmark::kMillisecond)->Iterations(qvbench::smoke() ? 1 : 10)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    // A private data root: the save file, the keychain and the cache stay off the user's.
    std::string root = (std::filesystem::temp_directory_path() / "qv-bench-app-load-XXXXXX").string();
    if (!::mkdtemp(root.data()))
        return 1;
    ::setenv("QUILLVALE_HOME", root.c_str(), 1);
    GameServerProcess::Options options;
    options.sampleContent = true;
    options.logFile = "/dev/null";
    g_server = std::make_unique<GameServerProcess>(options);
    if (!g_server->start()) {
        qvbench::fail("the game server did not start: " + g_server->error());
        return qvbench::exitStatus();
    }
    g_cache = LResourceCache::initWithDiskPath((std::filesystem::path(root) / "Resources").string());
    relaunch();
    LoadOnlyRun::Report cold = LoadOnlyRun::run(60);
    if (!cold.finished) {
        qvbench::fail("the cold load failed: " + (cold.error ? cold.error->description() : std::string("timed out")));
        return qvbench::exitStatus();
    }
    std::printf("cold load: %.3f s, %llu bytes in %zu files\n", cold.seconds, (unsigned long long)cold.bytesDownloaded,
        cold.downloads.size());
    qvbench::runBenchmarks();
    if (!g_lastReport.steps.empty()) {
        std::printf("the last warm load, step by step:\n");
        LoadOnlyRun::print(g_lastReport, stdout);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    g_server->stop();
    g_server.reset();
    g_cache = nullptr;
    resetGame();
    std::filesystem::remove_all(root);
    return qvbench::exitStatus();
}
