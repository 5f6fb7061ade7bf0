// The server's settings: the signing key, its own log, its clock and its socket.

#include "GameServerFixture.h"

#include "platform/foundation/SharedClockFile.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. runWithDescriptor() passes it on, so the spawned
// server gets the test's own environment.
extern char** environ;

using namespace gameserver_test;
namespace fs = std::filesystem;

namespace {

// The same twenty bytes in two forms: the tests sign with the raw text, while the server's setting
// is given as forty hex digits. Change both together, or the server and the test sign with
// different keys.
constexpr const char* kOtherKey = "another-20-byte-key!";
constexpr const char* kOtherKeyHex = "616e6f746865722d32302d627974652d6b657921";

// Makes a path only, not the file. The process id keeps test runs at the same time from sharing a
// file, and the system's temporary folder serves when QUILLVALE_HOME is unset.
fs::path privateFile(const std::string& name)
{
    const char* home = std::getenv("QUILLVALE_HOME");
    fs::path folder = home ? fs::path(home) : fs::temp_directory_path();
    return folder / (name + "-" + std::to_string(::getpid()));
}

// A file that cannot be opened reads as an empty string. A check that some text is absent would
// pass on that, so the callers also look for text that must be there.
std::string readFile(const fs::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Opens the session through test control first, since the signed request names it. `key` signs the
// request's exact body, "{}", so a caller chooses with it whether the signature fits the server's
// key.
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
    // The temporary stream closes at the end of the statement, so the key is on disk before a
    // server reads it. The newline checks that a key file may end in one.
    std::ofstream(keyFile) << kOtherKeyHex << "\n";
    GameServerProcess::Options fromEnvironment;
    fromEnvironment.environment = { std::string("QUILLVALE_SIGNING_KEY=") + kOtherKeyHex };
    GameServerProcess::Options fromFile;
    fromFile.extraArguments = { "--signing-key-file", keyFile.string() };

    // The elements of an initializer list are const, so std::ref is what lets the loop bind a
    // plain reference to the two options, and without copying them.
    for (GameServerProcess::Options& options : { std::ref(fromEnvironment), std::ref(fromFile) }) {
        GameServerProcess server(options);
        ASSERT_TRUE(server.start()) << server.error();
        httplib::Result accepted = checkTime(server, kOtherKey);
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->status, 200);
        // The reply is signed with the replaced key too, over the request's session and message id
        // and the reply's own body.
        EXPECT_EQ(accepted->get_header_value("X-Lorvex-Signature"),
            signatureFor(kOtherKey, kSessionKey, kMessageId, accepted->body));
        // The development key must stop working: the setting replaces it and does not add a second
        // accepted key.
        httplib::Result refused = checkTime(server, kDevelopmentKey);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
    }
    fs::remove(keyFile);
}

TEST(GameServer_Settings, BadSettingsStopTheServerWithoutQuotingThem)
{
    fs::path log = privateFile("bad-settings-log");
    // Has letters that are no hex digits, so it cannot be read as a key, and is unusual enough
    // that finding it in the log could only mean the setting was quoted.
    const std::string secretLooking = "s3cr3t-not-a-hex-key-at-all-00000000000";
    GameServerProcess::Options badKey;
    badKey.environment = { "QUILLVALE_SIGNING_KEY=" + secretLooking };
    badKey.logFile = log.string();
    GameServerProcess server(badKey);
    EXPECT_FALSE(server.start());
    std::string text = readFile(log);
    // The log must name the setting, so that whoever runs the server knows what to correct, but
    // not repeat its value, which may be a mistyped real key.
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
    // The server is stopped before its log is read, so that the text searched below is the whole
    // log.
    EXPECT_TRUE(server.stop());

    std::string text = readFile(log);
    // These two finds show that the request and its headers were logged at all. Without them the
    // absence checks below would pass on an empty log.
    EXPECT_NE(text.find("/util/checkTime.signed"), std::string::npos) << text;
    EXPECT_NE(text.find("X-Lorvex-Session: <redacted>"), std::string::npos) << text;
    EXPECT_EQ(text.find(kSessionKey), std::string::npos) << text;
    EXPECT_EQ(text.find(signatureFor(kDevelopmentKey, kSessionKey, kMessageId, "{}")), std::string::npos) << text;
    // A reply without the header would give an empty string here. find() locates that at position
    // 0, so the check would fail rather than pass unnoticed.
    EXPECT_EQ(text.find(result->get_header_value("X-Lorvex-Signature")), std::string::npos) << text;
    fs::remove(log);
}

TEST(GameServer_Settings, AClockFileIsTheServersTimeWhileItServes)
{
    // The game in virtual time keeps the file; the server stamps and answers its time.
    fs::path clockPath = privateFile("shared-clock");
    // Created before the server starts, because a server whose clock file is missing does not
    // start, as the end of this test shows.
    platform::Expected<std::unique_ptr<platform::SharedClockFile>> clock
        = platform::SharedClockFile::create(clockPath.string(), 1700000000.75);
    ASSERT_TRUE(clock) << clock.error().description();
    GameServerProcess::Options options;
    options.extraArguments = { "--clock-file", clockPath.string() };
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    // Gives -1 when there is no reply or its status is not 200, which cannot be mistaken for one
    // of the times written here.
    auto answered = [&server] {
        httplib::Client connection("127.0.0.1", server.port());
        httplib::Result reply = connection.Get("/__control/clock");
        return reply && reply->status == 200 ? parse(reply->body)["serverTime"].longLongValue() : -1;
    };
    // The fraction is dropped, not rounded: 1700000000.75 is answered as 1700000000, where
    // rounding would give 1700000001.
    EXPECT_EQ(answered(), 1700000000);
    (*clock)->write(1700003600.5);
    // An hour's jump within a moment of real time, seen without a restart: the server reads the
    // file while it serves and does not count on from its first value.
    EXPECT_EQ(answered(), 1700003600);

    // A clock file that is not there stops the server rather than let it keep another time.
    GameServerProcess::Options missing;
    missing.extraArguments = { "--clock-file", (clockPath.string() + "-none") };
    GameServerProcess without(missing);
    EXPECT_FALSE(without.start());
    fs::remove(clockPath);
}

namespace {

// A TCP socket of `address` (network order) on a free port, listening unless told not to.
int loopbackSocket(uint32_t address, bool listening, int* port = nullptr)
{
    int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which asks the kernel for a free one; getsockname() below then writes
    // the chosen port back into `bound`.
    sockaddr_in bound {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = address;
    socklen_t length = sizeof bound;
    // The order matters: an address is bound before the socket listens, and the port is asked for
    // last. The first failure ends the chain and leaves its errno for the caller's message.
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0
        || (listening && ::listen(descriptor, 16) != 0)
        || ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return -1;
    if (port)
        *port = ntohs(bound.sin_port);
    return descriptor;
}

// The server run with `descriptor` as its descriptor 100 and --listen-fd 100, its standard
// output into the pipe `out` and its standard error into the file `errors`.
pid_t runWithDescriptor(int descriptor, int out, const fs::path& errors)
{
    const std::string program = GameServerProcess::defaultBinary();
    std::vector<std::string> arguments { program, "--listen-fd", "100", "--exit-with-parent" };
    std::vector<char*> argv;
    // argv holds pointers into these strings, so `arguments` must neither change nor go away until
    // the spawn is done. The list must end with a null pointer.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child, in the order added. The copy made by dup2 has no close-on-exec
    // flag, so descriptor 100 stays open in the server, and the test's own descriptors are
    // untouched.
    posix_spawn_file_actions_adddup2(&actions, descriptor, 100);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    // Truncated at each run, so the file holds the errors of the latest server only.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t server = -1;
    // posix_spawn() returns its error number instead of -1, so failure is turned into -1 here for
    // the callers' check.
    if (::posix_spawn(&server, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        server = -1;
    posix_spawn_file_actions_destroy(&actions);
    return server;
}

} // namespace

// The game makes the server's socket and hands it over: a request sent before the server
// even runs waits in the backlog and is answered once it serves, and the address it prints
// is the socket's. A descriptor that is not a socket listening on 127.0.0.1 stops it.
TEST(GameServer_Settings, AHandedOverSocketServesWhatWasSentBeforeTheServerRanAndNothingElseIsTaken)
{
    int port = 0;
    int listener = loopbackSocket(htonl(INADDR_LOOPBACK), true, &port);
    ASSERT_GE(listener, 0) << std::strerror(errno);
    int early = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    // Succeeds though nothing accepts yet: the kernel completes connections to a listening socket
    // by itself and queues them.
    ASSERT_EQ(::connect(early, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    // "Connection: close" makes the server end the connection after its reply, which is what ends
    // the recv() loop below.
    const std::string request = "GET /res/manifest.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(early, request.data(), request.size(), 0), ssize_t(request.size()));

    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    fs::path errors = privateFile("listen-fd-errors");
    // The test then closes its own copies of the pipe's write end and of the listener. If it kept
    // them, a server that died early would leave the reads below waiting for ever.
    pid_t server = runWithDescriptor(listener, pipeEnds[1], errors);
    ::close(pipeEnds[1]);
    ::close(listener);
    ASSERT_GT(server, 0);
    std::string reply;
    char buffer[4096];
    for (ssize_t count; (count = ::recv(early, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, size_t(count));
    ::close(early);
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply.substr(0, 200);
    EXPECT_NE(reply.find("\"CityList.json.gz\""), std::string::npos) << "the manifest";
    std::string printed;
    // The lines are counted before each read, because the server goes on running with the pipe
    // open and a read after the second line would block.
    for (ssize_t count;
         std::count(printed.begin(), printed.end(), '\n') < 2 && (count = ::read(pipeEnds[0], buffer, 64)) > 0;)
        printed.append(buffer, size_t(count));
    EXPECT_EQ(printed, "listening http://127.0.0.1:" + std::to_string(port) + "/\nready\n");
    ::kill(server, SIGTERM);
    int status = -1;
    ::waitpid(server, &status, 0);
    ::close(pipeEnds[0]);

    struct Case {
        const char* name;
        int descriptor;
    };
    // One descriptor for each thing the server checks: that it is a socket, that it listens, and
    // that its address is 127.0.0.1. The first reuses the error file the run above created.
    const Case cases[] = {
        { "a file", ::open(errors.c_str(), O_RDONLY) },
        { "a socket not listening", loopbackSocket(htonl(INADDR_LOOPBACK), false) },
        { "a socket on every address", loopbackSocket(htonl(INADDR_ANY), true) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.descriptor, 0) << std::strerror(errno);
        int out = ::open("/dev/null", O_WRONLY);
        pid_t refused = runWithDescriptor(c.descriptor, out, errors);
        ::close(out);
        ::close(c.descriptor);
        ASSERT_GT(refused, 0);
        ::waitpid(refused, &status, 0);
        // An exit status has meaning only after a normal exit, so that is tested first. Status 1
        // tells a refusal from a crash by signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_NE(readFile(errors).find("descriptor 100 is not a socket listening on 127.0.0.1"), std::string::npos)
            << readFile(errors);
    }
    fs::remove(errors);
}
