/*
 * Reads named settings as text, whole numbers, booleans and durations, and checks that the
 * caller's default comes back when a value is missing or malformed. Values come from the
 * environment first and then from settings.conf in the data root. The early tests set one variable
 * through ScopedTestSetting; the fixture adds a temporary data root and gathers log lines in a
 * global list, so the file tests can also check what is reported. Those tests first unset the
 * names the file is meant to supply, since the environment would win.
 */
#include "platform/foundation/Settings.h"

#include "platform/foundation/Log.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kName = "QUILLVALE_SETTINGS_TEST";

// The test's setting for one case: set to exactly the text (or unset for none), then put back.
class ScopedTestSetting {
public:
    // Null and "" are different cases: null removes the variable, "" leaves it set but empty.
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
    // text and string keep surrounding blanks; trimming is a separate call.
    ScopedTestSetting setting(" as given ");
    EXPECT_EQ(platform::Settings::text(kName), std::optional<std::string>(" as given "));
    EXPECT_EQ(platform::Settings::string(kName, "fallback"), " as given ");
    EXPECT_EQ(platform::Settings::withoutSurroundingBlanks(" \t as given\n"), "as given");
}

TEST(Foundation_Settings, MalformedValuesAreRefusedAndTheDefaultKept)
{
    // The three readers judge the same text independently. "0.25" is refused as a whole number,
    // giving 7, but is a duration of 0.25; "0" is the integer 0 and false, yet no duration.
    struct Case {
        const char* text; // null: unset
        // 9223372036854775807 is the largest value that fits; one more gives the default 7, not a
        // clamped number.
        int64_t integer;
        bool boolean;
        // A duration has to be finite and above zero, so "0", "-3", "inf" and "nan" give 2.5.
        // Hexadecimal passes here, "0x10" being 16, though integer refuses it.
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

// The log has to name the setting so that it can be found, but not repeat its value, which may be
// private.
TEST(Foundation_Settings, ARefusalIsLoggedByNameWithoutTheValue)
{
    ScopedTestSetting setting("secret-looking-value");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::Settings::integer(kName, 7), 7);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find(kName), std::string::npos) << logged;
    EXPECT_EQ(logged.find("secret-looking-value"), std::string::npos) << logged;
}

namespace {

// Global because the log function is a plain function with no place for a test's own data; SetUp
// empties it.
std::vector<std::string> g_settingsFileLines;

// Copies the line, since a string_view does not own its text.
void collectSettingsFileLine(platform::LogLevel, std::string_view, std::string_view line)
{
    g_settingsFileLines.emplace_back(line);
}

// A data root of the test's own holding the given settings file (none: no file).
class Foundation_SettingsFile : public ::testing::Test {
protected:
    // The data root is set before any setting is read, because the settings file is looked for
    // there. The list is cleared before the collector goes in, so it holds this test's lines only.
    void SetUp() override
    {
        const std::string root = m_folder.string();
        m_home.emplace("QUILLVALE_HOME", &root);
        g_settingsFileLines.clear();
        platform::setLogFunction(&collectSettingsFileLine);
    }
    // The log function is shared by the process and would go on collecting in later tests.
    void TearDown() override { platform::setLogFunction(nullptr); }

    // Replaces the whole file; the temporary stream closes at the end of the statement, so the
    // next read sees the full text.
    void writeFile(const std::string& text) { std::ofstream(platform::Settings::settingsFilePath()) << text; }

    // Declared first and so destroyed last: the environment and the data root are put back before
    // the folder goes.
    testsupport::TemporaryFolder m_folder { "settings-file" };
    std::optional<testsupport::ScopedPathsSetting> m_home;
    testsupport::ScopedEnvironment m_environment;
};

} // namespace

TEST_F(Foundation_SettingsFile, FileSettingsApplyUnderTheEnvironment)
{
    m_environment.unset("QUILLVALE_STALL_TIMEOUT");
    m_environment.unset("QUILLVALE_CONNECT_TIMEOUT");
    m_environment.unset("QUILLVALE_SERVER_URL");
    EXPECT_EQ(platform::Settings::settingsFilePath(), (m_folder / "settings.conf").string());
    writeFile("# local play\n"
              "QUILLVALE_SERVER_URL = http://127.0.0.1:9999/\n"
              "\n"
              "  QUILLVALE_STALL_TIMEOUT=12.5  \n"
              "QUILLVALE_CONNECT_TIMEOUT = 4\n"
              "QUILLVALE_HOME = /elsewhere\n"
              "QUILLVALE_BUNDLE = /elsewhere\n"
              "HOME = /elsewhere\n");
    EXPECT_EQ(platform::Settings::string("QUILLVALE_SERVER_URL"), "http://127.0.0.1:9999/");
    EXPECT_EQ(platform::Settings::duration("QUILLVALE_STALL_TIMEOUT", 30), 12.5);
    // The environment takes precedence over the file.
    m_environment.set("QUILLVALE_CONNECT_TIMEOUT", std::string("7"));
    // The file says 4 and the default is 10, so 7 can only come from the environment.
    EXPECT_EQ(platform::Settings::duration("QUILLVALE_CONNECT_TIMEOUT", 10), 7);
    // The data root and outside variables never come from the file.
    EXPECT_EQ(platform::Settings::string("QUILLVALE_HOME"), m_folder.string());
    // HOME differs between machines, so the test can only say what it must not be.
    EXPECT_NE(platform::Settings::string("HOME"), "/elsewhere");
    EXPECT_NE(platform::Settings::string("QUILLVALE_BUNDLE"), "/elsewhere");
    // Names the file may not set are passed over without a log line, unlike the damaged lines
    // tested below.
    EXPECT_TRUE(g_settingsFileLines.empty());

    // A changed file is read again.
    writeFile("QUILLVALE_SERVER_URL = http://127.0.0.1:9998/ and more text\n");
    EXPECT_EQ(platform::Settings::string("QUILLVALE_SERVER_URL"), "http://127.0.0.1:9998/ and more text");
    // The new file no longer has this name, so the default 30 returns instead of the earlier 12.5:
    // a new reading replaces the old one and is not merged with it.
    EXPECT_EQ(platform::Settings::duration("QUILLVALE_STALL_TIMEOUT", 30), 30);
}

TEST_F(Foundation_SettingsFile, AFileSavedWithAByteOrderMarkIsRead)
{
    m_environment.unset("QUILLVALE_SERVER_URL");
    m_environment.unset("QUILLVALE_CONNECT_TIMEOUT");
    // A mark left in place would become part of the first name, and a carriage return left after 4
    // would make the duration malformed and give 10.
    writeFile("\xEF\xBB\xBFQUILLVALE_SERVER_URL = http://127.0.0.1:9999/\r\nQUILLVALE_CONNECT_TIMEOUT = 4\r\n");
    EXPECT_EQ(platform::Settings::string("QUILLVALE_SERVER_URL"), "http://127.0.0.1:9999/");
    EXPECT_EQ(platform::Settings::duration("QUILLVALE_CONNECT_TIMEOUT", 10), 4);
    EXPECT_TRUE(g_settingsFileLines.empty());
}

TEST_F(Foundation_SettingsFile, DamagedFileIsReportedWithItsLineAndIgnoredWhole)
{
    m_environment.unset("QUILLVALE_SERVER_URL");
    m_environment.unset("QUILLVALE_SIGNING_KEY");
    m_environment.set("QUILLVALE_CONNECT_TIMEOUT", std::string("3"));
    // Three kinds of damage: no equals sign, an empty name, and blanks inside a name.
    for (const char* damaged : { "secret-without-a-name\n", "= 1\n", "QUILLVALE BAD NAME = 1\n" }) {
        SCOPED_TRACE(damaged);
        g_settingsFileLines.clear();
        writeFile(std::string("QUILLVALE_SERVER_URL = http://127.0.0.1:9999/\n# fine\n") + damaged
            + "QUILLVALE_SIGNING_KEY = 0123\n");
        EXPECT_EQ(platform::Settings::string("QUILLVALE_SERVER_URL", "default"), "default");
        EXPECT_EQ(platform::Settings::string("QUILLVALE_SIGNING_KEY", "default"), "default");
        // Damage in the file does not touch the environment: 3 is found, not the default 10.
        EXPECT_EQ(platform::Settings::duration("QUILLVALE_CONNECT_TIMEOUT", 10), 3);
        // Reported once, with the file and the line, without the line's text.
        ASSERT_EQ(g_settingsFileLines.size(), 1u);
        EXPECT_NE(g_settingsFileLines[0].find(platform::Settings::settingsFilePath() + ":3:"), std::string::npos);
        EXPECT_EQ(g_settingsFileLines[0].find("secret"), std::string::npos);
        // Rewriting with the same size in the same instant is rare; make each case distinct.
        writeFile("");
        // The result is not needed. Reading makes Settings take in the empty file, so the next
        // case counts as a change and is reported anew.
        platform::Settings::string("QUILLVALE_SERVER_URL");
    }
}
