#include "platform/foundation/Settings.h"

#include "platform/foundation/FileUtil.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

std::atomic<uint64_t> s_environmentGeneration { 0 };

// Refusals go to the platform log (the game's logger once it runs), by name only.
void refuseSetting(std::string_view name, const char* expected)
{
    log(LogLevel::Error, LogGroup::Settings, std::string(name) + " refused: not " + expected + "; its default is used");
}

std::string lowercaseSettingText(std::string text)
{
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

constexpr const char* kSettingsFileName = "settings.conf";

// Only the game's own names come from the file; the two that place the game's folders
// cannot, since the file's place depends on them (and they are read while the folders
// are being worked out).
bool readableFromFile(std::string_view name)
{
    return name.starts_with("QUILLVALE_") && name != "QUILLVALE_HOME" && name != "QUILLVALE_BUNDLE";
}

bool isSettingName(std::string_view name)
{
    if (name.empty())
        return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// The parsed file, kept until the file (or the data root) changes.
struct SettingsFileCache {
    std::mutex mutex;
    std::string path;
    bool present = false;
    struct timespec modified { };
    off_t size = 0;
    std::map<std::string, std::string, std::less<>> values;
};

SettingsFileCache& settingsFileCache()
{
    // Never destroyed: settings are still read while the process winds down.
    static SettingsFileCache* cache = new SettingsFileCache;
    return *cache;
}

// The file's settings; a damaged file gives none and its report in `problem`.
std::map<std::string, std::string, std::less<>> parseSettingsFile(const std::string& path, std::string& problem)
{
    std::map<std::string, std::string, std::less<>> values;
    // A file far larger than any settings file (or no file at all: a device, a pipe) is
    // damaged, not read to its end.
    Expected<std::string> contents = readTextFile(path, kMaxSmallFileBytes);
    if (!contents) {
        problem = path + " could not be read (" + contents.error().localizedDescription() + "); the defaults are used";
        return {};
    }
    std::istringstream in(*contents);
    std::string line;
    int number = 0;
    constexpr int kMaxLines = 10000;
    while (std::getline(in, line)) {
        ++number;
        // Editors that save UTF-8 with a byte-order mark put it before the first name.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        if (number > kMaxLines) {
            problem = path + ":" + std::to_string(number)
                + ": too many lines; the file is ignored and the defaults are used";
            return {};
        }
        std::string_view text = Settings::withoutSurroundingBlanks(line);
        if (text.empty() || text.front() == '#')
            continue;
        const size_t equals = text.find('=');
        std::string_view name
            = equals == std::string_view::npos ? text : Settings::withoutSurroundingBlanks(text.substr(0, equals));
        if (equals == std::string_view::npos || !isSettingName(name)) {
            // The line may hold a secret: only its place is reported.
            problem = path + ":" + std::to_string(number)
                + ": not a \"NAME = value\" line; the file is ignored and the defaults are used";
            return {};
        }
        values[std::string(name)] = std::string(Settings::withoutSurroundingBlanks(text.substr(equals + 1)));
    }
    return values;
}

std::optional<std::string> fileSetting(std::string_view name)
{
    const std::string path = Settings::settingsFilePath();
    struct stat info { };
    const bool present = ::stat(path.c_str(), &info) == 0;
    SettingsFileCache& cache = settingsFileCache();
    std::string problem;
    std::unique_lock lock(cache.mutex);
    const bool unchanged = cache.path == path && cache.present == present
        && (!present
            || (cache.size == info.st_size && cache.modified.tv_sec == info.st_mtim.tv_sec
                && cache.modified.tv_nsec == info.st_mtim.tv_nsec));
    if (!unchanged) {
        cache.path = path;
        cache.present = present;
        cache.size = present ? info.st_size : 0;
        cache.modified = present ? info.st_mtim : timespec {};
        cache.values = present ? parseSettingsFile(path, problem) : decltype(cache.values) {};
    }
    std::optional<std::string> value;
    if (auto found = cache.values.find(name); found != cache.values.end() && !found->second.empty())
        value = found->second;
    lock.unlock();
    // Logged outside the lock: the log's reporters may read settings themselves.
    if (!problem.empty())
        log(LogLevel::Error, LogGroup::Settings, problem);
    return value;
}

} // namespace

std::optional<std::string> Settings::text(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (value && *value)
        return std::string(value);
    if (readableFromFile(name))
        return fileSetting(name);
    return std::nullopt;
}

std::string Settings::settingsFilePath()
{
    return Paths::join(Paths::dataRoot(), kSettingsFileName);
}

std::string Settings::string(std::string_view name, std::string_view fallback)
{
    std::optional<std::string> value = text(name);
    return value ? *value : std::string(fallback);
}

int64_t Settings::integer(std::string_view name, int64_t fallback)
{
    std::optional<std::string> value = text(name);
    if (!value)
        return fallback;
    std::string_view digits = *value;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    int64_t number = 0;
    auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size()) {
        refuseSetting(name, "a whole number");
        return fallback;
    }
    return number;
}

bool Settings::boolean(std::string_view name, bool fallback)
{
    std::optional<std::string> value = text(name);
    if (!value)
        return fallback;
    const std::string word = lowercaseSettingText(*value);
    for (const char* yes : { "1", "true", "yes", "on" }) {
        if (word == yes)
            return true;
    }
    for (const char* no : { "0", "false", "no", "off" }) {
        if (word == no)
            return false;
    }
    refuseSetting(name, "yes or no (1/0, true/false, yes/no, on/off)");
    return fallback;
}

double Settings::duration(std::string_view name, double fallback)
{
    std::optional<std::string> value = text(name);
    if (!value)
        return fallback;
    char* end = nullptr;
    double seconds = std::strtod(value->c_str(), &end);
    if (end == value->c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
        refuseSetting(name, "a positive number of seconds");
        return fallback;
    }
    return seconds;
}

void Settings::environmentChanged()
{
    s_environmentGeneration.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t Settings::environmentGeneration()
{
    return s_environmentGeneration.load(std::memory_order_acquire);
}

std::string_view Settings::withoutSurroundingBlanks(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace platform
