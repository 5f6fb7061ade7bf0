#pragma once

// The Gregorian calendar in a locale and time zone: the parts of a date and dates
// made from parts. The locale decides the first day of the week and how weeks of the
// year are counted (Sunday and US weeks in en_US, Monday and ISO weeks in de_DE).
// Safe from any thread.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// Which parts to read, as a mask.
enum CalendarUnit : uint32_t {
    CalendarUnitEra = 1u << 1,
    CalendarUnitYear = 1u << 2,
    CalendarUnitMonth = 1u << 3,
    CalendarUnitDay = 1u << 4,
    CalendarUnitHour = 1u << 5,
    CalendarUnitMinute = 1u << 6,
    CalendarUnitSecond = 1u << 7,
    CalendarUnitWeekOfYear = 1u << 8,
    CalendarUnitWeekday = 1u << 9,
    CalendarUnitWeekdayOrdinal = 1u << 10,
    CalendarUnitYearForWeekOfYear = 1u << 14,
};

// The parts of a date; a part not asked for (or not given) is none. Months and days
// count from 1; weekdays from 1 (Sunday) to 7 (Saturday); the weekday ordinal is the
// weekday's count within its month (the second Tuesday is 2).
struct DateComponents {
    std::optional<int32_t> era, year, month, day, hour, minute, second;
    std::optional<int32_t> weekOfYear, weekday, weekdayOrdinal, yearForWeekOfYear;
    bool operator==(const DateComponents&) const = default;
};

class Calendar final : public Object {
public:
    // Empty locale or time zone: Locale::currentIdentifier() / currentTimeZone().
    explicit Calendar(std::string localeIdentifier = {}, std::string timeZone = {});
    ~Calendar() override;

    DateComponents components(uint32_t units, Date date) const;
    // The earliest date with the given parts (missing parts take their smallest value;
    // a week of the year without a weekday gives the week's first day). None when ICU
    // cannot resolve them.
    std::optional<Date> dateFromComponents(const DateComponents& components) const;

    const std::string& localeIdentifier() const { return m_localeIdentifier; }
    const std::string& timeZone() const { return m_timeZone; }
    std::string description() const override;

private:
    struct Impl;
    std::string m_localeIdentifier;
    std::string m_timeZone;
    mutable std::mutex m_mutex; // ICU's calendar keeps its working state inside
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
