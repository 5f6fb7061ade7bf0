/*
 * Runs a game server as a child process and learns its address from its standard output. start()
 * builds the arguments and environment, spawns the program with a pipe on its output, then reads
 * the address line and the ready line. A positive m_pid means a child that still has to be reaped;
 * stop() and endedStatus() both reap it, close the pipe and set m_pid and m_stdout back to -1.
 * probeServerURL() wraps this for probes and spawns nothing when a setting already names a server.
 */
#include "GameServerProcess.h"

#include "SamplePack.h"

#include "platform/foundation/Settings.h"
#include "platform/services/LocalPlayer.h"
#include "platform/services/PaymentQueue.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kReadinessTimeoutMilliseconds = 30000;
constexpr std::string_view kAddressPrefix = "listening ";
constexpr std::string_view kReadyLine = "ready";
// How long a server that closed its output may take to exit.
constexpr int kExitWaitMilliseconds = 5000;

} // namespace

GameServerProcess::GameServerProcess()
    : GameServerProcess(Options {})
{
}

GameServerProcess::GameServerProcess(Options options)
    : m_options(std::move(options))
{
}

GameServerProcess::~GameServerProcess()
{
    // The server goes first, as it may still be using the folder removed below. The error code
    // overload keeps a failed removal from throwing out of the destructor.
    stop();
    if (m_ownsContentFolder) {
        std::error_code ignored;
        std::filesystem::remove_all(m_options.contentFolder, ignored);
    }
}

std::string GameServerProcess::defaultBinary()
{
    if (const char* path = std::getenv("QV_GAMESERVER_BIN"); path && *path)
        return path;
#ifdef QV_GAMESERVER_BIN
    return QV_GAMESERVER_BIN;
#else
    return "quillvale-server";
#endif
}

bool GameServerProcess::start()
{
    if (m_pid > 0)
        return true;
    if (m_options.binary.empty())
        m_options.binary = defaultBinary();
    // The new folder's path is kept in m_options, so a start() after a stop() finds it set and
    // uses it again. Only a folder made here is marked as owned; the destructor leaves a caller's
    // folder alone.
    if (m_options.contentFolder.empty() && !m_options.sampleContent) {
        // A run ended by a signal cannot remove its folder; the next one does.
        samplepack::removeFoldersLeftByEndedRuns(kContentFolderPrefix);
        std::random_device random;
        auto folder = std::filesystem::temp_directory_path()
            / (kContentFolderPrefix + std::to_string(::getpid()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        m_options.contentFolder = folder.string();
        m_ownsContentFolder = true;
    }

    // Port 0 lets the system pick a free port, so servers running side by side do not collide. The
    // port picked is read back from the address line.
    std::vector<std::string> arguments { m_options.binary, "--port", "0" };
    if (!m_options.sampleContent)
        arguments.insert(arguments.end(), { "--content", m_options.contentFolder });
    if (m_options.testControl)
        arguments.push_back("--test-control");
    if (m_options.deviceReceiptKey) {
        platform::Expected<std::string> receiptKey = platform::PaymentQueue::receiptPublicKeyPath();
        if (!receiptKey) {
            m_error = "no receipt key: " + receiptKey.error().localizedDescription();
            return false;
        }
        arguments.insert(arguments.end(), { "--receipt-key", *receiptKey });
    }
    if (m_options.deviceIdentityKey) {
        platform::Expected<std::string> identityKey = platform::LocalPlayer::identityPublicKeyPath();
        if (!identityKey) {
            m_error = "no identity key: " + identityKey.error().localizedDescription();
            return false;
        }
        arguments.insert(arguments.end(), { "--identity-key", *identityKey });
    }
    // A test that crashes must not leave its server running (and holding the test's output open).
    arguments.push_back("--exit-with-parent");
    arguments.insert(arguments.end(), m_options.extraArguments.begin(), m_options.extraArguments.end());
    // argv points into the strings of `arguments`, so nothing may be added to or changed in that
    // vector from here until the spawn returns. The same holds for envp and `environment`. Both
    // arrays must end with a null pointer.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.insert(environment.end(), m_options.environment.begin(), m_options.environment.end());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the spawned program. The copy that dup2 makes on
    // its standard output does not carry the flag, so that one stays open.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    if (!m_options.logFile.empty())
        posix_spawn_file_actions_addopen(
            &actions, STDERR_FILENO, m_options.logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int rc = ::posix_spawn(&m_pid, m_options.binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The parent has closed its own write end by now. If it kept it, read() would not report end
    // of file when the server exits, and an early exit would look like a timeout.
    m_stdout = pipeEnds[0];
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno. m_pid goes back to -1 so that running() is false and stop() sends no signal.
    if (rc != 0) {
        m_pid = -1;
        m_error = "cannot run " + m_options.binary + ": " + std::strerror(rc);
        return false;
    }

    // The address comes as soon as the server listens, then "ready" once its store and its
    // content are open; a server that cannot open them exits in between, which fails the start.
    std::string output;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadinessTimeoutMilliseconds);
    // One read may bring part of a line or both lines at once, so the text is gathered until it
    // holds two line ends. Each poll waits only for what is left of the single deadline, so output
    // arriving in small pieces cannot stretch the 30 seconds.
    while (std::count(output.begin(), output.end(), '\n') < 2) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd entry { m_stdout, POLLIN, 0 };
        if (left.count() <= 0 || ::poll(&entry, 1, int(left.count())) <= 0) {
            m_error = "no readiness line from " + m_options.binary;
            stop(0);
            return false;
        }
        char buffer[256];
        ssize_t count = ::read(m_stdout, buffer, sizeof buffer);
        if (count <= 0) {
            // endedStatus() also reaps the child and closes the pipe, so this path needs no stop()
            // of its own.
            m_error = m_options.binary + " exited before it was ready" + endedStatus();
            if (!m_options.logFile.empty())
                m_error += " (its log: " + m_options.logFile + ")";
            return false;
        }
        output.append(buffer, size_t(count));
    }
    size_t firstEnd = output.find('\n');
    std::string address = output.substr(0, firstEnd);
    std::string ready = output.substr(firstEnd + 1, output.find('\n', firstEnd + 1) - firstEnd - 1);
    if (!address.starts_with(kAddressPrefix) || ready != kReadyLine) {
        m_error = "unexpected first lines: " + address + " / " + ready;
        stop(0);
        return false;
    }
    m_baseURL = address.substr(kAddressPrefix.size());
    size_t colon = m_baseURL.rfind(':');
    // atoi stops at the closing slash: "4567/" gives 4567. Text without a number gives 0, which
    // makes start() return false.
    m_port = std::atoi(m_baseURL.c_str() + colon + 1);
    return m_port > 0;
}

std::string GameServerProcess::endedStatus()
{
    // Its output closed as it ended: the exit follows at once.
    int status = 0;
    pid_t done = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kExitWaitMilliseconds);
    while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Zero here means the child was still running when the wait ran out, so stop(0) ends it and
    // clears the state.
    if (done != m_pid) {
        stop(0);
        return " (it closed its output and did not exit)";
    }
    m_pid = -1;
    ::close(m_stdout);
    m_stdout = -1;
    if (WIFEXITED(status))
        return ", with exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return ", ended by signal " + std::to_string(WTERMSIG(status));
    return {};
}

bool GameServerProcess::stop(double graceSeconds)
{
    if (m_pid <= 0)
        return false;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    bool endedByItself = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
    // The child is checked before the deadline, so even stop(0) looks once for an exit before it
    // kills. The waitpid after SIGKILL blocks, which leaves no zombie behind. A killed server
    // leaves endedByItself false.
    for (;;) {
        pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            endedByItself = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
    if (m_stdout >= 0)
        ::close(m_stdout);
    m_stdout = -1;
    return endedByItself;
}

std::string probeServerURL(
    std::unique_ptr<GameServerProcess>& own, const std::string& contentFolder, bool deviceReceiptKey)
{
    std::string given = platform::Settings::string("QUILLVALE_SERVER_URL");
    if (!given.empty())
        return given;
    GameServerProcess::Options options;
    options.contentFolder = contentFolder;
    options.logFile = "/dev/null";
    options.deviceReceiptKey = deviceReceiptKey;
    // The process is handed to the caller before it starts, so the server lives as long as `own`
    // does. After a failed start `own` is still set, and its error() tells why.
    own = std::make_unique<GameServerProcess>(std::move(options));
    return own->start() ? own->baseURL() : std::string();
}
