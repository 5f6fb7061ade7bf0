// qv-login against a running local server: it logs in, prints the user id, the
// expiry and the server time, never the session key, and a second run with the same
// data root is the same user.

#include "NetworkServerFixture.h"

#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <regex>

using namespace network_test;

#ifdef QV_LOGIN_PROBE

namespace {

class Network_LoginProbe : public NetworkServerFixture {
protected:
    std::string runProbe(const std::string& home, int* status)
    {
        std::string command = "QUILLVALE_HOME=" + testsupport::shellQuoted(home) + " "
            + testsupport::shellQuoted(QV_LOGIN_PROBE) + " --server " + testsupport::shellQuoted(m_server.baseURL())
            + " 2>/dev/null";
        return testsupport::runShellCommand(command, status);
    }

    static std::string userIdIn(const std::string& output)
    {
        std::smatch match;
        std::regex line("userId: ([0-9]+)\n");
        return std::regex_search(output, match, line) ? match[1].str() : std::string();
    }
};

} // namespace

TEST_F(Network_LoginProbe, TwoRunsWithOneDataRootLogInAsTheSameUser)
{
    const testsupport::TemporaryFolder home("qv-login-test");

    int status = -1;
    std::string first = runProbe(home.string(), &status);
    EXPECT_EQ(status, 0) << first;
    std::string second = runProbe(home.string(), &status);
    EXPECT_EQ(status, 0) << second;
    EXPECT_FALSE(userIdIn(first).empty()) << first;
    EXPECT_EQ(userIdIn(first), userIdIn(second)) << first << second;
    EXPECT_TRUE(std::regex_search(first, std::regex("sessionExpireAt: [0-9]+ \\("))) << first;
    EXPECT_TRUE(std::regex_search(first, std::regex("serverTime: [0-9]+ \\("))) << first;

    // Registered once, logged in twice; no session key the server gave reached the output.
    std::vector<std::string> paths;
    platform::Value requests = control("GET", "requests");
    for (const platform::Value& record : requests["requests"].arrayItems()) {
        paths.push_back(record["path"].stringValue());
        platform::Expected<platform::Value> reply = platform::parseJSON(record["replyBody"].stringValue());
        if (reply && (*reply)["session"].isString()) {
            EXPECT_EQ(first.find((*reply)["session"].stringValue()), std::string::npos);
            EXPECT_EQ(second.find((*reply)["session"].stringValue()), std::string::npos);
        }
    }
    EXPECT_EQ(paths, (std::vector<std::string> { "/user/register", "/user/login", "/user/login" }));
}

#endif
