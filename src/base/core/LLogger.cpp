#include "base/core/LLogger.h"

#include "base/core/LLogConsoleReporter.h"
#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/Value.h"

namespace {

// The platform layer's lines reach the reporters under their own group and level, as
// the log statements' do.
void reportPlatformLogLine(platform::LogLevel level, std::string_view group, std::string_view line)
{
    static constinit const LLogLocation location { "platform::log", __FILE__, __LINE__ };
    LLogger& logger = LLogger::sharedLogger();
    const auto loggerLevel = static_cast<LLogLevel>(level);
    if (logger.shouldLogWithGroup_level(group, loggerLevel))
        logger.reportWithGroup_level_location_format(group, loggerLevel, location, "%@", line);
}

// Filled as a program that holds the logger starts, before its first line.
[[maybe_unused]] const bool platformLogLinesInstalled = (platform::setLogFunction(&reportPlatformLogLine), true);

} // namespace

LLogger& LLogger::sharedLogger()
{
    // The process's, not the game's: the data reset passes it by, and a slot is never
    // released, so statements may log while the process exits.
    static platform::SharedSlot<Ref<LLogger>> slot(platform::SharedSlotScope::Process);
    static LLogger& shared = *(slot.value() = makeRef<LLogger>());
    return shared;
}

LLogger::LLogger()
{
    static std::atomic<bool> created { false };
    QV_ASSERT(!created.exchange(true), "LLogger is created once, by LLogger::sharedLogger()");
    installConsoleReporter();
}

void LLogger::installConsoleReporter()
{
    Ref<LLogConsoleReporter> console = makeRef<LLogConsoleReporter>();
    addReporter_withName(*console, "Console");
}

void LLogger::setDefaultLevel(LLogLevel level)
{
    if (m_defaultLevel.exchange(level, std::memory_order_acq_rel) != level)
        LLogMacroReset();
}

void LLogger::configureGroup_level(std::string_view group, LLogLevel level)
{
    {
        std::lock_guard guard(m_rulesLock);
        auto found = m_groupLevels.find(group);
        if (found != m_groupLevels.end())
            found->second = level;
        else
            m_groupLevels.emplace(std::string(group), level);
    }
    LLogMacroReset();
}

void LLogger::configureGroups(const platform::Value& groups)
{
    for (const platform::Value::Entry& entry : groups.dictionaryEntries())
        configureGroup_level(entry.key, static_cast<LLogLevel>(entry.value.intValue()));
}

bool LLogger::shouldLogWithGroup_level(std::string_view group, LLogLevel level) const
{
    LLogLevel configured = defaultLevel();
    if (!group.empty()) {
        std::lock_guard guard(m_rulesLock);
        auto found = m_groupLevels.find(group);
        if (found != m_groupLevels.end())
            configured = found->second;
    }
    if (configured == LLogLevel::None)
        return false;
    // Unsigned, so a negative threshold from a settings file silences the group.
    return static_cast<uint32_t>(level) >= static_cast<uint32_t>(configured);
}

void LLogger::addReporter_withName(LLogReporter& reporter, std::string_view name)
{
    Ref<LLogReporter> held { reporter };
    std::lock_guard guard(m_reportersLock);
    m_reporters.insert_or_assign(std::string(name), std::move(held));
}

void LLogger::removeReporterNamed(std::string_view name)
{
    Ref<LLogReporter> removed; // released after unlocking, in case it logs on its way out
    std::lock_guard guard(m_reportersLock);
    auto found = m_reporters.find(name);
    if (found == m_reporters.end())
        return;
    removed = std::move(found->second);
    m_reporters.erase(found);
}

Ref<LLogReporter> LLogger::reporterNamed(std::string_view name) const
{
    std::lock_guard guard(m_reportersLock);
    auto found = m_reporters.find(name);
    return found != m_reporters.end() ? found->second : Ref<LLogReporter>();
}

void LLogger::reportWithGroup_level_location_format_arguments(std::string_view group, LLogLevel level,
    const LLogLocation& location, std::string_view format, std::span<const platform::FormatArg> arguments)
{
    // Formatted before locking: describing an argument may itself log.
    const std::string message = platform::stringWithFormatArgs(format, arguments);
    std::lock_guard guard(m_reportersLock);
    for (const auto& [name, reporter] : m_reporters)
        reporter->reportWithGroup_level_location_message(group, level, location, message);
}

void LLogger::reset()
{
    {
        std::lock_guard guard(m_rulesLock);
        m_groupLevels.clear();
    }
    m_defaultLevel.store(LLogLevel::Info, std::memory_order_release);
    {
        std::map<std::string, Ref<LLogReporter>, std::less<>> dropped;
        std::lock_guard guard(m_reportersLock);
        dropped.swap(m_reporters);
    }
    installConsoleReporter();
    LLogMacroReset();
}
