/*
 * Turns dates into texts, count-downs, calendar parts and differences in days or weeks. The
 * formatters and the calendar sit in function-local caches that rebuild their object when the
 * locale or time zone changes, so the next call after a change already uses the new settings. The
 * single-part readers go through dateComponentsWithUnits to that shared calendar. The day and week
 * differences first cut both dates back to the start of their day or week, then divide the seconds
 * between them and round.
 */
#include "base/core/NSDateHelpers.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>

namespace NSDate {
namespace {

// One object per kind, made on first use and again only when the locale or time
// zone in force changes.
template <typename T> class PerLocale {
public:
    using Factory = std::function<Ref<T>(const std::string& locale, const std::string& zone)>;
    explicit PerLocale(Factory factory)
        : m_factory(std::move(factory))
    {
    }

    Ref<T> get()
    {
        std::string locale = platform::Locale::currentIdentifier();
        std::string zone = platform::Locale::currentTimeZone();
        // Guards the object together with the locale and zone it was made for. The lock stays held
        // while the factory runs, so two threads can't build the object twice; a factory must
        // therefore not call get() on its own cache, because std::mutex is not recursive.
        std::lock_guard guard(m_mutex);
        if (!m_object || locale != m_locale || zone != m_zone) {
            m_object = m_factory(locale, zone);
            m_locale = std::move(locale);
            m_zone = std::move(zone);
        }
        // The caller gets its own reference, so a rebuild by another thread does not destroy an
        // object still in use.
        return m_object;
    }

private:
    std::mutex m_mutex;
    Factory m_factory;
    std::string m_locale;
    std::string m_zone;
    Ref<T> m_object;
};

// A time style wins: unless it is None, the date style is ignored. Any date style other than Long
// gives the short date. Callers therefore pass one style and None for the other; a combined text
// is joined from two calls, as in dateTimeString.
std::string formatWithStyles(platform::Date date, platform::DateStyle dateStyle, platform::DateStyle timeStyle)
{
    // Function-local caches, one per style pair used below.
    static PerLocale<platform::DateFormatter> shortDate([](const std::string& locale, const std::string& zone) {
        return makeRef<platform::DateFormatter>(platform::DateStyle::Short, platform::DateStyle::None, locale, zone);
    });
    static PerLocale<platform::DateFormatter> longDate([](const std::string& locale, const std::string& zone) {
        return makeRef<platform::DateFormatter>(platform::DateStyle::Long, platform::DateStyle::None, locale, zone);
    });
    static PerLocale<platform::DateFormatter> shortTime([](const std::string& locale, const std::string& zone) {
        return makeRef<platform::DateFormatter>(platform::DateStyle::None, platform::DateStyle::Short, locale, zone);
    });
    if (timeStyle != platform::DateStyle::None)
        return shortTime.get()->stringFromDate(date);
    return (dateStyle == platform::DateStyle::Long ? longDate : shortDate).get()->stringFromDate(date);
}

Ref<platform::DateFormatter> patternFormatter(
    const std::string& pattern, const std::string& locale, const std::string& zone)
{
    return makeRef<platform::DateFormatter>(pattern, locale, zone);
}

// The bounds are compared as doubles before the cast, because converting a double outside the
// int32_t range is undefined behaviour. For example, 3e9 gives 2147483647.
int32_t clampToInt32(double value)
{
    if (value >= std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value <= std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The unit and the member pointer must name the same field, since the calendar is asked for that
// unit alone. A field left empty reads as 0.
int32_t component(
    platform::Date date, platform::CalendarUnit unit, std::optional<int32_t> platform::DateComponents::*part)
{
    return (dateComponentsWithUnits(date, unit).*part).value_or(0);
}

} // namespace

Ref<platform::Calendar> gregorianCalendar()
{
    static PerLocale<platform::Calendar> calendar(
        [](const std::string& locale, const std::string& zone) { return makeRef<platform::Calendar>(locale, zone); });
    return calendar.get();
}

std::string dateString(platform::Date date)
{
    return formatWithStyles(date, platform::DateStyle::Short, platform::DateStyle::None);
}

std::string longDateString(platform::Date date)
{
    return formatWithStyles(date, platform::DateStyle::Long, platform::DateStyle::None);
}

std::string timeString(platform::Date date)
{
    return formatWithStyles(date, platform::DateStyle::None, platform::DateStyle::Short);
}

std::string preciseTimeString(platform::Date date)
{
    // A log stamp reads the same in every locale: Western digits, no local names.
    static PerLocale<platform::DateFormatter> precise([](const std::string&, const std::string& zone) {
        // The locale argument is ignored but the zone is not, so stamps show local time. A locale
        // change still rebuilds the formatter, with the same result.
        return patternFormatter("yyy-MM-dd HH:mm:ss.SSS", "en_US_POSIX", zone);
    });
    return precise.get()->stringFromDate(date);
}

std::string dateTimeString(platform::Date date)
{
    return platform::stringWithFormat("%@ %@", dateString(date), timeString(date));
}

std::string weekdayString(platform::Date date)
{
    static PerLocale<platform::DateFormatter> weekday(
        [](const std::string& locale, const std::string& zone) { return patternFormatter("EEEE", locale, zone); });
    return weekday.get()->stringFromDate(date);
}

std::string countDownString(platform::Date date)
{
    return countDownStringFromDate(date, platform::Date { platform::Clock::shared().wallTime() });
}

std::string countDownStringFromDate(platform::Date date, platform::Date start)
{
    // The cap of 9.2e18 lies just below the largest int64_t, which keeps the cast defined for very
    // distant dates. The cast drops fractions, so 5.9 seconds count as 5.
    const double span = date.secondsSince1970 - start.secondsSince1970;
    // Whole seconds, as calendar parts are; a past date has nothing left to count.
    const int64_t total = span > 0 ? static_cast<int64_t>(std::min(span, 9.2e18)) : 0;
    // With 3725 seconds left, hours is 1, the remaining 125 seconds give 2 minutes, and 3725 % 60
    // leaves 5, shown as "1:02:05". Hours are not folded into days: 90000 seconds show as
    // "25:00:00".
    const int64_t hours = total / 3600;
    const int64_t minutes = total % 3600 / 60;
    const int64_t seconds = total % 60;
    // The largest unit that isn't zero picks the format, so 125 seconds show as "02:05" and 0 as
    // "0 seconds".
    if (hours > 0)
        return platform::stringWithFormat("%d:%02d:%02d", hours, minutes, seconds);
    if (minutes > 0)
        return platform::stringWithFormat("%02d:%02d", minutes, seconds);
    return platform::stringWithFormat("%d second%s", seconds, seconds == 1 ? "" : "s");
}

platform::DateComponents dateComponentsWithUnits(platform::Date date, uint32_t units)
{
    return gregorianCalendar()->components(units, date);
}

int32_t day(platform::Date date)
{
    return component(date, platform::CalendarUnitDay, &platform::DateComponents::day);
}

int32_t month(platform::Date date)
{
    return component(date, platform::CalendarUnitMonth, &platform::DateComponents::month);
}

int32_t year(platform::Date date)
{
    return component(date, platform::CalendarUnitYear, &platform::DateComponents::year);
}

int32_t weekday(platform::Date date)
{
    return component(date, platform::CalendarUnitWeekday, &platform::DateComponents::weekday);
}

int32_t weekdayOrdinal(platform::Date date)
{
    return component(date, platform::CalendarUnitWeekdayOrdinal, &platform::DateComponents::weekdayOrdinal);
}

int32_t hour(platform::Date date)
{
    return component(date, platform::CalendarUnitHour, &platform::DateComponents::hour);
}

int32_t minute(platform::Date date)
{
    return component(date, platform::CalendarUnitMinute, &platform::DateComponents::minute);
}

int32_t second(platform::Date date)
{
    return component(date, platform::CalendarUnitSecond, &platform::DateComponents::second);
}

platform::Date dateOnly(platform::Date date)
{
    Ref<platform::Calendar> calendar = gregorianCalendar();
    // Asking for year, month and day alone leaves the time of day out, so the date rebuilt from
    // these parts falls at the start of the day.
    platform::DateComponents parts = calendar->components(
        platform::CalendarUnitYear | platform::CalendarUnitMonth | platform::CalendarUnitDay, date);
    // If the calendar can't build a date from the parts, the input comes back unchanged, with its
    // time of day.
    return calendar->dateFromComponents(parts).value_or(date);
}

platform::Date weekOnly(platform::Date date)
{
    // The week's own year, not the calendar year: 31 December may open week 1 of the
    // next year, and pairing it with its calendar year would jump back a whole year.
    Ref<platform::Calendar> calendar = gregorianCalendar();
    platform::DateComponents parts
        = calendar->components(platform::CalendarUnitYearForWeekOfYear | platform::CalendarUnitWeekOfYear, date);
    return calendar->dateFromComponents(parts).value_or(date);
}

int32_t daysSinceDate(platform::Date date, std::optional<platform::Date> other)
{
    // The largest value makes a check such as "at least 7 days since" pass when there is no
    // earlier date.
    if (!other)
        return std::numeric_limits<int32_t>::max();
    // Midnights differ by whole days give or take a daylight-saving hour.
    const double seconds = dateOnly(date).secondsSince1970 - dateOnly(*other).secondsSince1970;
    // A 23-hour day gives 82800 / 86400, about 0.96, which truncation would turn into 0; rounding
    // gives 1, as it does for a 25-hour day (about 1.04). The result is negative when this date's
    // day comes before the other's.
    return clampToInt32(std::round(seconds / 86400.0));
}

int32_t weeksSinceDate(platform::Date date, std::optional<platform::Date> other)
{
    if (!other)
        return std::numeric_limits<int32_t>::max();
    const double seconds = weekOnly(date).secondsSince1970 - weekOnly(*other).secondsSince1970;
    // A week that loses an hour has 601200 seconds, about 0.994 of a full one, and still rounds to
    // 1.
    return clampToInt32(std::round(seconds / (7 * 86400.0)));
}

} // namespace NSDate
