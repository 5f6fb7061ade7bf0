/*
 * Checks two ways of writing an amount: money text, which follows the pinned locale and drops the
 * sign, and comma text, which ignores the locale and keeps the sign.
 */
#include "base/core/NSStringMoney.h"

#include "platform/foundation/Locale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

class Core_NSStringMoney : public ::testing::Test {
protected:
    void TearDown() override { platform::Locale::reset(); }
};

} // namespace

TEST_F(Core_NSStringMoney, MoneyTextsShowTheMagnitudeWithTheGameGlyphInTheLocalesPlace)
{
    EXPECT_EQ(NSString::moneySymbol(), "\uE12F");
    struct Case {
        const char* locale;
        int64_t amount;
        const char* expected;
    };
    const Case cases[] = {
        { "en_US", 1500, "\uE12F1,500" },
        { "en_US", -1500, "\uE12F1,500" },
        { "en_US", 0, "\uE12F0" },
        { "en_US", std::numeric_limits<int64_t>::min(), "\uE12F9,223,372,036,854,775,808" },
        { "de_DE", 1234567, "1.234.567\u00A0\uE12F" },
    };
    for (const Case& c : cases) {
        platform::Locale::pin(c.locale, "UTC");
        EXPECT_EQ(NSString::moneyStringFromInteger(c.amount), c.expected) << c.locale << " " << c.amount;
    }
}

TEST_F(Core_NSStringMoney, CommaTextsGroupWithCommasInEveryLocale)
{
    for (const char* locale : { "en_US", "de_DE" }) {
        platform::Locale::pin(locale, "UTC");
        EXPECT_EQ(NSString::commaStringFromInteger(1234567), "1,234,567") << locale;
        EXPECT_EQ(NSString::commaStringFromInteger(-999), "-999") << locale;
    }
}
