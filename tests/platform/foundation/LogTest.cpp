/*
 * Checks where log lines go: to an installed log function, or to standard error when there is none
 * or when the function itself logs. The installed function is shared by the whole process, so the
 * fixture takes it out again after each test. Lines that reach the function are gathered in one
 * list, emptied before each test, while standard error is captured around each logging call and
 * compared as a whole.
 */
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> received;

void collectLine(platform::LogLevel level, std::string_view group, std::string_view line)
{
    // Joins level, group and line with spaces so that one string comparison covers all three; Info
    // reads as 2 and Error as 3.
    received.push_back(std::to_string(int(level)) + " " + std::string(group) + " " + std::string(line));
}

// A log function that logs again: its own line must not come round to it.
void logAgain(platform::LogLevel level, std::string_view group, std::string_view line)
{
    collectLine(level, group, line);
    platform::log(platform::LogLevel::Error, "Inner", "from inside the log function");
}

class Foundation_Log : public ::testing::Test {
protected:
    void SetUp() override { received.clear(); }
    void TearDown() override { platform::setLogFunction(nullptr); }
};

TEST_F(Foundation_Log, WithoutALogFunctionLinesGoToStandardErrorWithTheirGroup)
{
    ::testing::internal::CaptureStderr();
    platform::log(platform::LogLevel::Error, "Images", "a.png refused: not a PNG");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Images: a.png refused: not a PNG\n");
}

TEST_F(Foundation_Log, TheInstalledFunctionTakesEveryLineAndNoneSendsThemBack)
{
    platform::setLogFunction(&collectLine);
    ::testing::internal::CaptureStderr();
    platform::log(platform::LogLevel::Info, "TextField", "typing past the field's limit refused");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(received, (std::vector<std::string> { "2 TextField typing past the field's limit refused" }));

    platform::setLogFunction(nullptr);
    ::testing::internal::CaptureStderr();
    platform::log(platform::LogLevel::Error, "Keychain", "damaged");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Keychain: damaged\n");
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(Foundation_Log, ALineLoggedWhileLoggingGoesStraightToStandardError)
{
    platform::setLogFunction(&logAgain);
    ::testing::internal::CaptureStderr();
    platform::log(platform::LogLevel::Error, "Outer", "first");
    // The outer line is absent because the function took it. If the inner line came back to
    // logAgain, the two would call each other without end.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Inner: from inside the log function\n");
    EXPECT_EQ(received, (std::vector<std::string> { "3 Outer first" }));
}

} // namespace
