#pragma once

// The game's settings, read the same way everywhere: from the environment, else from the
// settings file under the data root (<data root>/settings.conf), else the default. An unset
// or empty setting takes its default, and a malformed one is refused with a log line naming
// the setting (never its value, which may be a secret) and takes its default too.
//
// The settings file holds one "NAME = value" per line; blank lines and lines starting with
// "#" are skipped. A damaged file (a line that is not a setting) is reported once with its
// path and line number and then left out whole, so every setting takes the environment or
// its default. QUILLVALE_HOME, QUILLVALE_BUNDLE and the variables outside the game's own
// QUILLVALE_ names are read from the environment only (they place the file).
//
//   double seconds = platform::Settings::duration("QUILLVALE_CONNECT_TIMEOUT", 10);

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Settings {
public:
    Settings() = delete;

    // The setting's text as given (the environment first, then the settings file); none
    // when it is unset or empty in both.
    static std::optional<std::string> text(std::string_view name);
    // The setting's text, or `fallback` when it is unset or empty.
    static std::string string(std::string_view name, std::string_view fallback = {});
    // A decimal whole number, optionally signed, within 64 bits.
    static int64_t integer(std::string_view name, int64_t fallback);
    // "1", "true", "yes", "on" or "0", "false", "no", "off", in any case.
    static bool boolean(std::string_view name, bool fallback);
    // A positive, finite number of seconds ("2.5").
    static double duration(std::string_view name, double fallback);

    // The settings file's path under the current data root.
    static std::string settingsFilePath();

    // A setting's text without the blanks around it, for readers of structured values.
    static std::string_view withoutSurroundingBlanks(std::string_view text);

    // Readers that keep what they read (the transfer settings) read the environment again
    // after this: code that changes the environment while the game runs calls it (the
    // tests' scoped environment does). The generation counts the calls.
    static void environmentChanged();
    static uint64_t environmentGeneration();
};

} // namespace platform
