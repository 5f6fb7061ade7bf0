/*
 * Turns errored runs and failed checks into one exit status. Reporters count the errors while the
 * benchmarks run, and runBenchmarks hands the sum to fail() once they are done. fail() raises the
 * process-wide s_failures, the one thing exitStatus() reads, so an errored run shows there only
 * after runBenchmarks has finished.
 */
#include "BenchCheck.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qvbench {

namespace {

int s_failures = 0;

} // namespace

void CheckedReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred)
            ++m_errors;
    }
    ConsoleReporter::ReportRuns(runs);
}

void TimesReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (run.error_occurred)
            continue;
        std::string name = run.run_name.function_name;
        // Only the function name and arguments form the key, so a MinTime setting, which the
        // library adds to the full name, does not get in the way of a lookup.
        if (!run.run_name.args.empty())
            name += "/" + run.run_name.args;
        // Repetitions report their own rows first, then the summaries: the median wins.
        if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
            m_times[name] = run.GetAdjustedRealTime();
    }
    CheckedReporter::ReportRuns(runs);
}

double TimesReporter::time(const std::string& name) const
{
    auto found = m_times.find(name);
    return found == m_times.end() ? 0.0 : found->second;
}

void fail(const std::string& what)
{
    std::fprintf(stderr, "benchmark check failed: %s\n", what.c_str());
    ++s_failures;
}

int runBenchmarks(CheckedReporter* reporter)
{
    CheckedReporter plain;
    CheckedReporter& used = reporter ? *reporter : plain;
    benchmark::RunSpecifiedBenchmarks(&used);
    if (used.errors() > 0)
        fail(std::to_string(used.errors()) + " benchmark run(s) reported an error");
    return exitStatus();
}

bool smoke()
{
    static const bool value = [] {
        // Unset, empty and "0" mean off; other values, even "false", mean on.
        const char* setting = std::getenv("QV_BENCH_SMOKE");
        return setting && *setting && std::string_view(setting) != "0";
    }();
    return value;
}

double minTime(double seconds)
{
    return smoke() ? 0.001 : seconds;
}

int repetitions(int count)
{
    return smoke() ? 1 : count;
}

int exitStatus()
{
    return s_failures > 0 ? 1 : 0;
}

} // namespace qvbench
