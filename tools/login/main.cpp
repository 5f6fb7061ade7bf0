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

#include "network/LNetworkManager.h"
#include "network/LNetworkRequests.h"
#include "network/LNetworkServer.h"
#include "network/LNetworkSettings.h"
#include "network/QVNetworkRequests.h"
#include "network/QVUserConnection.h"

#include "core/LLogger.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr double kLoginTimeLimitSeconds = 60;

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

int usage()
{
    std::fprintf(stderr, "usage: qv-login [--server URL]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string serverText;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--server") == 0 && i + 1 < argc)
            serverText = argv[++i];
        else
            return usage();
    }
    std::string baseURL;
    if (serverText.empty()) {
        baseURL = LNetworkSettings::baseURLForServer("Production");
    } else {
        platform::Expected<std::string> parsed = LNetworkSettings::baseURLFromSettingText(serverText);
        if (!parsed) {
            std::fprintf(stderr, "qv-login: %s\n", parsed.error().localizedDescription().c_str());
            return 2;
        }
        baseURL = *parsed;
    }
    if (baseURL.empty()) {
        std::fprintf(stderr, "qv-login: no server address\n");
        return 2;
    }

    LNetworkManager& manager = LNetworkManager::sharedManager();
    manager.addServer(*LNetworkServer::serverWithName_andBaseURL("Production", baseURL));
    manager.useServer("Production");
    Ref<QVNetworkRequests> requests = QVNetworkRequests::instance();
    manager.setDelegate(requests.get());

    Ref<QVUserConnection> connection = QVUserConnection::instance();
    bool done = false;
    int status = 1;
    platform::Value answer;
    connection->loginWithFinishedBlock_failedBlock(
        [&](const platform::Value& reply) {
            answer = reply;
            status = 0;
            done = true;
        },
        [&](const platform::Error& error) {
            std::fprintf(
                stderr, "qv-login: login failed: %s\n", LNetworkRedaction::redact(error.description()).c_str());
            done = true;
        });
    platform::RunLoop& loop = platform::RunLoop::main();
    if (!loop.runUntil([&done] { return done; }, loop.now() + kLoginTimeLimitSeconds)) {
        std::fprintf(stderr, "qv-login: no answer within %.0f seconds\n", kLoginTimeLimitSeconds);
        status = 1;
    }
    if (status == 0) {
        int64_t expiry = connection->sessionExpiration();
        int64_t serverTime = LUserConnection::int64FromAnswer(answer["serverTime"]);
        std::printf("userId: %lld\n", static_cast<long long>(connection->userId()));
        std::printf("sessionExpireAt: %lld (%s)\n", static_cast<long long>(expiry), utcText(expiry).c_str());
        std::printf("serverTime: %lld (%s)\n", static_cast<long long>(serverTime), utcText(serverTime).c_str());
    }
    std::fflush(stdout);
    platform::UserDefaults::standardUserDefaults()->synchronize();
    return status;
}
