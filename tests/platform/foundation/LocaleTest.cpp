/*
 * Checks that locale, zone, number, date and calendar results match fixed expected strings and
 * values exactly. The first test reads locale and zone from environment variables and then pins
 * both, which changes state shared by the whole process; the fixture undoes the pin after each
 * test. The other tests hand the locale, and where it matters the zone, straight to the formatters
 * and the calendar instead of relying on the machine's settings. The date tests are built around
 * one instant, so rows of the table differ through locale, zone or style alone.
 */
#include "platform/foundation/Locale.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/NumberFormatter.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using platform::Calendar;
using platform::Date;
using platform::DateFormatter;
using platform::DateStyle;
using platform::Locale;
using platform::NumberFormatter;

namespace {

// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr Date kSample { 1700000000.0 };

class Foundation_Locale : public ::testing::Test {
protected:
    // Runs before m_environment is destroyed, so the pin goes while the test's environment still
    // stands.
    void TearDown() override { Locale::reset(); }
    testsupport::ScopedEnvironment m_environment;
};

} // namespace

TEST_F(Foundation_Locale, UserLocaleComesFromTheEnvironmentAndAPinWins)
{
    // POSIX lets LC_ALL outrank LANG, so it is set here to keep a value from the machine from
    // deciding the result.
    m_environment.set("LC_ALL", "");
    m_environment.set("LANG", "de_DE.UTF-8");
    EXPECT_EQ(Locale::currentIdentifier(), "de_DE");
    m_environment.set("LANG", "C");
    EXPECT_EQ(Locale::currentIdentifier(), "en_US");
    m_environment.set("TZ", "Europe/Berlin");
    EXPECT_EQ(Locale::currentTimeZone(), "Europe/Berlin");

    Locale::pin("fr_FR", "Asia/Tokyo");
    EXPECT_EQ(Locale::currentIdentifier(), "fr_FR");
    EXPECT_EQ(Locale::currentTimeZone(), "Asia/Tokyo");
}

TEST_F(Foundation_Locale, NumberTextsFollowTheLocalesGrouping)
{
    NumberFormatter::Options options;
    options.localeIdentifier = "en_US";
    EXPECT_EQ(makeRef<NumberFormatter>(options)->stringFromInteger(-1234567), "-1,234,567");
    options.localeIdentifier = "de_DE";
    EXPECT_EQ(makeRef<NumberFormatter>(options)->stringFromInteger(-1234567), "-1.234.567");
    // Only the separator is overridden; the groups of three digits remain.
    options.groupingSeparator = ",";
    // 2^64 - 1 does not fit a signed 64-bit integer, so this value needs the unsigned call.
    EXPECT_EQ(makeRef<NumberFormatter>(options)->stringFromUnsignedInteger(std::numeric_limits<uint64_t>::max()),
        "18,446,744,073,709,551,615");
}

TEST_F(Foundation_Locale, CurrencyTextsUseTheGivenSymbolWhereTheLocalePutsIt)
{
    NumberFormatter::Options options;
    options.style = NumberFormatter::Style::Currency;
    options.currencySymbol = "$";
    options.maximumFractionDigits = 0;
    options.localeIdentifier = "en_US";
    EXPECT_EQ(makeRef<NumberFormatter>(options)->stringFromInteger(1500), "$1,500");
    options.localeIdentifier = "de_DE";
    // German puts the symbol last, after a no-break space (U+00A0); an ordinary space would fail
    // the comparison.
    EXPECT_EQ(makeRef<NumberFormatter>(options)->stringFromInteger(1500), "1.500\u00A0$");
}

TEST_F(Foundation_Locale, DateTextsByStyleAndPatternInLocaleAndZone)
{
    struct Case {
        const char* locale;
        const char* zone;
        DateStyle date;
        DateStyle time;
        const char* expected;
    };
    // 22:13 UTC is 23:13 in Berlin (UTC+1 in November) and 07:13 the next day in Tokyo (UTC+9),
    // hence 11/15/23 in the last row. The space before PM is U+202F, a narrow no-break space.
    const Case cases[] = {
        { "en_US", "UTC", DateStyle::Short, DateStyle::None, "11/14/23" },
        { "en_US", "UTC", DateStyle::Long, DateStyle::None, "November 14, 2023" },
        { "en_US", "UTC", DateStyle::None, DateStyle::Short, "10:13\u202FPM" },
        { "de_DE", "UTC", DateStyle::Short, DateStyle::None, "14.11.23" },
        { "de_DE", "Europe/Berlin", DateStyle::None, DateStyle::Short, "23:13" },
        { "en_US", "Asia/Tokyo", DateStyle::Short, DateStyle::None, "11/15/23" },
    };
    for (const Case& c : cases) {
        DateFormatter formatter(c.date, c.time, c.locale, c.zone);
        EXPECT_EQ(formatter.stringFromDate(kSample), c.expected) << c.locale << " " << c.zone;
    }
    EXPECT_EQ(DateFormatter("EEEE", "de_DE", "UTC").stringFromDate(kSample), "Dienstag");
    // A quarter second is exact in binary, so the milliseconds come out as 250 without rounding.
    EXPECT_EQ(DateFormatter("yyyy-MM-dd HH:mm:ss.SSS", "en_US", "UTC").stringFromDate(Date { 1700000000.25 }),
        "2023-11-14 22:13:20.250");
}

TEST_F(Foundation_Locale, CalendarPartsAndDatesFromParts)
{
    Calendar calendar("en_US", "UTC");
    platform::DateComponents parts
        = calendar.components(platform::CalendarUnitYear | platform::CalendarUnitMonth | platform::CalendarUnitDay
                | platform::CalendarUnitHour | platform::CalendarUnitWeekday | platform::CalendarUnitWeekdayOrdinal,
            kSample);
    EXPECT_EQ(parts.year, 2023);
    EXPECT_EQ(parts.month, 11);
    EXPECT_EQ(parts.day, 14);
    EXPECT_EQ(parts.hour, 22);
    EXPECT_EQ(parts.weekday, 3); // Tuesday
    EXPECT_EQ(parts.weekdayOrdinal, 2); // the second Tuesday of November
    // Minutes were not among the requested units, so the field stays empty instead of reading 13.
    EXPECT_FALSE(parts.minute.has_value());

    platform::DateComponents midnight;
    midnight.year = 2023;
    midnight.month = 11;
    midnight.day = 14;
    // Time fields left unset count as zero: kSample lies 80000 seconds (22:13:20) after this
    // midnight.
    EXPECT_EQ(calendar.dateFromComponents(midnight), (Date { 1699920000.0 }));
}
