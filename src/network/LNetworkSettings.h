#pragma once

// The server connection's settings, read from the environment:
//   QUILLVALE_SERVER_URL           base URL of "Production" (default: the local server,
//                                  "http://127.0.0.1:8080/")
//   QUILLVALE_SERVER_URL_QA        base URL of "QA" (default: none)
//   QUILLVALE_SERVER_URL_STAGING   base URL of "Staging" (default: none)
//   QUILLVALE_SIGNING_KEY          the 20-byte request-signing key as 40 hexadecimal
//                                  digits (default: the development key)
// Base URLs are http or https; any other scheme is refused (the server then has no
// address and its requests fail at the transfer). A missing trailing slash is added,
// because relative resolution would otherwise drop the last path segment.
//
// The signing key is a secret: it is never logged, and a refused setting is reported
// by name only.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class LNetworkServer;

using LNetworkSigningKey = std::array<uint8_t, 20>;

inline constexpr const char* LNetworkSettingsErrorDomain = "LNetworkSettingsErrorDomain";

class LNetworkSettings final {
public:
    static constexpr const char* kDefaultProductionURL = "http://127.0.0.1:8080/";

    // Base URLs
    // The setting that holds a server's base URL ("QUILLVALE_SERVER_URL" for
    // "Production"); empty for names that have none.
    static std::string settingNameForServer(std::string_view serverName);
    // The base URL a setting text stands for: surrounding blanks dropped, http or https
    // only, with a host, ending in "/".
    static platform::Expected<std::string> baseURLFromSettingText(std::string_view text);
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
