#include "app/LocalPlay.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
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
    const char* setting = std::getenv("QUILLVALE_SERVER_URL");
    if (setting && *setting)
        return false;

    std::string program = serverProgram();
    std::string folder = localServerFolder();
    std::string database = platform::Paths::join(folder, "server.db");
    std::string log = platform::Paths::join(folder, "server.log");
    std::vector<std::string> arguments = { program, "--port", "0", "--db", database, "--exit-with-parent" };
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    int rc = ::posix_spawn(&m_server, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (rc != 0) {
        m_server = -1;
        ::close(pipeEnds[0]);
        return localPlayError("the local game server " + program + " cannot be run: " + std::strerror(rc));
    }
    m_readiness = pipeEnds[0];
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
