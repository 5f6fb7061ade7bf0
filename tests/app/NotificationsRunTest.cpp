// Pushes and local notifications in the game played headless against the local game server:
// a push kept while running, the cross-promotion alert and its refusal of a strange address,
// the notifications scheduled on going to the background and cancelled on coming back, and a
// push that forces a new login.
#include "GameServerProcess.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The record's lines, parsed.
std::vector<platform::Value> recordLines(const std::string& text)
{
    std::vector<platform::Value> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (auto value = platform::parseJSON(std::string_view(text).substr(start, end - start));
            value && value->isDictionary())
            lines.push_back(*value);
        start = end + 1;
    }
    return lines;
}

// "t service.call" of every line of those services.
std::vector<std::string> callsOf(const std::vector<platform::Value>& lines, const std::vector<std::string>& services)
{
    std::vector<std::string> calls;
    for (const platform::Value& line : lines) {
        std::string service = line["service"].stringValue();
        if (std::find(services.begin(), services.end(), service) == services.end())
            continue;
        std::string call = line["t"].description() + " " + service + "." + line["call"].stringValue();
        if (line.contains("url"))
            call += " " + line["url"].stringValue();
        if (line.contains("id"))
            call += " " + line["id"].stringValue();
        if (line.contains("count"))
            call += " " + line["count"].description();
        calls.push_back(call);
    }
    return calls;
}

TEST(App_NotificationsRun, PushesAndLocalNotificationsFollowTheApplicationsState)
{
    GameServerProcess::Options options;
    options.sampleContent = true;
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    testsupport::TemporaryFolder home("notifications-run");
    fs::path script = home / "play.run";
    std::ofstream(script) << R"(2 push {"type":"gift","aps":{"alert":"A gift waits"}}
2.5 push {"lxp_url":"example.com/sale","aps":{"alert":"Big sale"}}
2.8 alert View
3 push {"lxp_url":"file:///etc/passwd","aps":{"alert":"Sale"}}
3.5 resign
3.5 background
20 foreground
20 activate
22 push {"forceLogin":1}
26 end
)";
    int status = -1;
    std::string text = testsupport::runShellCommand("QUILLVALE_HOME=" + testsupport::shellQuoted(home.path().string())
            + " QUILLVALE_SERVER_URL=" + server.baseURL() + " " + testsupport::shellQuoted(QV_APP_BIN)
            + " --headless --trace --seed 5 --script " + testsupport::shellQuoted(script.string()) + " --output "
            + testsupport::shellQuoted(home.path().string()) + " 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << text;
    std::vector<platform::Value> lines = recordLines(text);
    std::vector<std::string> calls = callsOf(lines, { "url", "notifications" });
    std::vector<std::string> expected = {
        // Launch: registered, badge cleared, nothing scheduled left over.
        "0.0 notifications.register-remote",
        "0.0 notifications.badge",
        "0.0 notifications.cancel-all 0",
        "0.1 notifications.token",
        // Running: each push is kept with the badge cleared; only the web page opens, and only
        // when the player asks for it.
        "2.0 notifications.push-received",
        "2.0 notifications.badge",
        "2.5 notifications.push-received",
        "2.5 notifications.badge",
        "2.8 url.open http://example.com/sale",
        "3.0 notifications.push-received",
        "3.0 notifications.badge",
        // The background: one notification for each re-engagement option's section.
        "3.5 notifications.schedule local.engagement_259200",
        "3.5 notifications.schedule local.engagement_86400",
        // Active again: every one cancelled.
        "20.0 notifications.cancel-all 2",
        // A forced login: not kept, badge untouched.
        "22.0 notifications.push-received",
    };
    // The new login's own launch-time calls come after; only the part above is fixed.
    ASSERT_GE(calls.size(), expected.size()) << text;
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(expected.size())), expected);
    for (const platform::Value& line : lines) {
        if (line["service"].stringValue() == "notifications" && line["call"].stringValue() == "schedule") {
            EXPECT_NE(line["body"].stringValue().find("Come back to Quillvale for"), std::string::npos)
                << line.description();
            EXPECT_GT(line["fireDate"].doubleValue(), 1700000000.0 + 86400);
        }
        if (line["service"].stringValue() == "device" && line["call"].stringValue() == "alert")
            EXPECT_EQ(line["text"].stringValue(), "View");
    }
    // The forced login loads the game a second time.
    size_t loads = 0;
    for (const platform::Value& line : lines)
        loads += line["service"].stringValue() == "loadingScreen" && line["call"].stringValue() == "loaded";
    EXPECT_EQ(loads, 2u) << text;
}

} // namespace
