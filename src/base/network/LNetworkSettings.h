#pragma once

// The server connection's settings, read from the environment:
//   QUILLVALE_SERVER_URL...        the servers' base URLs (see LServerSettings); a refused
//                                  setting leaves the server without an address, and its
//                                  requests fail at the transfer
//   QUILLVALE_SIGNING_KEY          the 20-byte request-signing key as 40 hexadecimal
//                                  digits (default: the development key)
//
// The signing key is a secret: it is never logged, and a refused setting is reported
// by name only.

#include "base/core/LServerSettings.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class LNetworkServer;

using LNetworkSigningKey = std::array<uint8_t, 20>;

class LNetworkSettings final {
public:
    static constexpr const char* kDefaultProductionURL = LServerSettings::kDefaultProductionURL;

    // Base URLs
    static std::string settingNameForServer(std::string_view serverName)
    {
        return LServerSettings::settingNameForServer(serverName);
    }
    static platform::Expected<std::string> baseURLFromSettingText(std::string_view text)
    {
        return LServerSettings::baseURLFromSettingText(text);
    }
    // The server's base URL from its setting, or its default; empty when it has none or
    // the setting was refused (logged).
    static std::string baseURLForServer(std::string_view serverName);
    // A server named `serverName` at baseURLForServer(serverName).
    static Ref<LNetworkServer> serverFromSettings(std::string_view serverName);

    // The signing key
    static LNetworkSigningKey developmentSigningKey();
    static std::optional<LNetworkSigningKey> signingKeyFromHex(std::string_view hexText);
    // QUILLVALE_SIGNING_KEY, else the development key (also when the setting is not 40
    // hexadecimal digits; logged without its value).
    static LNetworkSigningKey signingKey();
};
