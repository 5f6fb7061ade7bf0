#include "platform/foundation/Settings.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

// Refusals go to the platform log (the game's logger once it runs), by name only.
void refuseSetting(std::string_view name, const char* expected)
{
    log(LogLevel::Error, "Settings", std::string(name) + " refused: not " + expected + "; its default is used");
}

std::string lowercaseSettingText(std::string text)
{
    std::transform(
        text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::optional<std::string> Settings::text(std::string_view name)
{
    const char* value = std::getenv(std::string(name).c_str());
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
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

std::string_view Settings::withoutSurroundingBlanks(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace platform
