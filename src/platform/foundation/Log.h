#pragma once

// The platform layer's log lines. The game's logger sits above this layer, so it fills
// the one function every line goes through when it starts; each line then reaches the
// logger's reporters under its group and level, like any other log statement. Before
// that (and in programs without the logger) a line goes to standard error as
// "Group: line".
//
//   platform::log(platform::LogLevel::Error, LogGroup::Images, "a.png refused: not a PNG");

#include <string_view>

namespace platform {

// The same numbers as the game logger's levels.
enum class LogLevel { Debug = 1, Info = 2, Error = 3 };

using LogFunction = void (*)(LogLevel level, std::string_view group, std::string_view line);

void log(LogLevel level, std::string_view group, std::string_view line);

// Installed once at start-up; none puts the standard error output back.
void setLogFunction(LogFunction function);

} // namespace platform
