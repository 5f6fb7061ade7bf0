/*
 * Finds a server's setting in one table, reads its text and normalises it into a base URL.
 * baseURLForServer() drives this path and passes the text to baseURLFromSettingText(), whose
 * refusals it wraps with the setting's name. An empty string is a success that means no URL is
 * configured; only refused text is an error.
 */
#include "base/core/LServerSettings.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Settings.h"

#include <cctype>

namespace {

struct ServerURLSetting {
    const char* serverName;
    const char* settingName;
    const char* defaultURL; // null: none
};

constexpr ServerURLSetting kServerURLSettings[] = {
    { "Production", "QUILLVALE_SERVER_URL", LServerSettings::kDefaultProductionURL },
    { "QA", "QUILLVALE_SERVER_URL_QA", nullptr },
    { "Staging", "QUILLVALE_SERVER_URL_STAGING", nullptr },
};

// The match is exact, so "qa" does not find "QA". The result points into the constant table and
// needs no release.
const ServerURLSetting* serverURLSetting(std::string_view serverName)
{
    for (const ServerURLSetting& setting : kServerURLSettings) {
        if (serverName == setting.serverName)
            return &setting;
    }
    return nullptr;
}

std::string lowercaseScheme(std::string_view text)
{
    std::string result(text);
    // The cast to unsigned char matters: std::tolower() is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// Each refusal has code 1, so only the description tells one from another.
platform::Error serverSettingError(std::string message)
{
    return platform::Error(LServerSettingsErrorDomain, 1,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(std::move(message)) } }));
}

} // namespace

std::string LServerSettings::settingNameForServer(std::string_view serverName)
{
    const ServerURLSetting* setting = serverURLSetting(serverName);
    return setting ? setting->settingName : "";
}

platform::Expected<std::string> LServerSettings::baseURLFromSettingText(std::string_view text)
{
    text = platform::Settings::withoutSurroundingBlanks(text);
    size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos)
        return serverSettingError("a base URL starts with http:// or https://");
    std::string scheme = lowercaseScheme(text.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https")
        return serverSettingError("only http and https base URLs are used");
    std::string_view rest = text.substr(schemeEnd + 3);
    if (rest.find_first_of("?#") != std::string_view::npos)
        return serverSettingError("a base URL has no query or fragment");
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.empty() || authority.find_first_of(" \t\r\n") != std::string_view::npos)
        return serverSettingError("a base URL names a host");
    std::string url = scheme + "://" + std::string(rest);
    if (!url.ends_with('/'))
        url += '/';
    return url;
}

platform::Expected<std::string> LServerSettings::baseURLForServer(std::string_view serverName)
{
    const ServerURLSetting* setting = serverURLSetting(serverName);
    if (!setting)
        return std::string();
    std::optional<std::string> text = platform::Settings::text(setting->settingName);
    if (!text)
        return std::string(setting->defaultURL ? setting->defaultURL : "");
    // A refused setting does not fall back to the default URL, so a mistyped address shows up as
    // an error and not as a connection to another server.
    platform::Expected<std::string> url = baseURLFromSettingText(*text);
    if (!url) {
        return serverSettingError(
            platform::stringWithFormat("%s refused: %@", setting->settingName, url.error().localizedDescription()));
    }
    return url;
}
