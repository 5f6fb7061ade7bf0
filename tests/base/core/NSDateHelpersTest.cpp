/*
 * Checks the texts, components and calendar arithmetic that NSDate derives from a date against
 * fixed expectations. The results depend on the current locale and time zone, so the fixture pins
 * en_US and UTC before a test and resets them afterwards. A test that needs other rules pins again
 * in its own body, and the helpers must follow at once. Dates are given as seconds since 1970, so
 * the expected day and week starts can be worked out by hand.
 */
#include "base/core/NSDateHelpers.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Locale.h"

#include <gtest/gtest.h>

#include <optional>

using platform::Date;

namespace {

// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr Date kSample { 1700000000.25 };

Date at(double seconds)
{
    return Date { seconds };
}

class Core_NSDate : public ::testing::Test {
protected:
    void SetUp() override { platform::Locale::pin("en_US", "UTC"); }
    void TearDown() override { platform::Locale::reset(); }
};

} // namespace

TEST_F(Core_NSDate, CountDownTexts)
{
    struct Case {
        double seconds;
        const char* expected;
    };
    // Fractions are cut, not rounded: 59.9 gives "59 seconds". Below a minute the text is in
    // words, at 60 it turns to digits, and 3725 = 1 * 3600 + 2 * 60 + 5 gives "1:02:05". Hours do
    // not roll over into days, so 26 hours stay 26.
    const Case cases[] = {
        { 3725, "1:02:05" }, { 125, "02:05" }, { 60, "01:00" }, { 59.9, "59 seconds" }, { 1, "1 second" },
        { 0, "0 seconds" }, { 26 * 3600, "26:00:00" }, { -3725, "0 seconds" }, // already past
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSDate::countDownStringFromDate(at(1000000 + c.seconds), at(1000000)), c.expected) << c.seconds;

    // Under the real clock, time could pass between reading wallTime() and the call, and the text
    // could drop to "02:04".
    platform::ManualClock clock;
    platform::Clock::ScopedOverride useClock(clock);
    EXPECT_EQ(NSDate::countDownString(at(clock.wallTime() + 125)), "02:05");
}

TEST_F(Core_NSDate, TextsInThePinnedLocaleAndZone)
{
    EXPECT_EQ(NSDate::dateString(kSample), "11/14/23");
    EXPECT_EQ(NSDate::longDateString(kSample), "November 14, 2023");
    // The character before PM is U+202F, a narrow no-break space; a plain space would not match.
    EXPECT_EQ(NSDate::timeString(kSample), "10:13\u202FPM");
    EXPECT_EQ(NSDate::dateTimeString(kSample), "11/14/23 10:13\u202FPM");
    EXPECT_EQ(NSDate::weekdayString(kSample), "Tuesday");
    EXPECT_EQ(NSDate::preciseTimeString(kSample), "2023-11-14 22:13:20.250");

    platform::Locale::pin("de_DE", "Europe/Berlin"); // formatters follow a change of locale
    EXPECT_EQ(NSDate::dateString(kSample), "14.11.23");
    EXPECT_EQ(NSDate::timeString(kSample), "23:13");
    EXPECT_EQ(NSDate::weekdayString(kSample), "Dienstag");
    EXPECT_EQ(NSDate::preciseTimeString(kSample), "2023-11-14 23:13:20.250");
}

TEST_F(Core_NSDate, ComponentsOfADate)
{
    EXPECT_EQ(NSDate::year(kSample), 2023);
    EXPECT_EQ(NSDate::month(kSample), 11);
    EXPECT_EQ(NSDate::day(kSample), 14);
    // Weekdays count from Sunday as 1, so Tuesday is 3. The ordinal is 2 because the 14th is the
    // month's second Tuesday, after the 7th.
    EXPECT_EQ(NSDate::weekday(kSample), 3);
    EXPECT_EQ(NSDate::weekdayOrdinal(kSample), 2);
    EXPECT_EQ(NSDate::hour(kSample), 22);
    EXPECT_EQ(NSDate::minute(kSample), 13);
    EXPECT_EQ(NSDate::second(kSample), 20);
    platform::DateComponents parts
        = NSDate::dateComponentsWithUnits(kSample, platform::CalendarUnitYear | platform::CalendarUnitDay);
    EXPECT_EQ(parts.year, 2023);
    EXPECT_EQ(parts.day, 14);
    // The month was not asked for, so it stays unset rather than 0.
    EXPECT_FALSE(parts.month);
}

TEST_F(Core_NSDate, DayAndWeekStartsAreLocalMidnights)
{
    EXPECT_EQ(NSDate::dateOnly(kSample), at(1699920000)); // 2023-11-14 00:00 UTC
    EXPECT_EQ(NSDate::weekOnly(kSample), at(1699747200)); // Sunday 2023-11-12

    platform::Locale::pin("de_DE", "Europe/Berlin");
    // Berlin is an hour ahead of UTC in November, so its midnight comes 3600 seconds earlier. The
    // week start also moves by a day, because the German week begins on Monday.
    EXPECT_EQ(NSDate::dateOnly(kSample), at(1699916400)); // 2023-11-14 00:00 CET
    EXPECT_EQ(NSDate::weekOnly(kSample), at(1699830000)); // Monday 2023-11-13 CET
}

TEST_F(Core_NSDate, DaysAndWeeksSinceCountCalendarBoundaries)
{
    // These two dates are only two seconds apart, but midnight lies between them, so they count as
    // one day.
    const Date lateMonday = at(1699919999); // 2023-11-13 23:59:59 UTC
    const Date earlyTuesday = at(1699920001);
    EXPECT_EQ(NSDate::daysSinceDate(earlyTuesday, lateMonday), 1);
    EXPECT_EQ(NSDate::daysSinceDate(lateMonday, earlyTuesday), -1);
    // With no date to count from, the answer is the largest 32-bit int.
    EXPECT_EQ(NSDate::daysSinceDate(kSample, std::nullopt), 2147483647);
    EXPECT_EQ(NSDate::weeksSinceDate(kSample, std::nullopt), 2147483647);

    const Date saturday = at(1700265600); // 2023-11-18
    const Date nextSunday = at(1700352000); // 2023-11-19
    EXPECT_EQ(NSDate::weeksSinceDate(saturday, kSample), 0);
    EXPECT_EQ(NSDate::weeksSinceDate(nextSunday, kSample), 1);

    // 2024-12-31 (Tuesday) and 2025-01-02 share a week that starts in one year and ends in the next.
    EXPECT_EQ(NSDate::weeksSinceDate(at(1735776000), at(1735603200)), 0);
    EXPECT_EQ(NSDate::daysSinceDate(at(1735776000), at(1735603200)), 2);
}

TEST_F(Core_NSDate, DaysSinceAcrossADaylightSavingChangeAreWhole)
{
    // The two noons are 176400 seconds apart, 49 hours instead of 48, and still count as two days.
    platform::Locale::pin("en_US", "America/New_York");
    // 2023-11-04 12:00 EDT and 2023-11-06 12:00 EST: the night of the 5th has 25 hours.
    EXPECT_EQ(NSDate::daysSinceDate(at(1699286400 + 3600), at(1699113600)), 2);
}
