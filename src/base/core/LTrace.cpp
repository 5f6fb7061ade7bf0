#include "base/core/LTrace.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

struct SinkSlot {
    std::mutex lock;
    std::shared_ptr<const LTraceSink> sink; // null: stderr
};

SinkSlot& sinkSlot()
{
    // Never destroyed: threads may still trace while the process exits.
    static SinkSlot* slot = new SinkSlot;
    return *slot;
}

// One write call per line, so lines from different threads never interleave.
void writeToStandardError(std::string_view line)
{
    std::string buffer;
    buffer.reserve(line.size() + 1);
    buffer.append(line);
    buffer += '\n';
    const char* data = buffer.data();
    size_t left = buffer.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // nowhere to report a broken log
        data += written;
        left -= static_cast<size_t>(written);
    }
}

void emitLine(std::string_view line)
{
    std::shared_ptr<const LTraceSink> sink;
    {
        SinkSlot& slot = sinkSlot();
        std::lock_guard guard(slot.lock);
        sink = slot.sink;
    }
    // Called outside the lock: a slow sink must not hold up a sink change.
    if (sink)
        (*sink)(line);
    else
        writeToStandardError(line);
}

} // namespace

LTraceSink LTraceSetSink(LTraceSink sink)
{
    auto next = sink ? std::make_shared<const LTraceSink>(std::move(sink)) : nullptr;
    SinkSlot& slot = sinkSlot();
    std::lock_guard guard(slot.lock);
    std::shared_ptr<const LTraceSink> previous = std::exchange(slot.sink, std::move(next));
    return previous ? *previous : LTraceSink();
}

void LTraceV(std::string_view format, std::span<const platform::FormatArg> args)
{
    emitLine(platform::stringWithFormatArgs(format, args));
}

void LTraceClassImplV(std::string_view className, std::string_view format, std::span<const platform::FormatArg> args)
{
    // The message is formatted on its own, so a '%' in the class name is never a placeholder.
    std::string message = platform::stringWithFormatArgs(format, args);
    LTrace("%@ %@", className, message);
}
