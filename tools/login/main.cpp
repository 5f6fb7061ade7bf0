// qv-login: logs in to a game server as the game does and prints who it is.
//
//   QUILLVALE_HOME=/tmp/q qv-login --server http://127.0.0.1:8080/
//
// prints
//   userId: 1000
//   sessionExpireAt: 1700086400 (2023-11-15 22:13:20 UTC)
//   serverTime: 1700000000 (2023-11-14 22:13:20 UTC)
// A first run on a data root registers the device; later runs with the same root log
// in as the same user. The session key is never printed. Without --server the
// setting QUILLVALE_SERVER_URL (else the local default) is used.

#include "base/network/LNetworkManager.h"
#include "base/network/LNetworkRequests.h"
#include "base/network/LNetworkServer.h"
#include "base/network/LNetworkSettings.h"
#include "base/network/QVNetworkRequests.h"
#include "base/network/QVUserConnection.h"

#include "base/core/LLogger.h"
#include "platform/foundation/CommandLine.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// Makes one login and turns its callbacks into printed lines and an exit status. The server is
// chosen and registered first, then the login is started, and the main run loop is run until a
// callback sets the done flag or the time limit passes. The exit status is 0 after a successful
// answer, 1 after a failure or no answer, and 2 when there is no server address.
constexpr double kLoginTimeLimitSeconds = 60;

// Formats in UTC whatever the machine's time zone: 0 gives "1970-01-01 00:00:00 UTC". A time whose
// year cannot be represented gives "?".
std::string utcText(int64_t secondsSince1970)
{
    std::time_t time = static_cast<std::time_t>(secondsSince1970);
    std::tm parts {};
    if (!gmtime_r(&time, &parts))
        return "?";
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

constexpr const char* kLoginProgram = "qv-login";

} // namespace

int main(int argc, char** argv)
{
    std::string serverText;
    CLI::App app("Logs in to a running game server as the game does (registering this device first when it never "
                 "did) and prints the user id, the session's expiry and the server time. The data root is "
                 "QUILLVALE_HOME.",
        kLoginProgram);
    platform::CommandLine::addStandardFlags(app);
    app.add_option("--server", serverText, "The game server's base URL (default: QUILLVALE_SERVER_URL)")
        ->type_name("URL");
    if (std::optional<int> status = platform::CommandLine::parse(app, argc, argv))
        return *status;
    std::string baseURL;
    // An empty --server counts as not given and falls back to the settings. Text that was given is
    // checked, and a bad one is a usage error.
    if (serverText.empty()) {
        baseURL = LNetworkSettings::baseURLForServer("Production");
    } else {
        platform::Expected<std::string> parsed = LNetworkSettings::baseURLFromSettingText(serverText);
        if (!parsed)
            return platform::CommandLine::usageError(
                app, "--server " + serverText + ": " + parsed.error().localizedDescription());
        baseURL = *parsed;
    }
    if (baseURL.empty()) {
        std::fprintf(stderr, "qv-login: no server address\n");
        return 2;
    }

    LNetworkManager& manager = LNetworkManager::sharedManager();
    // The name must be the same in both calls, because useServer picks the server by it.
    manager.addServer(*LNetworkServer::serverWithName_andBaseURL("Production", baseURL));
    manager.useServer("Production");
    Ref<QVNetworkRequests> requests = QVNetworkRequests::instance();
    manager.setDelegate(requests.get());

    Ref<QVUserConnection> connection = QVUserConnection::instance();
    bool done = false;
    // Starts as failure, so only the success callback can make it 0. The callbacks write to these
    // locals by reference.
    int status = 1;
    platform::Value answer;
    connection->loginWithFinishedBlock_failedBlock(
        [&](const platform::Value& reply) {
            answer = reply;
            status = 0;
            done = true;
        },
        [&](const platform::Error& error) {
            // The description is redacted before it reaches standard error, as it may quote parts
            // of the exchange.
            std::fprintf(
                stderr, "qv-login: login failed: %s\n", LNetworkRedaction::redact(error.description()).c_str());
            done = true;
        });
    platform::RunLoop& loop = platform::RunLoop::main();
    // The answer is delivered while this loop runs, so simply waiting would never see it. False
    // means that the time limit came first.
    if (!loop.runUntil([&done] { return done; }, loop.now() + kLoginTimeLimitSeconds)) {
        std::fprintf(stderr, "qv-login: no answer within %.0f seconds\n", kLoginTimeLimitSeconds);
        status = 1;
    }
    if (status == 0) {
        int64_t expiry = connection->sessionExpiration();
        // The server time is read from the reply itself, while the user id and the expiry come
        // from the connection, which took them in during login.
        int64_t serverTime = LUserConnection::int64FromAnswer(answer["serverTime"]);
        std::printf("userId: %lld\n", static_cast<long long>(connection->userId()));
        std::printf("sessionExpireAt: %lld (%s)\n", static_cast<long long>(expiry), utcText(expiry).c_str());
        std::printf("serverTime: %lld (%s)\n", static_cast<long long>(serverTime), utcText(serverTime).c_str());
    }
    std::fflush(stdout);
    // Done after a failure too, so that settings stored on the way are written out before the
    // process ends.
    platform::UserDefaults::standardUserDefaults()->synchronize();
    return status;
}
