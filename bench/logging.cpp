// What a log statement costs when its level is off (a Debug statement while
// the default level is Info), next to an empty loop, and what a live one
// costs up to the system log.

#include "core/LLogMacro.h"
#include "core/LLogger.h"
#include "core/LTrace.h"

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
        LLOG_DEBUG("Bench", "value %d", value);
    }
}
BENCHMARK(SilentDebugStatement);

void LiveInfoStatementToDiscardingSink(benchmark::State& state)
{
    LTraceSink previous = LTraceSetSink([](std::string_view line) { benchmark::DoNotOptimize(line.data()); });
    int value = 42;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::ClobberMemory();
        LLOG_INFO("Bench", "value %d", value);
    }
    LTraceSetSink(std::move(previous));
}
BENCHMARK(LiveInfoStatementToDiscardingSink);

} // namespace

BENCHMARK_MAIN();
