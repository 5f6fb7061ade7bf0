#include "app/LocalPlay.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Settings.h"
#include "platform/services/LocalPlayer.h"
#include "platform/services/PaymentQueue.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kReadinessPrefix = "listening ";
constexpr int kReadinessTimeoutMilliseconds = 15000;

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

platform::Expected<bool> LocalPlay::start(const std::string& clockFile)
{
    // A server named in the environment or in the settings file is the one to play on.
    if (platform::Settings::text("QUILLVALE_SERVER_URL"))
        return false;

    std::string program = serverProgram();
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
    std::vector<std::string> arguments = { program, "--port", "0", "--db", database, "--log-file", log, "--receipt-key",
        *receiptKey, "--identity-key", *identityKey, "--exit-with-parent" };
    if (!clockFile.empty()) {
        arguments.emplace_back("--clock-file");
        arguments.push_back(clockFile);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return localPlayError(std::string("the local game server cannot be started: pipe: ") + std::strerror(errno));
    int logDescriptor = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logDescriptor < 0) {
        int openErrno = errno;
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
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
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    int forkErrno = errno;
    ::close(pipeEnds[1]);
    ::close(logDescriptor);
    int out = pipeEnds[0];
    if (child < 0) {
        ::close(out);
        return localPlayError("the local game server " + program + " cannot be run: " + std::strerror(forkErrno));
    }
    m_server = child;
    m_readiness = out;
    return true;
}

platform::Expected<void> LocalPlay::waitUntilReady()
{
    if (m_readiness < 0)
        return {};
    int out = std::exchange(m_readiness, -1);
    std::string program = serverProgram();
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
            || (count = ::read(out, buffer, sizeof buffer)) <= 0) {
            ::close(out);
            stop();
            return localPlayError("the local game server " + program + " did not start (see " + log + ")");
        }
        line.append(buffer, size_t(count));
    }
    ::close(out);
    line.resize(line.find('\n'));
    if (line.rfind(kReadinessPrefix, 0) != 0) {
        stop();
        return localPlayError("the local game server answered \"" + line + "\" instead of its address");
    }
    m_baseURL = line.substr(std::strlen(kReadinessPrefix));
    ::setenv("QUILLVALE_SERVER_URL", m_baseURL.c_str(), 1);
    return {};
}

void LocalPlay::stop()
{
    if (m_readiness >= 0)
        ::close(std::exchange(m_readiness, -1));
    if (m_server <= 0)
        return;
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
    if (!m_baseURL.empty())
        ::unsetenv("QUILLVALE_SERVER_URL");
    m_baseURL.clear();
}
