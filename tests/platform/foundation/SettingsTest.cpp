#include "platform/foundation/Settings.h"

#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

constexpr const char* kName = "QUILLVALE_SETTINGS_TEST";

// The test's setting for one case: set to exactly the text (or unset for none), then put back.
class ScopedTestSetting {
public:
    explicit ScopedTestSetting(const char* text)
    {
        if (text)
            m_environment.set(kName, std::string(text));
        else
            m_environment.unset(kName);
    }

private:
    testsupport::ScopedEnvironment m_environment;
};

} // namespace

TEST(Foundation_Settings, TextsTakeTheirDefaultWhenUnsetOrEmpty)
{
    {
        ScopedTestSetting setting(nullptr);
        EXPECT_EQ(platform::Settings::text(kName), std::nullopt);
        EXPECT_EQ(platform::Settings::string(kName, "fallback"), "fallback");
        EXPECT_EQ(platform::Settings::string(kName), "");
    }
    {
        ScopedTestSetting setting("");
        EXPECT_EQ(platform::Settings::text(kName), std::nullopt);
        EXPECT_EQ(platform::Settings::string(kName, "fallback"), "fallback");
    }
    ScopedTestSetting setting(" as given ");
    EXPECT_EQ(platform::Settings::text(kName), std::optional<std::string>(" as given "));
    EXPECT_EQ(platform::Settings::string(kName, "fallback"), " as given ");
    EXPECT_EQ(platform::Settings::withoutSurroundingBlanks(" \t as given\n"), "as given");
}

TEST(Foundation_Settings, MalformedValuesAreRefusedAndTheDefaultKept)
{
    struct Case {
        const char* text; // null: unset
        int64_t integer;
        bool boolean;
        double duration;
    };
    // Defaults: 7, true and 2.5.
    const Case cases[] = {
        { nullptr, 7, true, 2.5 },
        { "", 7, true, 2.5 },
        { "12", 12, true, 12 },
        { "+12", 12, true, 12 },
        { "-3", -3, true, 2.5 }, // no negative durations
        { "0", 0, false, 2.5 }, // nor a zero one
        { "1", 1, true, 1 },
        { "0.25", 7, true, 0.25 },
        { "9223372036854775807", INT64_MAX, true, 9223372036854775807.0 },
        { "9223372036854775808", 7, true, 9223372036854775808.0 }, // beyond 64 bits
        { "12abc", 7, true, 2.5 },
        { " 12", 7, true, 12 }, // strtod skips leading blanks; whole numbers do not
        { "12 ", 7, true, 2.5 },
        { "inf", 7, true, 2.5 },
        { "nan", 7, true, 2.5 },
        { "0x10", 7, true, 16 },
        { "TRUE", 7, true, 2.5 },
        { "yes", 7, true, 2.5 },
        { "On", 7, true, 2.5 },
        { "false", 7, false, 2.5 },
        { "No", 7, false, 2.5 },
        { "off", 7, false, 2.5 },
        { "maybe", 7, true, 2.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        ScopedTestSetting setting(c.text);
        EXPECT_EQ(platform::Settings::integer(kName, 7), c.integer);
        EXPECT_EQ(platform::Settings::boolean(kName, true), c.boolean);
        EXPECT_DOUBLE_EQ(platform::Settings::duration(kName, 2.5), c.duration);
    }
}

TEST(Foundation_Settings, ARefusalIsLoggedByNameWithoutTheValue)
{
    ScopedTestSetting setting("secret-looking-value");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::Settings::integer(kName, 7), 7);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find(kName), std::string::npos) << logged;
    EXPECT_EQ(logged.find("secret-looking-value"), std::string::npos) << logged;
}
