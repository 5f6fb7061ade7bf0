// Linked into every benchmark program. A benchmark runs the same code thousands of
// times, so the game's Debug and Info lines would flood the terminal and time the
// terminal instead of the code: only errors are shown, unless QV_BENCH_LOG is set.
#include "base/core/LLogLevel.h"
#include "base/core/LLogger.h"

#include <cstdlib>

namespace {

const bool quietLog = [] {
    if (!std::getenv("QV_BENCH_LOG"))
        LLogger::sharedLogger().setDefaultLevel(LLogLevel::Error);
    return true;
}();

} // namespace
