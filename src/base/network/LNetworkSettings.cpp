/*
 * Turns environment settings into server objects and the request-signing key. Neither path fails
 * towards its caller: a refused URL is logged and becomes an empty string, and an unusable key is
 * logged and replaced by the development key.
 */
#include "base/network/LNetworkSettings.h"

#include "base/network/LNetworkServer.h"
#include "platform/foundation/LogGroups.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Hex.h"
#include "platform/foundation/Settings.h"

#include <cstring>

namespace {

constexpr const char* kSigningKeySetting = "QUILLVALE_SIGNING_KEY";

} // namespace

std::string LNetworkSettings::baseURLForServer(std::string_view serverName)
{
    platform::Expected<std::string> url = LServerSettings::baseURLForServer(serverName);
    if (!url) {
        LLOG_ERROR(LogGroup::LNetworkSettings, "%@", url.error().localizedDescription());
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
    // sizeof counts the terminating null, so the text must be 20 characters: 21 - 1 = 20. A text
    // of another length stops the build, and the copy below leaves the null out.
    static_assert(sizeof kText - 1 == std::tuple_size_v<LNetworkSigningKey>);
    LNetworkSigningKey key {};
    std::memcpy(key.data(), kText, key.size());
    return key;
}

std::optional<LNetworkSigningKey> LNetworkSettings::signingKeyFromHex(std::string_view hexText)
{
    hexText = platform::Settings::withoutSurroundingBlanks(hexText);
    LNetworkSigningKey key {};
    // A failed decode returns nothing, so a partly filled key never leaves this function.
    if (!platform::hexDecodeInto(hexText, key))
        return std::nullopt;
    return key;
}

LNetworkSigningKey LNetworkSettings::signingKey()
{
    std::optional<std::string> text = platform::Settings::text(kSigningKeySetting);
    // An unset variable is the normal default and is not logged, unlike a malformed one below.
    if (!text)
        return developmentSigningKey();
    if (std::optional<LNetworkSigningKey> key = signingKeyFromHex(*text))
        return *key;
    // Never the value: it is (almost) the secret.
    LLOG_ERROR(
        LogGroup::LNetworkSettings, "%s is not 40 hexadecimal digits; the development key is used", kSigningKeySetting);
    return developmentSigningKey();
}
