/*
 * Answers which locale and time zone apply, trying a pinned text first, then the settings, then a
 * fallback. The pinned texts are shared by all threads behind one mutex, and an empty one means
 * not pinned.
 */
#include "platform/foundation/Locale.h"
#include "platform/foundation/Settings.h"

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {
namespace {

struct LocaleState {
    std::mutex mutex;
    std::string pinnedLocale;
    std::string pinnedTimeZone;
};

LocaleState& localeState()
{
    // Never deleted, so it can still be used while other statics are being destroyed.
    static LocaleState* s = new LocaleState;
    return *s;
}

} // namespace

std::string Locale::currentIdentifier()
{
    {
        LocaleState& shared = localeState();
        std::lock_guard guard(shared.mutex);
        if (!shared.pinnedLocale.empty())
            return shared.pinnedLocale;
    }
    // The first name with a value decides: LC_ALL set to "C" gives "en_US" even if LANG names
    // another locale.
    for (const char* name : { "LC_ALL", "LANG" }) {
        std::string value = Settings::string(name);
        if (value.empty())
            continue;
        value = value.substr(0, value.find_first_of(".@"));
        if (value.empty() || value == "C" || value == "POSIX")
            return "en_US";
        return value;
    }
    return "en_US";
}

std::string Locale::currentTimeZone()
{
    {
        LocaleState& shared = localeState();
        std::lock_guard guard(shared.mutex);
        if (!shared.pinnedTimeZone.empty())
            return shared.pinnedTimeZone;
    }
    std::string zone = Settings::string("TZ");
    // The leading colon that POSIX allows is dropped: ":Europe/Berlin" becomes "Europe/Berlin".
    if (!zone.empty())
        return zone.front() == ':' ? zone.substr(1) : zone;
    // ICU reads the system's zone (/etc/localtime) once and keeps it.
    icu::TimeZone* system = icu::TimeZone::createDefault();
    icu::UnicodeString id;
    system->getID(id);
    delete system;
    std::string text;
    id.toUTF8String(text);
    return text.empty() ? "UTC" : text;
}

void Locale::pin(std::string localeIdentifier, std::string timeZone)
{
    LocaleState& shared = localeState();
    std::lock_guard guard(shared.mutex);
    shared.pinnedLocale = std::move(localeIdentifier);
    shared.pinnedTimeZone = std::move(timeZone);
}

void Locale::reset()
{
    // Empty texts unpin both.
    pin({}, {});
}

} // namespace platform
