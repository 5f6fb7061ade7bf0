// Every benchmark program checks that the work it timed succeeded: a run that failed
// (state.SkipWithError) or a check after the runs makes the program exit 1, so a
// benchmark that measures a fault path or crashes fails the smoke run in CI instead
// of printing a fast time.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace qvbench {

// The console reporter, remembering the runs that reported an error.
class CheckedReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    int errors() const { return m_errors; }

private:
    int m_errors = 0;
};

// The checked reporter that also keeps each benchmark's time per iteration (in its
// unit), by name with arguments ("Load/buildings:500/pets:50"), for the figures a
// program prints after its runs: the run's own time, or under
// --benchmark_repetitions the median of the repetitions (the mean, spread and
// other summary rows are not times to divide).
class TimesReporter : public CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // 0 when it did not run.
    double time(const std::string& name) const;

private:
    std::map<std::string, double> m_times;
};

// A failed check outside a timed run (set-up, or the figures after the runs); printed
// to standard error and remembered for the exit status.
void fail(const std::string& what);

// Runs the benchmarks named on the command line through `reporter` (a plain checked
// reporter when none is given) and returns the exit status: 1 when a run reported an
// error or fail() was called, else 0.
int runBenchmarks(CheckedReporter* reporter = nullptr);

// The exit status of the program so far: 1 after fail() or an errored run.
int exitStatus();

// True when QV_BENCH_SMOKE is set: every benchmark runs for a moment only, to show
// that it still works (scripts/bench --smoke and CI).
bool smoke();

// A benchmark's own minimum time and repetitions, cut to the least in a smoke run
// (a benchmark's MinTime overrides --benchmark_min_time).
double minTime(double seconds);
int repetitions(int count);

} // namespace qvbench

// The main of a benchmark program without figures of its own.
#define QV_BENCH_MAIN()                                                                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 2;                                                                                                  \
        int status = qvbench::runBenchmarks();                                                                         \
        benchmark::Shutdown();                                                                                         \
        return status;                                                                                                 \
    }
