// Launch to the first frame of the town from a warm cache: the game's executable started
// headless with its own local game server (as a player starts it), loading the thirteen
// steps with every resource already in its cache. The clock runs from the start of the
// process until the game's trace records the town screen pushed and one frame after it
// (the town's first frame); the rest of the run (a picture of the town, the shutdown) is
// not timed. Target: under 1.5 s. A first, untimed run fills the cache.
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct LaunchFolder {
    fs::path root = fs::temp_directory_path() / ("qv-bench-launch-" + std::to_string(::getpid()));
    LaunchFolder()
    {
        fs::create_directories(root);
        std::ofstream(root / "town.run") << "0.5 png town\n0.5 end\n";
    }
    ~LaunchFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

LaunchFolder& folder()
{
    static LaunchFolder shared;
    return shared;
}

// Plays the game to the town; the seconds from the start until the town's first frame (the
// first trace line after the town screen was pushed that comes from a later frame), or a
// negative figure when the game did not reach the town or did not end well.
double launchToTown()
{
    const fs::path& root = folder().root;
    fs::remove(root / "town.png");
    std::string command = "env -u QUILLVALE_SERVER_URL QUILLVALE_HOME='" + root.string() + "' '" + QV_APP_BIN
        + "' --headless --trace --seed 1 --script '" + (root / "town.run").string() + "' --output '" + root.string()
        + "' 2> /dev/null";
    const auto start = std::chrono::steady_clock::now();
    FILE* game = ::popen(command.c_str(), "r");
    if (!game)
        return -1;
    double firstFrame = -1;
    bool pushed = false;
    std::string pushedAt;
    char line[4096];
    while (std::fgets(line, sizeof line, game)) {
        if (firstFrame >= 0)
            continue; // read to the end so that the game is not stopped by a closed pipe
        std::string text(line);
        const size_t timeEnd = text.find(',');
        std::string virtualTime
            = text.rfind("{\"t\":", 0) == 0 && timeEnd != std::string::npos ? text.substr(5, timeEnd - 5) : "";
        if (!pushed && text.find("\"call\":\"townScreen\"") != std::string::npos) {
            pushed = true;
            pushedAt = virtualTime;
        } else if (pushed && !virtualTime.empty() && virtualTime != pushedAt) {
            firstFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    const int status = ::pclose(game);
    return status == 0 && fs::exists(root / "town.png") ? firstFrame : -1;
}

void LaunchToTownFromAWarmCache(benchmark::State& state)
{
    for (auto _ : state) {
        const double seconds = launchToTown();
        if (seconds < 0) {
            state.SkipWithError("the game did not reach the town");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(LaunchToTownFromAWarmCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    if (launchToTown() < 0) {
        qvbench::fail("the first launch (filling the cache) did not reach the town");
        return qvbench::exitStatus();
    }
    return qvbench::runBenchmarks();
}
