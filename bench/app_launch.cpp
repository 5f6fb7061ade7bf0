// Launch to the first frame of the town from a warm cache: the game's executable started
// headless with its own local game server (as a player starts it), loading the thirteen
// steps with every resource already in its cache. The clock runs from the start of the
// process until the game's trace records the town screen pushed and one frame after it
// (the town's first frame); the rest of the run (a picture of the town, the shutdown) is
// not timed. Target: under 1 s every run. A first, untimed run fills the cache.
//
// After the runs it prints each run (with the moments, from the process's start, of the
// game's first trace line and of the town screen's push, to tell a slow start of the
// process from a slow load, and the processor time of the whole run, the game's and its
// local server's, which the machine's load changes less than the clock) and the minimum,
// median and maximum.
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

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

// One launch, in seconds from the start of the process.
struct Launch {
    double firstTrace = -1; // the game's first trace line
    double townPushed = -1; // the trace line of the town screen's push
    double firstFrame = -1; // the town's first frame: the timed figure
    double cpuSeconds = 0; // the processor time of the whole run (game and server, to their end)
};

// The processor time of this process's waited-for descendants so far.
double childrenCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<Launch>& timedLaunches()
{
    static std::vector<Launch> launches;
    return launches;
}

// Plays the game to the town; the seconds from the start until the town's first frame (the
// first trace line after the town screen was pushed that comes from a later frame), or a
// negative figure when the game did not reach the town or did not end well.
Launch launchToTown()
{
    const fs::path& root = folder().root;
    fs::remove(root / "town.png");
    std::string command = "env -u QUILLVALE_SERVER_URL QUILLVALE_HOME='" + root.string() + "' '" + QV_APP_BIN
        + "' --headless --trace --seed 1 --script '" + (root / "town.run").string() + "' --output '" + root.string()
        + "' 2> /dev/null";
    const double cpuBefore = childrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    Launch launch;
    FILE* game = ::popen(command.c_str(), "r");
    if (!game)
        return launch;
    double firstFrame = -1;
    bool pushed = false;
    std::string pushedAt;
    char line[4096];
    while (std::fgets(line, sizeof line, game)) {
        if (firstFrame >= 0)
            continue; // read to the end so that the game is not stopped by a closed pipe
        std::string text(line);
        if (launch.firstTrace < 0 && text.rfind("{\"t\":", 0) == 0)
            launch.firstTrace = since();
        const size_t timeEnd = text.find(',');
        std::string virtualTime
            = text.rfind("{\"t\":", 0) == 0 && timeEnd != std::string::npos ? text.substr(5, timeEnd - 5) : "";
        if (!pushed && text.find("\"call\":\"townScreen\"") != std::string::npos) {
            pushed = true;
            pushedAt = virtualTime;
            launch.townPushed = since();
        } else if (pushed && !virtualTime.empty() && virtualTime != pushedAt) {
            firstFrame = since();
        }
    }
    const int status = ::pclose(game);
    launch.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    if (status == 0 && fs::exists(root / "town.png"))
        launch.firstFrame = firstFrame;
    return launch;
}

void LaunchToTownFromAWarmCache(benchmark::State& state)
{
    for (auto _ : state) {
        const Launch launch = launchToTown();
        if (launch.firstFrame < 0) {
            state.SkipWithError("the game did not reach the town");
            break;
        }
        timedLaunches().push_back(launch);
        state.SetIterationTime(launch.firstFrame);
    }
}
BENCHMARK(LaunchToTownFromAWarmCache)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qvbench::smoke() ? 1 : 9);

void printLaunches()
{
    const std::vector<Launch>& launches = timedLaunches();
    if (launches.empty())
        return;
    std::vector<double> times, cpu;
    for (size_t i = 0; i < launches.size(); ++i) {
        const Launch& launch = launches[i];
        std::printf("run %2zu: town's first frame %6.0f ms (first trace line %5.0f ms, town pushed %6.0f ms; "
                    "processor time of the run %5.0f ms)\n",
            i + 1, launch.firstFrame * 1000, launch.firstTrace * 1000, launch.townPushed * 1000,
            launch.cpuSeconds * 1000);
        times.push_back(launch.firstFrame);
        cpu.push_back(launch.cpuSeconds);
    }
    auto printSpread = [](const char* what, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        std::printf("%s, %zu runs: min %.0f ms, median %.0f ms, max %.0f ms\n", what, n, values.front() * 1000,
            median * 1000, values.back() * 1000);
    };
    printSpread("launch to the town's first frame", times);
    printSpread("processor time of a run", cpu);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    if (launchToTown().firstFrame < 0) {
        qvbench::fail("the first launch (filling the cache) did not reach the town");
        return qvbench::exitStatus();
    }
    const int status = qvbench::runBenchmarks();
    printLaunches();
    benchmark::Shutdown();
    return status;
}
