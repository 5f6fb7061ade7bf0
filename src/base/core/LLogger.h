#pragma once

#include "base/core/LLogLevel.h"
#include "base/core/LLogReporter.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Object.h"

#include <atomic>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace platform {
class Value;
}

// The process-wide leveled logger. Messages carry a group ("Load", "Audio",
// ...) and a level; a group's configured level, or else the default level,
// decides which statements are live. Log statements (LLogMacro.h) cache that
// decision per call site; every level change here makes them decide again.
// Usable from any thread.
class LLogger : public platform::Object {
public:
    // The shared logger, created on first use with the console reporter under
    // "Console"; it lives for the whole process.
    static LLogger& sharedLogger();

    // Levels
    void setDefaultLevel(LLogLevel level);
    LLogLevel defaultLevel() const { return m_defaultLevel.load(std::memory_order_acquire); }
    void configureGroup_level(std::string_view group, LLogLevel level);
    // A dictionary of group name -> level number.
    void configureGroups(const platform::Value& groups);
    // An empty group uses the default level; a threshold of None logs nothing.
    bool shouldLogWithGroup_level(std::string_view group, LLogLevel level) const;

    // Reporters, kept by name (a new one replaces the one of the same name)
    void addReporter_withName(LLogReporter& reporter, std::string_view name);
    void removeReporterNamed(std::string_view name);
    Ref<LLogReporter> reporterNamed(std::string_view name) const;

    // Formats the message once and hands it to every reporter. Levels are not
    // consulted here: the log statement has already decided.
    template <typename... Args>
    void reportWithGroup_level_location_format(std::string_view group, LLogLevel level, const LLogLocation& location,
        std::string_view format, const Args&... args)
    {
        if constexpr (sizeof...(Args) == 0) {
            reportWithGroup_level_location_format_arguments(group, level, location, format, {});
        } else {
            const platform::FormatArg list[] = { platform::FormatArg(args)... };
            reportWithGroup_level_location_format_arguments(group, level, location, format, list);
        }
    }
    void reportWithGroup_level_location_format_arguments(std::string_view group, LLogLevel level,
        const LLogLocation& location, std::string_view format, std::span<const platform::FormatArg> arguments);

    // Back to a new logger's state: no group levels, the default level Info and
    // only the console reporter. Tests start from it.
    void reset();

    // Only sharedLogger() creates the logger; a second one is an assertion.
    LLogger();

private:
    void installConsoleReporter();

    // Guards m_groupLevels. Taken inside the call-site chain's lock, never around it.
    mutable std::mutex m_rulesLock;
    std::map<std::string, LLogLevel, std::less<>> m_groupLevels;
    std::atomic<LLogLevel> m_defaultLevel { LLogLevel::Info };

    // Held while a message is handed out, so reporters see one message at a time
    // and none is removed while it writes.
    mutable std::mutex m_reportersLock;
    std::map<std::string, Ref<LLogReporter>, std::less<>> m_reporters;
};
