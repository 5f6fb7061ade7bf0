/*
 * Turns environment variables into the base URL and signing key used with a server. A server name
 * is looked up in a fixed table, the variable listed there is read, and its text is checked and
 * normalised before it reaches an LNetworkServer. Missing and malformed URLs are treated
 * differently: a missing one takes the table's default, a malformed one is logged and gives an
 * empty string. For the signing key, both cases end in the development key. Nothing is cached, so
 * each lookup reads the environment again.
 */
#include "network/LNetworkSettings.h"

#include "network/LNetworkServer.h"

#include "core/LLogMacro.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kSettingsLogGroup = "LNetworkSettings";
constexpr const char* kSigningKeySetting = "QUILLVALE_SIGNING_KEY";

struct ServerSetting {
    const char* serverName;
    const char* settingName;
    const char* defaultURL; // null: none
};

// Names match exactly, including case. A row with a null default gives an empty URL until its
// variable is set.
constexpr ServerSetting kServerSettings[] = {
    { "Production", "QUILLVALE_SERVER_URL", LNetworkSettings::kDefaultProductionURL },
    { "QA", "QUILLVALE_SERVER_URL_QA", nullptr },
    { "Staging", "QUILLVALE_SERVER_URL_STAGING", nullptr },
};

const ServerSetting* serverSetting(std::string_view serverName)
{
    for (const ServerSetting& setting : kServerSettings) {
        if (serverName == setting.serverName)
            return &setting;
    }
    return nullptr;
}

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset, so the caller's default applies.
    if (!value || !*value)
        return std::nullopt;
    // Copied because later changes to the environment may invalidate the pointer from getenv.
    return std::string(value);
}

// The result is a view into the caller's text, which must outlive it.
std::string_view trimmed(std::string_view text)
{
    // The cast matters where char is signed: a negative value other than EOF is undefined
    // behaviour for isspace.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

std::string lowercased(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

platform::Error settingError(std::string message)
{
    return platform::Error(LNetworkSettingsErrorDomain, 1,
        platform::Value::dictionary({ { "NSLocalizedDescription", platform::Value(std::move(message)) } }));
}

} // namespace

std::string LNetworkSettings::settingNameForServer(std::string_view serverName)
{
    const ServerSetting* setting = serverSetting(serverName);
    return setting ? setting->settingName : "";
}

platform::Expected<std::string> LNetworkSettings::baseURLFromSettingText(std::string_view text)
{
    text = trimmed(text);
    size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos)
        return settingError("a base URL starts with http:// or https://");
    std::string scheme = lowercased(text.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https")
        return settingError("only http and https base URLs are used");
    std::string_view rest = text.substr(schemeEnd + 3);
    if (rest.find_first_of("?#") != std::string_view::npos)
        return settingError("a base URL has no query or fragment");
    // Without a slash, find gives npos and substr takes the whole rest, so a bare host works too.
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.empty() || authority.find_first_of(" \t\r\n") != std::string_view::npos)
        return settingError("a base URL names a host");
    std::string url = scheme + "://" + std::string(rest);
    if (!url.ends_with('/'))
        url += '/';
    return url;
}

std::string LNetworkSettings::baseURLForServer(std::string_view serverName)
{
    const ServerSetting* setting = serverSetting(serverName);
    if (!setting)
        return {};
    std::optional<std::string> text = environmentValue(setting->settingName);
    // The default skips baseURLFromSettingText, so the table must hold it in its final form.
    if (!text)
        return setting->defaultURL ? setting->defaultURL : "";
    platform::Expected<std::string> url = baseURLFromSettingText(*text);
    if (!url) {
        LLOG_ERROR(kSettingsLogGroup, "%s refused: %@", setting->settingName, url.error().localizedDescription());
        // A refused value does not fall back to the default, so a mistyped production setting
        // never selects the default server.
        return {};
    }
    return *url;
}

Ref<LNetworkServer> LNetworkSettings::serverFromSettings(std::string_view serverName)
{
    return LNetworkServer::serverWithName_andBaseURL(std::string(serverName), baseURLForServer(serverName));
}

LNetworkSigningKey LNetworkSettings::developmentSigningKey()
{
    // ASCII "quillvale-dev-key-01"; the local server's default too.
    static constexpr char kText[] = "quillvale-dev-key-01";
    // The subtraction drops the terminating NUL. Equal sizes keep the memcpy below within the text
    // and fill the whole key.
    static_assert(sizeof kText - 1 == std::tuple_size_v<LNetworkSigningKey>);
    LNetworkSigningKey key {};
    std::memcpy(key.data(), kText, key.size());
    return key;
}

std::optional<LNetworkSigningKey> LNetworkSettings::signingKeyFromHex(std::string_view hexText)
{
    hexText = trimmed(hexText);
    LNetworkSigningKey key {};
    // Checking the length first keeps both indexes in the loop within range.
    if (hexText.size() != 2 * key.size())
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < key.size(); ++i) {
        int high = digit(hexText[2 * i]);
        int low = digit(hexText[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // The first digit is the high half of the byte: "a7" gives 10 * 16 + 7 = 167.
        key[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return key;
}

LNetworkSigningKey LNetworkSettings::signingKey()
{
    std::optional<std::string> text = environmentValue(kSigningKeySetting);
    // An unset key is normal and goes unlogged; only a malformed one is reported.
    if (!text)
        return developmentSigningKey();
    if (std::optional<LNetworkSigningKey> key = signingKeyFromHex(*text))
        return *key;
    // Never the value: it is (almost) the secret.
    LLOG_ERROR(kSettingsLogGroup, "%s is not 40 hexadecimal digits; the development key is used", kSigningKeySetting);
    return developmentSigningKey();
}
