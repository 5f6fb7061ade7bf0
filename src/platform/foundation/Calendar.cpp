/*
 * Converts between dates and their parts through one ICU Gregorian calendar made in the
 * constructor. A single table ties each unit bit to an ICU field and a DateComponents member, and
 * both conversions walk it. Each conversion resets the calendar under the mutex before using it,
 * so no result depends on an earlier call. If ICU reports an error during construction, the
 * calendar stays null and both conversions return empty results.
 */
#include "platform/foundation/Calendar.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Locale.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace platform {

struct Calendar::Impl {
    std::unique_ptr<icu::GregorianCalendar> calendar;
};

namespace {

struct FieldOfUnit {
    CalendarUnit unit;
    UCalendarDateFields field;
    std::optional<int32_t> DateComponents::*part;
    // Added when reading and subtracted when setting: ICU's 2 for March reads as 3, and 3 is set
    // as 2.
    int32_t offset; // ICU counts months from 0
};

constexpr FieldOfUnit kFields[] = {
    { CalendarUnitEra, UCAL_ERA, &DateComponents::era, 0 },
    { CalendarUnitYear, UCAL_YEAR, &DateComponents::year, 0 },
    { CalendarUnitMonth, UCAL_MONTH, &DateComponents::month, 1 },
    { CalendarUnitDay, UCAL_DATE, &DateComponents::day, 0 },
    { CalendarUnitHour, UCAL_HOUR_OF_DAY, &DateComponents::hour, 0 },
    { CalendarUnitMinute, UCAL_MINUTE, &DateComponents::minute, 0 },
    { CalendarUnitSecond, UCAL_SECOND, &DateComponents::second, 0 },
    { CalendarUnitWeekOfYear, UCAL_WEEK_OF_YEAR, &DateComponents::weekOfYear, 0 },
    { CalendarUnitWeekday, UCAL_DAY_OF_WEEK, &DateComponents::weekday, 0 },
    { CalendarUnitWeekdayOrdinal, UCAL_DAY_OF_WEEK_IN_MONTH, &DateComponents::weekdayOrdinal, 0 },
    { CalendarUnitYearForWeekOfYear, UCAL_YEAR_WOY, &DateComponents::yearForWeekOfYear, 0 },
};

} // namespace

Calendar::Calendar(std::string localeIdentifier, std::string timeZone)
    : m_localeIdentifier(localeIdentifier.empty() ? Locale::currentIdentifier() : std::move(localeIdentifier))
    , m_timeZone(timeZone.empty() ? Locale::currentTimeZone() : std::move(timeZone))
    , m_impl(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone. An unknown zone id is not an error to ICU: it
    // yields a zone that behaves as GMT.
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(m_timeZone)),
        icu::Locale(m_localeIdentifier.c_str()), status);
    if (U_SUCCESS(status))
        m_impl->calendar = std::move(calendar);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Calendar::~Calendar() = default;

DateComponents Calendar::components(uint32_t units, Date date) const
{
    DateComponents result;
    if (!m_impl->calendar)
        return result;
    std::lock_guard guard(m_mutex);
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds: 1.5 seconds becomes 1500.
    m_impl->calendar->setTime(date.secondsSince1970 * 1000.0, status);
    for (const FieldOfUnit& entry : kFields) {
        if (!(units & entry.unit))
            continue;
        int32_t value = m_impl->calendar->get(entry.field, status);
        if (U_SUCCESS(status))
            result.*entry.part = value + entry.offset;
    }
    return result;
}

std::optional<Date> Calendar::dateFromComponents(const DateComponents& components) const
{
    if (!m_impl->calendar)
        return std::nullopt;
    std::lock_guard guard(m_mutex);
    icu::GregorianCalendar& calendar = *m_impl->calendar;
    // Without this, parts missing from the input would keep values from the previous call.
    calendar.clear();
    // ICU resolves by the fields set last, so the week fields go after month and day.
    for (const FieldOfUnit& entry : kFields) {
        // The calendar is left lenient, so out-of-range parts roll over: year 2023 with month 13
        // sets ICU month 12, which resolves to January 2024.
        if (const std::optional<int32_t>& value = components.*entry.part)
            calendar.set(entry.field, *value - entry.offset);
    }
    UErrorCode status = U_ZERO_ERROR;
    UDate millis = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Date { millis / 1000.0 };
}

std::string Calendar::description() const
{
    return stringWithFormat("<Calendar gregorian %s %s>", m_localeIdentifier, m_timeZone);
}

} // namespace platform
