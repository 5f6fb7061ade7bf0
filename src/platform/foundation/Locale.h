#pragma once

// The locale and time zone that number and date texts follow. By default they are
// the user's: the locale from LC_ALL, else LANG ("de_DE.UTF-8" is "de_DE"; C, POSIX
// and unset are "en_US"), the time zone from TZ, else the system's. Tests pin both.
// The formatters (NumberFormatter, DateFormatter, Calendar) are ICU's underneath.
// Safe from any thread.

#include <string>

namespace platform {

class Locale {
public:
    static std::string currentIdentifier();
    // An Olson name ("Europe/Berlin", "UTC").
    static std::string currentTimeZone();

    // Fixes the locale and time zone until reset(); an empty text leaves that one as
    // the user's.
    static void pin(std::string localeIdentifier, std::string timeZone);
    static void reset();
};

} // namespace platform
