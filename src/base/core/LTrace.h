#pragma once

// Plain trace lines written straight to the system log (stderr by default),
// one line per call, from any thread.

#include "platform/foundation/Format.h"

#include <functional>
#include <span>
#include <string_view>

// Where trace lines go. The line has no trailing newline. The sink is called
// from whichever thread traces, possibly several at once, so it must be
// thread-safe; it must not trace itself.
using LTraceSink = std::function<void(std::string_view line)>;

// Installs a sink (an empty one restores stderr) and returns the previous sink.
LTraceSink LTraceSetSink(LTraceSink sink);

// Formats the text and writes it as one line. The text is never taken as a
// format a second time, so '%' in arguments is safe.
void LTraceV(std::string_view format, std::span<const platform::FormatArg> args);

template <typename... Args> void LTrace(std::string_view format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        LTraceV(format, {});
    } else {
        const platform::FormatArg list[] = { platform::FormatArg(args)... };
        LTraceV(format, list);
    }
}

// A line that names the reporting class: "ClassName message".
void LTraceClassImplV(std::string_view className, std::string_view format, std::span<const platform::FormatArg> args);

template <typename... Args>
void LTraceClassImpl(std::string_view className, std::string_view format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        LTraceClassImplV(className, format, {});
    } else {
        const platform::FormatArg list[] = { platform::FormatArg(args)... };
        LTraceClassImplV(className, format, list);
    }
}
