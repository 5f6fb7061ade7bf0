#pragma once

#include "platform/foundation/Format.h"

#include <span>
#include <string>
#include <string_view>

// The server log: plain-text lines posted to "util/report" on a background queue,
// "[LServerLog:<bundle id> - v<version>] [] " followed by the message.
void LServerLogV(std::string_view format, std::span<const platform::FormatArg> args);
// Sends the text as it is (after redaction); the reply and any error are ignored.
void LServerLogPost(const std::string& text);
// The prefix of every line.
std::string LServerLogPrefix();

template <typename... Args> void LServerLog(std::string_view format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0) {
        LServerLogV(format, {});
    } else {
        const platform::FormatArg list[] = { platform::FormatArg(args)... };
        LServerLogV(format, list);
    }
}
