// What a log statement costs when its level is off (a Debug statement while
// the default level is Info), next to an empty loop, and what a live one
// costs up to the system log.

#include "base/core/LLogMacro.h"
#include "base/core/LLogger.h"
#include "base/core/LTrace.h"
#include "platform/foundation/LogGroups.h"

#include "support/BenchCheck.h"

#include <benchmark/benchmark.h>

#include <string_view>

namespace {

void EmptyLoop(benchmark::State& state)
{
    int value = 42;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(EmptyLoop);

void SilentDebugStatement(benchmark::State& state)
{
    LLogger::sharedLogger().setDefaultLevel(LLogLevel::Info);
    int value = 42;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::ClobberMemory();
        LLOG_DEBUG(LogGroup::Bench, "value %d", value);
    }
}
BENCHMARK(SilentDebugStatement);

void LiveInfoStatementToDiscardingSink(benchmark::State& state)
{
    LLogger::sharedLogger().setDefaultLevel(LLogLevel::Info);
    int64_t lines = 0;
    LTraceSink previous = LTraceSetSink([&lines](std::string_view line) {
        benchmark::DoNotOptimize(line.data());
        ++lines;
    });
    int value = 42;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::ClobberMemory();
        LLOG_INFO(LogGroup::Bench, "value %d", value);
    }
    LTraceSetSink(std::move(previous));
    if (lines < state.iterations())
        state.SkipWithError("the live statements did not reach the sink");
}
BENCHMARK(LiveInfoStatementToDiscardingSink);

} // namespace

QV_BENCH_MAIN()
