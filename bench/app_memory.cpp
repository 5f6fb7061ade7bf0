// Memory of a long headless run in the town: the game's executable started headless with
// its own local game server, playing ten minutes of virtual time in the town; its
// resident memory is read from /proc while it runs. Reported as counters: the peak
// (VmHWM), the resident memory at the end of the first minute and of the last one, and
// the growth between them. Target: a peak under 250 MB, flat after the first minute.
// A smoke run plays a few seconds only.
#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunFolder {
    fs::path root = fs::temp_directory_path() / ("qv-bench-memory-" + std::to_string(::getpid()));
    RunFolder() { fs::create_directories(root); }
    ~RunFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

// A field of /proc/<pid>/status in kB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long statusKilobytes(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field + ":"))
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return -1;
}

struct MemoryRun {
    bool ok = false;
    long peakKilobytes = 0;
    // Resident memory at each minute mark, in the order of the marks.
    std::vector<long> marks;
};

// Plays a script and samples the game's memory while it runs: the resident memory as
// each picture (`png` line) is written.
MemoryRun runAndSample(const RunFolder& folder, const fs::path& script)
{
    MemoryRun run;
    int output[2];
    if (::pipe(output) != 0)
        return run;
    const std::string command = "exec env -u QUILLVALE_SERVER_URL QUILLVALE_HOME='" + folder.root.string() + "' '"
        + QV_APP_BIN + "' --headless --trace --seed 1 --script '" + script.string() + "' --output '"
        + folder.root.string() + "' 2>/dev/null";
    pid_t child = ::fork();
    if (child < 0)
        return run;
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    std::string pending;
    char buffer[65536];
    for (;;) {
        pollfd entry { output[0], POLLIN, 0 };
        int ready = ::poll(&entry, 1, 100);
        if (ready < 0 && errno == EINTR)
            continue;
        run.peakKilobytes = std::max(run.peakKilobytes, statusKilobytes(child, "VmHWM"));
        if (ready == 0)
            continue;
        ssize_t count = ::read(output[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        pending.append(buffer, size_t(count));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            // The frame of a mark is written: the minute is over.
            if (pending.substr(0, end).find("\"service\":\"game\",\"call\":\"png\"") != std::string::npos)
                run.marks.push_back(statusKilobytes(child, "VmRSS"));
        }
    }
    ::close(output[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Plays `minutes` of virtual time (a mark written as a frame at the end of each one).
MemoryRun playAndSample(const RunFolder& folder, double minutes, double markSeconds)
{
    const fs::path script = folder.root / "town.run";
    {
        std::ofstream out(script);
        int mark = 0;
        for (double at = markSeconds; at <= minutes * 60 + 1e-9; at += markSeconds)
            out << at << " png mark" << mark++ << "\n";
        out << minutes * 60 + 0.5 << " end\n";
    }
    return runAndSample(folder, script);
}

void TenMinutesInTheTown(benchmark::State& state)
{
    RunFolder folder;
    // A smoke run: two seconds, a mark every second.
    const double minutes = qvbench::smoke() ? 2.0 / 60 : 10;
    const double markSeconds = qvbench::smoke() ? 1 : 60;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        MemoryRun run = playAndSample(folder, minutes, markSeconds);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!run.ok || run.marks.size() < 2 || run.marks.front() < 0 || run.marks.back() < 0) {
            state.SkipWithError("the game did not play its minutes in the town");
            break;
        }
        constexpr double kMegabyte = 1024;
        state.counters["peak_MB"] = double(run.peakKilobytes) / kMegabyte;
        state.counters["first_minute_MB"] = double(run.marks.front()) / kMegabyte;
        state.counters["last_minute_MB"] = double(run.marks.back()) / kMegabyte;
        state.counters["growth_MB"] = double(run.marks.back() - run.marks.front()) / kMegabyte;
    }
}
BENCHMARK(TenMinutesInTheTown)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void AfterTheIntro(benchmark::State& state)
{
    constexpr double kMegabyte = 1024;
    for (auto _ : state) {
        RunFolder folder;
        auto start = std::chrono::steady_clock::now();
        MemoryRun intro = runAndSample(folder, testsupport::sourceTreePath("tools/playscripts/intro-tutorial.run"));
        // The same town loaded from the save the intro left.
        MemoryRun loaded = playAndSample(folder, 10.0 / 60, 5);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!intro.ok || intro.marks.empty() || intro.marks.back() < 0) {
            state.SkipWithError("the game did not play the intro");
            break;
        }
        if (!loaded.ok || loaded.marks.empty() || loaded.marks.back() < 0) {
            state.SkipWithError("the game did not load the town the intro left");
            break;
        }
        state.counters["intro_peak_MB"] = double(intro.peakKilobytes) / kMegabyte;
        state.counters["after_intro_MB"] = double(intro.marks.back()) / kMegabyte;
        state.counters["loaded_peak_MB"] = double(loaded.peakKilobytes) / kMegabyte;
        state.counters["loaded_town_MB"] = double(loaded.marks.back()) / kMegabyte;
    }
}
BENCHMARK(AfterTheIntro)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

QV_BENCH_MAIN()
