#pragma once

// Date texts, count-downs and calendar arithmetic on device dates (seconds since
// 1970), in the player's locale and time zone (platform::Locale).

#include "platform/foundation/Calendar.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace NSDate {

// The Gregorian calendar of the locale and time zone in force, made once for each.
Ref<platform::Calendar> gregorianCalendar();

// Texts
std::string dateString(platform::Date date); // short date style ("11/14/23")
std::string longDateString(platform::Date date); // long date style ("November 14, 2023")
std::string timeString(platform::Date date); // short time style ("10:13 PM")
std::string preciseTimeString(platform::Date date); // "yyy-MM-dd HH:mm:ss.SSS" (request log stamps)
std::string dateTimeString(platform::Date date); // dateString, a space, timeString
std::string weekdayString(platform::Date date); // the weekday's full name ("Tuesday")

// The time from now (device time) until the date: "1:02:05", "02:05", "5 seconds".
std::string countDownString(platform::Date date);
// The time from `start` until the date: hours (above 24 for long spans), minutes and
// seconds as "%d:%02d:%02d", else "%02d:%02d", else "%d second(s)". A date before the
// start counts as 0 seconds.
std::string countDownStringFromDate(platform::Date date, platform::Date start);

// Calendar parts (platform::CalendarUnit mask).
platform::DateComponents dateComponentsWithUnits(platform::Date date, uint32_t units);
int32_t day(platform::Date date);
int32_t month(platform::Date date);
int32_t year(platform::Date date);
int32_t weekday(platform::Date date); // 1 Sunday ... 7 Saturday
int32_t weekdayOrdinal(platform::Date date);
int32_t hour(platform::Date date);
int32_t minute(platform::Date date);
int32_t second(platform::Date date);

// Local midnight of the date's day.
platform::Date dateOnly(platform::Date date);
// Local midnight of the first day of the date's week (the locale's first weekday).
platform::Date weekOnly(platform::Date date);
// Whole days (weeks) from the other date's day (week) to this date's; 2147483647 when
// there is no other date.
int32_t daysSinceDate(platform::Date date, std::optional<platform::Date> other);
int32_t weeksSinceDate(platform::Date date, std::optional<platform::Date> other);

} // namespace NSDate
