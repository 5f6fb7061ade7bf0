// The server's settings: the signing key and its own log.

#include "GameServerFixture.h"

#include "platform/foundation/SharedClockFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace gameserver_test;
namespace fs = std::filesystem;

namespace {

constexpr const char* kOtherKey = "another-20-byte-key!";
constexpr const char* kOtherKeyHex = "616e6f746865722d32302d627974652d6b657921";

fs::path privateFile(const std::string& name)
{
    const char* home = std::getenv("QUILLVALE_HOME");
    fs::path folder = home ? fs::path(home) : fs::temp_directory_path();
    return folder / (name + "-" + std::to_string(::getpid()));
}

std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

httplib::Result checkTime(const GameServerProcess& server, const std::string& key)
{
    httplib::Client connection("127.0.0.1", server.port());
    connection.Post(
        "/__control/sessions", std::string(R"({"key": ")") + kSessionKey + R"(", "userId": 42})", "application/json");
    httplib::Headers headers { { "X-Lorvex-App", "QVL" }, { "X-Lorvex-Session", kSessionKey },
        { "X-Lorvex-SigMethod", "header" }, { "X-Lorvex-SigResponseMethod", "header" },
        { "X-Lorvex-MessageId", kMessageId },
        { "X-Lorvex-Signature", signatureFor(key, kSessionKey, kMessageId, "{}") } };
    return connection.Post("/util/checkTime.signed", headers, "{}", "application/json");
}

} // namespace

TEST(GameServer_Settings, SigningKeyFromTheEnvironmentOrAFileReplacesTheDevelopmentKey)
{
    fs::path keyFile = privateFile("signing-key");
    std::ofstream(keyFile) << kOtherKeyHex << "\n";
    GameServerProcess::Options fromEnvironment;
    fromEnvironment.environment = { std::string("QUILLVALE_SIGNING_KEY=") + kOtherKeyHex };
    GameServerProcess::Options fromFile;
    fromFile.extraArguments = { "--signing-key-file", keyFile.string() };

    for (GameServerProcess::Options& options : { std::ref(fromEnvironment), std::ref(fromFile) }) {
        GameServerProcess server(options);
        ASSERT_TRUE(server.start()) << server.error();
        httplib::Result accepted = checkTime(server, kOtherKey);
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->status, 200);
        EXPECT_EQ(accepted->get_header_value("X-Lorvex-Signature"),
            signatureFor(kOtherKey, kSessionKey, kMessageId, accepted->body));
        httplib::Result refused = checkTime(server, kDevelopmentKey);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
    }
    fs::remove(keyFile);
}

TEST(GameServer_Settings, BadSettingsStopTheServerWithoutQuotingThem)
{
    fs::path log = privateFile("bad-settings-log");
    const std::string secretLooking = "s3cr3t-not-a-hex-key-at-all-00000000000";
    GameServerProcess::Options badKey;
    badKey.environment = { "QUILLVALE_SIGNING_KEY=" + secretLooking };
    badKey.logFile = log.string();
    GameServerProcess server(badKey);
    EXPECT_FALSE(server.start());
    std::string text = readFile(log);
    EXPECT_NE(text.find("QUILLVALE_SIGNING_KEY"), std::string::npos) << text;
    EXPECT_EQ(text.find(secretLooking), std::string::npos) << text;

    GameServerProcess::Options noContent;
    noContent.contentFolder = (fs::temp_directory_path() / "quillvale-no-such-folder").string();
    GameServerProcess missing(noContent);
    EXPECT_FALSE(missing.start());
    fs::remove(log);
}

TEST(GameServer_Settings, ServerLogNeverShowsSessionKeysOrSignatures)
{
    fs::path log = privateFile("server-log");
    GameServerProcess::Options options;
    options.extraArguments = { "--verbose" };
    options.logFile = log.string();
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    httplib::Result result = checkTime(server, kDevelopmentKey);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_TRUE(server.stop());

    std::string text = readFile(log);
    EXPECT_NE(text.find("/util/checkTime.signed"), std::string::npos) << text;
    EXPECT_NE(text.find("X-Lorvex-Session: <redacted>"), std::string::npos) << text;
    EXPECT_EQ(text.find(kSessionKey), std::string::npos) << text;
    EXPECT_EQ(text.find(signatureFor(kDevelopmentKey, kSessionKey, kMessageId, "{}")), std::string::npos) << text;
    EXPECT_EQ(text.find(result->get_header_value("X-Lorvex-Signature")), std::string::npos) << text;
    fs::remove(log);
}

TEST(GameServer_Settings, AClockFileIsTheServersTimeWhileItServes)
{
    // The game in virtual time keeps the file; the server stamps and answers its time.
    fs::path clockPath = privateFile("shared-clock");
    platform::Expected<std::unique_ptr<platform::SharedClockFile>> clock
        = platform::SharedClockFile::create(clockPath.string(), 1700000000.75);
    ASSERT_TRUE(clock) << clock.error().description();
    GameServerProcess::Options options;
    options.extraArguments = { "--clock-file", clockPath.string() };
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    auto answered = [&server] {
        httplib::Client connection("127.0.0.1", server.port());
        httplib::Result reply = connection.Get("/__control/clock");
        return reply && reply->status == 200 ? parse(reply->body)["serverTime"].longLongValue() : -1;
    };
    EXPECT_EQ(answered(), 1700000000);
    (*clock)->write(1700003600.5);
    EXPECT_EQ(answered(), 1700003600);

    // A clock file that is not there stops the server rather than let it keep another time.
    GameServerProcess::Options missing;
    missing.extraArguments = { "--clock-file", (clockPath.string() + "-none") };
    GameServerProcess without(missing);
    EXPECT_FALSE(without.start());
    fs::remove(clockPath);
}
