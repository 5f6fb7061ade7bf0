// Launch to the first frame of the town from a warm cache: the game's executable started
// headless with its own local game server (as a player starts it), loading the thirteen
// steps with every resource already in its cache, until the first frame of the town is
// written, then ended. Target: under 1.5 s. A first, untimed run fills the cache.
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

// Plays the game to the town's first frame; true when it ended well and wrote the frame.
bool launchToTown()
{
    const fs::path& root = folder().root;
    fs::remove(root / "town.png");
    std::string command = "env -u QUILLVALE_SERVER_URL QUILLVALE_HOME='" + root.string() + "' '" + QV_APP_BIN
        + "' --headless --seed 1 --script '" + (root / "town.run").string() + "' --output '" + root.string()
        + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 && fs::exists(root / "town.png");
}

void LaunchToTownFromAWarmCache(benchmark::State& state)
{
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!launchToTown()) {
            state.SkipWithError("the game did not reach the town");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(LaunchToTownFromAWarmCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    if (!launchToTown()) {
        qvbench::fail("the first launch (filling the cache) did not reach the town");
        return qvbench::exitStatus();
    }
    return qvbench::runBenchmarks();
}
