#pragma once

// Log levels and source locations shared by the logger, its reporters and the
// log statement macros.

#include <cstdint>
#include <iterator>
#include <string_view>

// A statement's level, or a group's threshold. Thresholds come from settings
// dictionaries too, so any 32-bit value may appear; None silences a group.
enum class LLogLevel : int32_t { None = 0, Debug = 1, Info = 2, Error = 3 };

// "None", "Debug", "Info", "Error"; a level outside the table reads "?" so a
// bad level can never index past it.
constexpr std::string_view LLogLevelName(LLogLevel level)
{
    constexpr std::string_view names[] = { "None", "Debug", "Info", "Error" };
    auto index = static_cast<uint32_t>(level);
    return index < std::size(names) ? names[index] : std::string_view("?");
}

// Where a log statement stands. Each statement keeps one of these in static
// storage and passes it by reference, so it is never copied.
struct LLogLocation {
    const char* function;
    const char* file;
    uint32_t line;
};
