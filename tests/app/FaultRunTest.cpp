// The game played headless against the real local game server while the server's test
// control answers with each session fault once the town runs (the time check sent on the
// return to the foreground), and drops the saved-game request during loading: the alert
// each one shows, what the player's tap on it does, and the faults that show none.
#include "GameServerProcess.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The record's lines of a service and call, in order.
std::vector<std::string> recordLines(const std::string& record, const std::string& service, const std::string& call)
{
    std::vector<std::string> found;
    const std::string key = "\"service\":\"" + service + "\",\"call\":\"" + call + "\"";
    size_t start = 0;
    while (start < record.size()) {
        size_t end = record.find('\n', start);
        std::string line = record.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.find(key) != std::string::npos)
            found.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return found;
}

class App_FaultRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        GameServerProcess::Options options;
        options.sampleContent = true;
        server = std::make_unique<GameServerProcess>(options);
        ASSERT_TRUE(server->start()) << server->error();
    }

    // A test-control call; the reply's status.
    int control(const std::string& path, const std::string& body)
    {
        httplib::Client client("127.0.0.1", server->port());
        httplib::Result result = client.Post("/__control/" + path, body, "application/json");
        return result ? result->status : -1;
    }

    int64_t requestsTo(const std::string& path)
    {
        httplib::Client client("127.0.0.1", server->port());
        httplib::Result result = client.Get("/__control/stats");
        if (!result)
            return -1;
        platform::Expected<platform::Value> stats = platform::parseJSON(result->body);
        return stats ? (*stats)["requestsPerPath"][path].longLongValue() : -1;
    }

    std::string play(const std::string& script, int& status) { return play(script, home, status); }
    std::string play(const std::string& script, const testsupport::TemporaryFolder& home, int& status)
    {
        fs::path file = home / "play.run";
        std::ofstream(file) << script;
        std::string command = extraEnvironment + "ASAN_OPTIONS=detect_leaks=0 LP_NUM_THREADS=0 QUILLVALE_HOME="
            + testsupport::shellQuoted(home.path().string()) + " QUILLVALE_SERVER_URL=" + server->baseURL() + " "
            + testsupport::shellQuoted(QV_APP_BIN) + " --headless --trace --seed 5 --script "
            + testsupport::shellQuoted(file.string()) + " --output " + testsupport::shellQuoted(home.path().string())
            + " 2>/dev/null";
        return testsupport::runShellCommand(command, &status);
    }

    testsupport::TemporaryFolder home { "fault-run" };
    std::unique_ptr<GameServerProcess> server;
    std::string extraEnvironment; // "NAME=value " pairs for the game
};

TEST_F(App_FaultRun, EachSessionFaultWhileTheTownRuns)
{
    struct Fault {
        int64_t code;
        bool ignored;
    };
    struct Case {
        const char* name; // the server's name of the code
        std::vector<Fault> faults; // what reached the loading screen, in order
        const char* alert; // "" when no alert shows
        int64_t loads; // loads finished by the end: a second one after the player's tap
        int64_t logins; // logins the server saw
        bool opensUpgradeURL;
    };
    const Case cases[] = {
        // An expired session: a new session behind the scenes, nothing shown.
        { "NO_SESSION", { { 2, false } }, "", 1, 2, false },
        { "END_SESSION", { { 3, false } },
            "It looks like this account has logged into another device.  Click OK to login with this device.", 2, 2,
            false },
        { "SERVER_MAINTENANCE", { { 4, false } },
            "We're currently performing server maintenance.  Please check back later.  Click OK to try again.", 2, 2,
            false },
        // The upgrade alert's button opens the store's page; the game does not reload by itself.
        { "UPGRADE_REQUIRED", { { 5, false } }, "You must upgrade your application!  Click OK to go to the app store.",
            1, 1, true },
        // Ignored by the loading screen, but the session is forgotten: the next request finds
        // none and logs in anew as after an expired session.
        { "UNKNOWN_USER", { { 6, true }, { 2, false } }, "", 1, 2, false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A server of its own for each case: its logins are counted from the start.
        server = std::make_unique<GameServerProcess>([] {
            GameServerProcess::Options options;
            options.sampleContent = true;
            return options;
        }());
        ASSERT_TRUE(server->start()) << server->error();
        testsupport::TemporaryFolder caseHome(std::string("fault-run-") + test.name);
        ASSERT_EQ(
            control("rules",
                std::string(R"({"match": {"path": "util/checkTime", "count": 1}, "action": {"fault": {"errorCode": ")")
                    + test.name + R"(", "status": 403, "url": "https://example.org/upgrade"}}})"),
            200);
        std::string script = "1 resign\n1 background\n2 foreground\n2 activate\n";
        if (*test.alert)
            script += "3 alert OK\n";
        script += "5 end\n";
        int status = -1;
        std::string record = play(script, caseHome, status);
        ASSERT_EQ(status, 0) << record;

        // A request in flight while the session changes fails its signature check, a fault
        // of code 0 that does nothing once the game is loaded (no alert, checked below).
        std::vector<std::string> faults;
        for (const std::string& line : recordLines(record, "loadingScreen", "fault"))
            if (line.find("\"code\":0,") == std::string::npos)
                faults.push_back(line);
        ASSERT_EQ(faults.size(), test.faults.size()) << record;
        for (size_t i = 0; i < faults.size(); ++i) {
            const std::string expected = "\"code\":" + std::to_string(test.faults[i].code)
                + (test.faults[i].ignored ? ",\"ignored\":true" : ",\"ignored\":false");
            EXPECT_NE(faults[i].find(expected), std::string::npos) << faults[i];
        }
        std::vector<std::string> alerts = recordLines(record, "loadingScreen", "alert");
        if (*test.alert) {
            ASSERT_EQ(alerts.size(), 1u) << record;
            EXPECT_NE(alerts[0].find(std::string("\"message\":\"") + test.alert + "\""), std::string::npos)
                << alerts[0];
            EXPECT_NE(alerts[0].find("\"reload\":true"), std::string::npos) << "the data are reset behind the alert";
        } else {
            EXPECT_TRUE(alerts.empty()) << record;
        }
        EXPECT_EQ(int64_t(recordLines(record, "loadingScreen", "loaded").size()), test.loads) << record;
        EXPECT_EQ(requestsTo("user/login"), test.logins);
        std::vector<std::string> opened = recordLines(record, "url", "open");
        if (test.opensUpgradeURL) {
            ASSERT_EQ(opened.size(), 1u) << record;
            EXPECT_NE(opened[0].find("\"url\":\"https://example.org/upgrade\""), std::string::npos) << opened[0];
        } else {
            EXPECT_TRUE(opened.empty()) << record;
        }
    }
}

TEST_F(App_FaultRun, AConnectionFailureWhileLoadingAlertsOnceThenTheTapLoadsAgain)
{
    // The saved-game request is dropped twice: the first load fails, and so does the first
    // attempt after the tap; the second tap loads the game.
    ASSERT_EQ(
        control("rules", R"({"match": {"path": "data/get", "count": 2}, "action": {"drop": "before-headers"}})"), 200);
    int status = -1;
    std::string record = play("3 alert OK\n6 alert OK\n8 end\n", status);
    ASSERT_EQ(status, 0) << record;
    std::vector<std::string> alerts = recordLines(record, "loadingScreen", "alert");
    ASSERT_EQ(alerts.size(), 2u) << "one alert per failed load, however long it waits:\n" << record;
    for (const std::string& alert : alerts) {
        EXPECT_NE(
            alert.find("\"message\":\"We encountered a network error. Click OK to try again.\""), std::string::npos)
            << alert;
        EXPECT_NE(alert.find("\"reload\":true"), std::string::npos) << alert;
    }
    EXPECT_LT(record.find("\"t\":3."), record.find(alerts[1])) << "the second alert only after the first tap";
    EXPECT_EQ(recordLines(record, "loadingScreen", "loaded").size(), 1u) << record;
    EXPECT_EQ(requestsTo("data/get.signed"), 3);
}

TEST_F(App_FaultRun, ATricklingServerEndsTheLoadAtItsDeadlineWithItsAlert)
{
    // One byte a second never meets the stall time-out: the request's deadline ends the
    // load, and the player sees its alert instead of a loading screen for ever. A login
    // that fails is a connection failure; a manifest that fails is a load step's error.
    extraEnvironment = "QUILLVALE_REQUEST_TIMEOUT=2 ";
    struct Case {
        const char* path;
        const char* alert;
    };
    const Case cases[] = {
        { "user/login", "We encountered a network error. Click OK to try again." },
        { "res/manifest.json", "We encountered an error while loading the application.  Click OK to try again." },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        server = std::make_unique<GameServerProcess>([] {
            GameServerProcess::Options options;
            options.sampleContent = true;
            return options;
        }());
        ASSERT_TRUE(server->start()) << server->error();
        testsupport::TemporaryFolder caseHome("fault-run-trickle");
        ASSERT_EQ(control("rules",
                      std::string(R"({"match": {"path": ")") + test.path + R"(", "count": 1}, "action": {"rate": 1}})"),
            200);
        int status = -1;
        std::string record = play("3 alert OK\n6 end\n", caseHome, status);
        ASSERT_EQ(status, 0) << record;
        std::vector<std::string> alerts = recordLines(record, "loadingScreen", "alert");
        ASSERT_EQ(alerts.size(), 1u) << record;
        EXPECT_NE(alerts[0].find(std::string("\"message\":\"") + test.alert + "\""), std::string::npos) << alerts[0];
        // The tap loads again, and the rule has had its one request.
        EXPECT_EQ(recordLines(record, "loadingScreen", "loaded").size(), 1u) << record;
    }
}

} // namespace
