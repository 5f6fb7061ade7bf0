#pragma once

// The game servers' base URLs, read from the environment in this one place (the server
// connection and the crash reporter both use them):
//   QUILLVALE_SERVER_URL           base URL of "Production" (default: the local server,
//                                  "http://127.0.0.1:8080/")
//   QUILLVALE_SERVER_URL_QA        base URL of "QA" (default: none)
//   QUILLVALE_SERVER_URL_STAGING   base URL of "Staging" (default: none)
// Base URLs are http or https with a host; any other text is refused. A missing trailing
// slash is added, because relative resolution would otherwise drop the last path segment.

#include "platform/foundation/Error.h"

#include <string>
#include <string_view>

inline constexpr const char* LServerSettingsErrorDomain = "LServerSettingsErrorDomain";

class LServerSettings final {
public:
    LServerSettings() = delete;

    static constexpr const char* kDefaultProductionURL = "http://127.0.0.1:8080/";

    // The setting that holds a server's base URL ("QUILLVALE_SERVER_URL" for
    // "Production"); empty for names that have none.
    static std::string settingNameForServer(std::string_view serverName);
    // The base URL a setting text stands for: surrounding blanks dropped, http or https
    // only, with a host, ending in "/".
    static platform::Expected<std::string> baseURLFromSettingText(std::string_view text);
    // The server's base URL from its setting, else its default (empty when it has none, or
    // for an unknown name); an error naming the setting when the setting is refused.
    static platform::Expected<std::string> baseURLForServer(std::string_view serverName);
};
