// quillvale-server: the local game server for tests and local play.

#include "gameserver/GameServer.h"
#include "gameserver/ServerLog.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>
#include <unistd.h>

using namespace gameserver;

int main(int argc, char** argv)
{
    // The process that started us, as it was at our start: a parent that dies while we
    // are still starting leaves us re-parented, and we must notice that too.
    const pid_t parent = ::getppid();
    platform::Expected<GameServerOptions> options
        = GameServerOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::string message = options.error().localizedDescription();
        if (options.error().code != GameServerOptions::kUsageError) {
            std::fprintf(stderr, "quillvale-server: %s\n", message.c_str());
            return 1;
        }
        std::fprintf(stderr, "quillvale-server: %s\n%s", message.c_str(), GameServerOptions::shortUsage().c_str());
        return 2;
    }
    if (options->showHelp) {
        std::fputs(GameServerOptions::usage().c_str(), stdout);
        return 0;
    }
    if (options->showVersion) {
        std::printf("%s\n", GameServerOptions::version().c_str());
        return 0;
    }
    if (!options->logFile.empty()) {
        if (platform::Expected<void> opened = ServerLog::shared().useFile(options->logFile, options->logMaxBytes);
            !opened) {
            std::fprintf(stderr, "quillvale-server: --log-file: %s\n", opened.error().localizedDescription().c_str());
            return 1;
        }
    }
    if (platform::Expected<void> key = options->resolveSigningKey(); !key) {
        std::fprintf(stderr, "quillvale-server: %s\n", key.error().localizedDescription().c_str());
        return 1;
    }
    if (platform::Expected<void> key = options->resolveReceiptKey(); !key) {
        std::fprintf(stderr, "quillvale-server: %s\n", key.error().localizedDescription().c_str());
        return 1;
    }
    if (platform::Expected<void> key = options->resolveIdentityKey(); !key) {
        std::fprintf(stderr, "quillvale-server: %s\n", key.error().localizedDescription().c_str());
        return 1;
    }

    // Every thread starts with these blocked; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Reparented to init before main ran: whoever started us has already gone (and the
    // watch below, which looks for a change of parent, would never see one).
    if (options->exitWithParent && parent == 1) {
        std::fprintf(stderr, "quillvale-server: the process that started the server has ended\n");
        return 0;
    }
    if (options->exitWithParent) {
        // Watched from before start-up. When the parent is gone, stop as if it had sent SIGTERM
        // (pending until the main thread waits for it, if it comes during start-up).
        std::thread([parent] {
            while (::getppid() == parent)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::kill(::getpid(), SIGTERM);
        }).detach();
    }

    Ref<GameServer> server = makeRef<GameServer>(*options);
    // The address as soon as the socket listens: requests made from then on wait in the
    // backlog while the store and the content are opened.
    platform::Expected<int> port = server->start([](int listening) {
        std::printf("listening http://127.0.0.1:%d/\n", listening);
        std::fflush(stdout);
    });
    if (!port) {
        std::fprintf(stderr, "quillvale-server: %s\n", port.error().localizedDescription().c_str());
        return 1;
    }
    // The store and the content are open, and requests are being answered.
    std::printf("ready\n");
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    ServerLog::shared().info("stopping (signal %@)", received);
    server->stop();
    return 0;
}
