/*
 * Crashes a child process on purpose, then plays the next start of the game in the test's own
 * process and checks what reaches a loopback server. The report the child leaves on disk is the
 * only link between the two, so a test first makes or plants a report, then starts the server,
 * then calls sendPendingReports(). Whether the report is delivered, stalls or can't be read, it
 * must be gone afterwards. The last test needs none of this and checks only how the report URL is
 * built from the server setting.
 */
#include "base/core/LCrashReporter.h"

#include "GameServerProcess.h"
#include "LoopbackHttpClient.h"
#include "platform/foundation/CrashCapture.h"
#include "platform/foundation/FileUtil.h"
#include "support/CrashCaptureTest.h"
#include "support/ScopedEnvironment.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>

using platform::CrashCapture;

namespace {

// There is no newline at the end: the first test compares this text with the very end of the
// request body.
constexpr const char* kApplicationData = "Code Version:    29\n"
                                         "Data Version:    build-7\n"
                                         "Language:        EN\n"
                                         "User ID:         42\n"
                                         "Test Group:      (none),(none)";

// Exit status 0 is the one outcome that doesn't count, because runThatCrashes() uses it to say
// that no crash took place. A non-zero exit counts as well as a signal, for runs where the fatal
// signal ends up as an exit code.
bool crashed(int status)
{
    return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

// What a run that crashes does: capture on, the data of its login, then a fatal signal.
void runThatCrashes()
{
    LCrashReporter& reporter = LCrashReporter::sharedReporter();
    if (!reporter.enable())
        std::_Exit(0);
    reporter.setApplicationData(std::string_view(kApplicationData));
    ::raise(SIGSEGV);
    // Reached only if raise() returns; status 0 then makes crashed() false and the death test
    // fails.
    std::_Exit(0);
}

// Looks for a part of a line, so callers needn't know what else the logger puts around the text.
bool anyLineContains(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

class Core_LCrashReporter : public testsupport::CrashCaptureTest {
protected:
    void startServer() { ASSERT_TRUE(m_server.start()) << m_server.error(); }
    // The base URL already ends in a slash, so the path is added without one.
    std::string reportURL() const { return m_server.baseURL() + "util/report"; }

    platform::Value control(const std::string& path, const std::string& postBody = {}) const
    {
        return loopback_http::control(m_server.port(), path, postBody);
    }
    platform::Value reports() const { return control("reports")["reports"]; }

    // Not started on construction: tests that need a crashed run make it first and only then call
    // startServer().
    GameServerProcess m_server;
};

} // namespace

TEST_F(Core_LCrashReporter, CrashedRunIsReportedOnceAtTheNextStartAndNeverAgain)
{
    // The statement runs in a child process, so the test itself survives the signal. The empty
    // pattern accepts whatever the child prints.
    EXPECT_EXIT(runThatCrashes(), crashed, "");
    ASSERT_TRUE(CrashCapture::hasPendingReport());
    startServer();

    // Must exist before the send, or the log lines checked further down would be missed.
    testsupport::TraceCapture trace;
    LCrashReporter::sharedReporter().sendPendingReports(reportURL());
    EXPECT_FALSE(CrashCapture::hasPendingReport());

    platform::Value received = reports();
    ASSERT_EQ(received.size(), 1u) << received.description();
    const std::string body = received[0]["body"].stringValue();
    EXPECT_NE(body.find("Exception Type:  SIGSEGV"), std::string::npos) << body;
    EXPECT_NE(body.find("Crashed:\n0   "), std::string::npos) << body;
    // The crash-log text, a newline, then the application data as it was set.
    const std::string tail = std::string("\n\n") + kApplicationData;
    // Both sizes are unsigned: with a body shorter than the tail, the subtraction below would wrap
    // round and substr() would throw.
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
    // The text also went to the system log.
    EXPECT_TRUE(anyLineContains(trace.lines(), "Exception Type:  SIGSEGV"));

    // Plain text, without any of the game's request headers.
    platform::Value requests = control("requests")["requests"];
    // The earlier reports() call isn't in this list, so the count covers game traffic and not the
    // control calls.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"].stringValue(), "/util/report");
    // Header names are case-insensitive in HTTP, hence the lower-casing; the cast to unsigned char
    // is there because tolower() is undefined for negative values.
    for (const auto& header : requests[0]["headers"].dictionaryEntries()) {
        std::string name(header.key);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(name.rfind("x-lorvex", 0), 0u) << header.key;
        if (name == "content-type") {
            EXPECT_EQ(header.value.stringValue(), "text/plain");
        }
    }

    // The next start finds nothing to send.
    LCrashReporter::sharedReporter().sendPendingReports(reportURL());
    EXPECT_EQ(reports().size(), 1u);
}

TEST_F(Core_LCrashReporter, NothingPendingSendsNothing)
{
    startServer();
    LCrashReporter::sharedReporter().sendPendingReports(reportURL());
    EXPECT_EQ(reports().size(), 0u);
    EXPECT_EQ(control("requests")["requests"].size(), 0u);
}

TEST_F(Core_LCrashReporter, DeadServerDoesNotHoldUpTheStartAndTheReportIsDropped)
{
    EXPECT_EXIT(runThatCrashes(), crashed, "");
    ASSERT_TRUE(CrashCapture::hasPendingReport());
    testsupport::ScopedEnvironment settings;
    settings.set("QUILLVALE_CONNECT_TIMEOUT", "1");
    settings.set("QUILLVALE_STALL_TIMEOUT", "1");
    startServer();
    // The server is up and takes the request but then stalls, so it is the wait for an answer that
    // has to be cut short.
    control("rules", R"({"match": {"path": "util/report"}, "action": {"stall": {"seconds": 120}}})");

    testsupport::TraceCapture trace;
    auto start = std::chrono::steady_clock::now();
    LCrashReporter::sharedReporter().sendPendingReports(reportURL());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 60.0); // loosely: the stall would have lasted 120 s
    // An undelivered report is given up, not kept for another start.
    EXPECT_FALSE(CrashCapture::hasPendingReport());
    EXPECT_TRUE(anyLineContains(trace.lines(), "Crash report not delivered"));
}

TEST_F(Core_LCrashReporter, UnreadableReportIsLoggedAndPurgedUnsent)
{
    // No run has crashed in this test, so the directory may not exist yet.
    ASSERT_TRUE(platform::createDirectories(CrashCapture::reportsDirectory()));
    ASSERT_TRUE(platform::writeFileAtomically(CrashCapture::pendingReportPath(), std::string_view("not a report")));
    startServer();

    testsupport::TraceCapture trace;
    LCrashReporter::sharedReporter().sendPendingReports(reportURL());
    EXPECT_TRUE(anyLineContains(trace.lines(), "E [CrashReporter] Failed to create crash report: "));
    EXPECT_FALSE(CrashCapture::hasPendingReport());
    EXPECT_EQ(reports().size(), 0u);
}

TEST(Core_LCrashReporterSettings, ReportURLFollowsTheServerSetting)
{
    struct Case {
        const char* setting;
        const char* expected; // null: refused
    };
    // The path is joined with exactly one slash whether or not the setting ends in one, and a path
    // in the setting is kept: "/game" gives "/game/util/report". Other schemes, or none, are
    // refused.
    const Case cases[] = {
        { nullptr, "http://127.0.0.1:8080/util/report" },
        { "http://127.0.0.1:9000", "http://127.0.0.1:9000/util/report" },
        { "http://127.0.0.1:9000/", "http://127.0.0.1:9000/util/report" },
        { "https://play.example.org/game", "https://play.example.org/game/util/report" },
        { "ftp://127.0.0.1/", nullptr },
        { "file:///etc/passwd", nullptr },
        { "127.0.0.1:8080", nullptr },
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that one case's setting ends with it.
        testsupport::ScopedEnvironment settings;
        settings.set("QUILLVALE_SERVER_URL", c.setting ? c.setting : "");
        platform::Expected<std::string> url = LCrashReporter::reportURLFromSettings();
        if (c.expected) {
            ASSERT_TRUE(url) << c.setting;
            EXPECT_EQ(*url, c.expected);
        } else {
            EXPECT_FALSE(url) << c.setting;
        }
    }
}
