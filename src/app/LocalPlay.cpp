#include "app/LocalPlay.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/services/LocalPlayer.h"
#include "platform/services/PaymentQueue.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kReadinessPrefix = "listening ";
constexpr int kReadinessTimeoutMilliseconds = 15000;
// The server raises it to its own when it takes the socket.
constexpr int kListenBacklog = 128;

platform::Error localPlayError(const std::string& text)
{
    return platform::Error(
        "LocalPlayErrorDomain", 1, platform::Value::dictionary({ { "NSLocalizedDescription", text } }));
}

std::string executableFolder()
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

struct Listener {
    int descriptor = -1;
    int port = 0;
};

// A TCP socket bound to a free port of 127.0.0.1 and listening, closed on exec.
platform::Expected<Listener> listenOnLoopback()
{
    auto failed = [](const char* what, int descriptor) {
        int error = errno;
        if (descriptor >= 0)
            ::close(descriptor);
        return localPlayError(
            std::string("the local game server's socket cannot be made: ") + what + ": " + std::strerror(error));
    };
    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return failed("socket", -1);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return failed("bind", descriptor);
    if (::listen(descriptor, kListenBacklog) != 0)
        return failed("listen", descriptor);
    socklen_t length = sizeof address;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return failed("getsockname", descriptor);
    return Listener { descriptor, ntohs(address.sin_port) };
}

} // namespace

LocalPlay::~LocalPlay()
{
    stop();
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor);
}

std::string LocalPlay::localServerFolder()
{
    return platform::Paths::join(platform::Paths::libraryDirectory(), "LocalServer");
}

platform::Expected<void> LocalPlay::acquireDataRoot()
{
    std::string folder = localServerFolder();
    if (auto made = platform::createDirectories(folder); !made)
        return made.error();
    std::string lockPath = platform::Paths::join(folder, "game.lock");
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return platform::fileError(errno, lockPath, "open");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int lockErrno = errno;
        ::close(fd);
        if (lockErrno == EWOULDBLOCK)
            return localPlayError("another quillvale is running on the data root " + platform::Paths::dataRoot()
                + " (it holds " + lockPath + "); close it, or give this one another data root with QUILLVALE_HOME");
        return platform::fileError(lockErrno, lockPath, "lock");
    }
    m_lockDescriptor = fd;
    return {};
}

std::string LocalPlay::serverProgram()
{
    std::filesystem::path here = executableFolder();
    for (const std::filesystem::path& candidate :
        { here / "quillvale-server", here / ".." / ".." / "tools" / "gameserver" / "quillvale-server" }) {
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.lexically_normal().string();
    }
    return (here / "quillvale-server").string();
}

platform::Expected<bool> LocalPlay::start(const std::string& clockFile, const std::string& serverProgramPath)
{
    // A server named in the environment or in the settings file is the one to play on.
    if (platform::Settings::text("QUILLVALE_SERVER_URL"))
        return false;

    m_program = serverProgramPath.empty() ? serverProgram() : serverProgramPath;
    const std::string& program = m_program;
    std::string folder = localServerFolder();
    std::string database = platform::Paths::join(folder, "server.db");
    std::string log = platform::Paths::join(folder, "server.log");
    // The server verifies purchase receipts with the public half of the store stand-in's own
    // key; only the stand-in reads the private half, from its file under the device folder.
    platform::Expected<std::string> receiptKey = platform::PaymentQueue::receiptPublicKeyPath();
    if (!receiptKey)
        return localPlayError("the store's receipt key cannot be made: " + receiptKey.error().localizedDescription());
    // And the player's identity-service login with the public half of that service's key.
    platform::Expected<std::string> identityKey = platform::LocalPlayer::identityPublicKeyPath();
    if (!identityKey)
        return localPlayError(
            "the identity service's key cannot be made: " + identityKey.error().localizedDescription());
    // The listening socket is ours, handed to the server: its address is known now, so the
    // game goes on with its start-up while the server starts, and a connection made before
    // the server serves waits in the backlog instead of failing. Only the server keeps it
    // open, so a server that fails to start refuses the game's connections at once.
    platform::Expected<Listener> listener = listenOnLoopback();
    if (!listener)
        return listener.error();
    std::vector<std::string> arguments
        = { program, "--listen-fd", std::to_string(listener->descriptor), "--db", database, "--log-file", log,
              "--receipt-key", *receiptKey, "--identity-key", *identityKey, "--exit-with-parent" };
    if (!clockFile.empty()) {
        arguments.emplace_back("--clock-file");
        arguments.push_back(clockFile);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        int pipeErrno = errno;
        ::close(listener->descriptor);
        return localPlayError(
            std::string("the local game server cannot be started: pipe: ") + std::strerror(pipeErrno));
    }
    int logDescriptor = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logDescriptor < 0) {
        int openErrno = errno;
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::close(listener->descriptor);
        return localPlayError("the local game server's log " + log + " cannot be opened: " + std::strerror(openErrno));
    }
    // The server must end with the game from its first instruction on, however early the
    // game is killed: the kernel sends it SIGTERM when this thread (the main thread, which
    // lives as long as the game) ends. A game already gone before that was set is seen by
    // the changed parent.
    const pid_t game = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls between fork and exec.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != game)
            ::_exit(127);
        // Out of the terminal's process group: a Ctrl-C or a signal to the whole group is
        // the game's to handle, and its quit still syncs with this server; the game ends
        // the server when it has finished with it.
        if (::setpgid(0, 0) != 0)
            ::_exit(127);
        if (::dup2(pipeEnds[1], STDOUT_FILENO) < 0 || ::dup2(logDescriptor, STDERR_FILENO) < 0)
            ::_exit(127);
        // The one descriptor the server inherits besides its standard ones.
        if (::fcntl(listener->descriptor, F_SETFD, 0) != 0)
            ::_exit(127);
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    int forkErrno = errno;
    ::close(pipeEnds[1]);
    ::close(logDescriptor);
    ::close(listener->descriptor);
    int out = pipeEnds[0];
    if (child < 0) {
        ::close(out);
        return localPlayError("the local game server " + program + " cannot be run: " + std::strerror(forkErrno));
    }
    m_server = child;
    m_readiness = out;
    m_baseURL = "http://127.0.0.1:" + std::to_string(listener->port) + "/";
    ::setenv("QUILLVALE_SERVER_URL", m_baseURL.c_str(), 1);
    m_stopping = false;
    std::promise<std::string> started;
    m_started = started.get_future().share();
    // Watched on a thread of its own: nobody waits for the address, but a server that does
    // not start, or ends before the game ends it, is said in the log (the game's
    // connections to it are refused).
    m_watcher = std::thread([this, started = std::move(started)]() mutable {
        std::string error = readAddress(m_readiness);
        started.set_value(error);
        if (error.empty()) {
            // After its address the server prints only its readiness line: the end of its
            // output is its end.
            char buffer[256];
            while (::read(m_readiness, buffer, sizeof buffer) > 0) { }
            error
                = "the local game server ended (see " + platform::Paths::join(localServerFolder(), "server.log") + ")";
        }
        if (!m_stopping)
            LLOG_ERROR(LogGroup::LocalPlay, "%@", error);
    });
    return true;
}

std::string LocalPlay::readAddress(int out) const
{
    const std::string& program = m_program;
    std::string log = platform::Paths::join(localServerFolder(), "server.log");
    // The first line is the address; the server prints nothing else there.
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadinessTimeoutMilliseconds);
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry { out, POLLIN, 0 };
        char buffer[256];
        ssize_t count = 0;
        if (left.count() <= 0 || ::poll(&entry, 1, int(left.count())) <= 0
            || (count = ::read(out, buffer, sizeof buffer)) <= 0)
            return "the local game server " + program + " did not start (see " + log + ")";
        line.append(buffer, size_t(count));
    }
    line.resize(line.find('\n'));
    if (line.rfind(kReadinessPrefix, 0) != 0)
        return "the local game server answered \"" + line + "\" instead of its address";
    if (std::string address = line.substr(std::strlen(kReadinessPrefix)); address != m_baseURL)
        return "the local game server listens at " + address + ", not on the socket it was given";
    return {};
}

platform::Expected<void> LocalPlay::waitUntilReady()
{
    if (!m_started.valid())
        return {};
    std::string error = m_started.get();
    if (error.empty())
        return {};
    stop();
    return localPlayError(error);
}

void LocalPlay::stop()
{
    m_stopping = true;
    if (m_server > 0) {
        ::kill(m_server, SIGTERM);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(m_server, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(m_server, SIGKILL);
                ::waitpid(m_server, &status, 0);
                break;
            }
            ::usleep(10000);
        }
        m_server = -1;
    }
    // The server's end closed its output: the watch has ended.
    if (m_watcher.joinable())
        m_watcher.join();
    m_started = {};
    if (m_readiness >= 0)
        ::close(std::exchange(m_readiness, -1));
    if (!m_baseURL.empty())
        ::unsetenv("QUILLVALE_SERVER_URL");
    m_baseURL.clear();
}
