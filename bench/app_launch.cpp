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
//
// Cold load, window over headless: the game launched to the town screen's push in turns
// headless and in a window (SDL's offscreen driver unless DISPLAY or SDL_VIDEODRIVER says
// otherwise), each launch cold: a new data root, so an empty resource cache (every resource
// downloaded), no saved game and a new store for the local server. (Cold does not mean an
// empty page cache: dropping it needs root and slows every other program on the machine.)
// The moment is read from the device record the game writes under its data root, the same
// line in both modes. Each pair's window time over its headless time is printed, and the
// largest; goal: at most 1.5 in every pair.
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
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

extern "C" char** environ;

// One cold launch to the town screen's push, in seconds from the start of the process, or a
// negative figure when the game did not get there or did not end well.
double coldLaunchToTown(bool window, int number)
{
    const fs::path root = folder().root / ("cold-" + std::to_string(number) + (window ? "-window" : "-headless"));
    const fs::path record = root / "Library" / "Device" / "record.jsonl";
    std::string command = "env -u QUILLVALE_SERVER_URL QUILLVALE_HOME='" + root.string() + "' ";
    if (window && !std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        command += "SDL_VIDEODRIVER=offscreen ";
    command += std::string("'") + QV_APP_BIN + "'" + (window ? "" : " --headless") + " --seed 1 --script '"
        + (folder().root / "town.run").string() + "' --output '" + root.string() + "' > /dev/null 2>&1";
    const char* argv[] = { "/bin/sh", "-c", command.c_str(), nullptr };
    const auto start = std::chrono::steady_clock::now();
    pid_t game = -1;
    if (::posix_spawn(&game, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    // The record is written a line at a time, flushed: read what has come so far.
    double pushed = -1;
    std::string seen;
    int status = 0;
    for (;;) {
        const bool ended = ::waitpid(game, &status, WNOHANG) == game;
        if (pushed < 0) {
            std::ifstream in(record, std::ios::binary);
            if (in) {
                in.seekg(std::streamoff(seen.size()));
                seen.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                if (seen.find("\"call\":\"townScreen\"") != std::string::npos)
                    pushed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            }
        }
        if (ended)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pushed < 0 ? 2 : 20));
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? pushed : -1;
}

struct ColdPair {
    double headless = 0;
    double window = 0;
};

std::vector<ColdPair>& coldPairs()
{
    static std::vector<ColdPair> pairs;
    return pairs;
}

void ColdLoadWindowOverHeadless(benchmark::State& state)
{
    for (auto _ : state) {
        const int number = int(coldPairs().size());
        ColdPair pair { coldLaunchToTown(false, number), coldLaunchToTown(true, number) };
        if (pair.headless < 0 || pair.window < 0) {
            state.SkipWithError(pair.headless < 0 ? "the headless game did not reach the town"
                                                  : "the game in the window did not reach the town");
            break;
        }
        coldPairs().push_back(pair);
        state.SetIterationTime(pair.window);
    }
}
BENCHMARK(ColdLoadWindowOverHeadless)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qvbench::smoke() ? 1 : 9);

void printSpread(const char* what, std::vector<double> values, double unit = 1000, const char* suffix = " ms")
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    const int digits = unit == 1 ? 2 : 0;
    std::printf("%s, %zu runs: min %.*f%s, median %.*f%s, max %.*f%s\n", what, n, digits, values.front() * unit, suffix,
        digits, median * unit, suffix, digits, values.back() * unit, suffix);
}

void printColdPairs()
{
    const std::vector<ColdPair>& pairs = coldPairs();
    if (pairs.empty())
        return;
    std::vector<double> headless, window, ratios;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const ColdPair& pair = pairs[i];
        std::printf("cold run %2zu: town pushed headless %6.0f ms, in the window %6.0f ms, window over headless %.2f\n",
            i + 1, pair.headless * 1000, pair.window * 1000, pair.window / pair.headless);
        headless.push_back(pair.headless);
        window.push_back(pair.window);
        ratios.push_back(pair.window / pair.headless);
    }
    printSpread("cold load to the town, headless", headless);
    printSpread("cold load to the town, in the window", window);
    printSpread("cold load, window over headless", ratios, 1, "");
    std::printf("cold load, window over headless: max %.2f (goal: at most 1.5 in every run)\n",
        *std::max_element(ratios.begin(), ratios.end()));
}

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
    printColdPairs();
    benchmark::Shutdown();
    return status;
}
