#include "platform/foundation/Log.h"

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

constinit std::atomic<LogFunction> installedLogFunction { nullptr };

void writeToStandardError(std::string_view group, std::string_view line)
{
    std::fprintf(stderr, "%.*s: %.*s\n", int(group.size()), group.data(), int(line.size()), line.data());
}

} // namespace

void log(LogLevel level, std::string_view group, std::string_view line)
{
    // A line the installed function writes while it logs (its own failure) goes straight out
    // rather than round again.
    thread_local bool logging = false;
    LogFunction function = installedLogFunction.load(std::memory_order_acquire);
    if (!function || logging) {
        writeToStandardError(group, line);
        return;
    }
    logging = true;
    function(level, group, line);
    logging = false;
}

void setLogFunction(LogFunction function)
{
    installedLogFunction.store(function, std::memory_order_release);
}

} // namespace platform
