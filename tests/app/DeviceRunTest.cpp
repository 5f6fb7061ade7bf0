/*
 * Runs the game and the demo probe as child processes, and LocalPlay inside the test process, and
 * judges them by exit status, printed text and the files they leave behind. The runs go through
 * one shell helper that gives the child a data root in a temporary folder and either sets or
 * removes QUILLVALE_SERVER_URL, which decides whether the game starts a local server. One test
 * spawns the game directly because it needs the game's own process id. The tests that call
 * LocalPlay change this process's environment, so they put QUILLVALE_HOME back and reset Paths
 * when they finish.
 */
#include "GameServerProcess.h"
#include "app/LocalPlay.h"
#include "support/ShellCommand.h"
#include "support/TemporaryFolder.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A program run in a data root of its own; QUILLVALE_SERVER_URL as given ("" leaves it unset).
std::string programIn(const char* program, const fs::path& home, const std::string& arguments, int* status,
    const std::string& server, const char* streams)
{
    // The assignment stands before the command, so the shell gives it to that one child and this
    // process's environment is unchanged. With an empty server the command begins with env -u,
    // which passes QUILLVALE_HOME on and drops any QUILLVALE_SERVER_URL inherited from the test's
    // caller.
    std::string environment = "QUILLVALE_HOME=" + testsupport::shellQuoted(home.string()) + " ";
    environment += server.empty() ? "env -u QUILLVALE_SERVER_URL " : "QUILLVALE_SERVER_URL=" + server + " ";
    // Only the home and the program are quoted. Arguments and streams reach the shell as written,
    // so that it splits the options and carries out the redirections; a caller must quote any path
    // it puts into them. The status is a wait status, hence WEXITSTATUS wherever a code other than
    // 0 is expected.
    return testsupport::runShellCommand(
        environment + testsupport::shellQuoted(program) + " " + arguments + " " + streams, status);
}

// The game.
std::string quillvaleIn(const fs::path& home, const std::string& arguments, int* status, const std::string& server = "",
    const char* streams = "2>&1")
{
    return programIn(QV_APP_BIN, home, arguments, status, server, streams);
}

// The demo scene's probe, driven by the same device and run script.
std::string demoIn(const fs::path& home, const std::string& arguments, int* status, const std::string& server = "",
    const char* streams = "2>&1")
{
    return programIn(QV_DEMO_BIN, home, arguments, status, server, streams);
}

// Tells whether something accepts TCP connections on the loopback port, by connecting once and
// closing again; nothing is sent.
bool portAnswers(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Each line is a time in seconds, a call and its arguments. The down and up at the same point make
// one tap, which the record reports at the time of the up, 1.3.
const char* kLifeScript = R"(# lifecycle, location and push
0.2  activate
0.5  location 51.5072 -0.1276 25
1.0  push {"aps":{"alert":"Your pets miss you"}}
1.2  down 1 75 50
1.3  up 1 75 50
1.5  png life
2.0  background
2.5  location-denied
3.0  foreground
3.5  end
)";

TEST(App_DeviceRun, AScriptedRunPrintsItsRecordInOrderAndRepeatsIt)
{
    testsupport::TemporaryFolder home("device-run");
    fs::path script = home / "life.run";
    std::ofstream(script) << kLifeScript;
    int status = -1;
    std::string arguments = "--headless --script " + testsupport::shellQuoted(script.string()) + " --output "
        + testsupport::shellQuoted(home.string()) + " --trace --seed 9";
    // Standard error is dropped here because the captured text is later compared, as a whole, with
    // the record file; one log line mixed in would break the equality.
    std::string first = demoIn(home.path(), arguments, &status, "http://127.0.0.1:9/", "2>/dev/null");
    ASSERT_EQ(status, 0) << first;
    size_t at = 0;
    // Entries with a time must match it exactly; for the push, the denied location and the return
    // to the foreground only the call and its place in the order are checked.
    for (const char* line : { "{\"t\":0.0,\"service\":\"game\",\"call\":\"launch\",\"seed\":9,\"device\":\"phone\"}",
             "{\"t\":0.2,\"service\":\"device\",\"call\":\"activate\"}",
             "{\"t\":0.5,\"service\":\"device\",\"call\":\"location\",\"latitude\":51.5072,\"longitude\":-0.1276,"
             "\"accuracy\":25.0}",
             "\"call\":\"push\",\"payload\":{\"aps\":{\"alert\":\"Your pets miss you\"}}",
             // the tap at (75, 50) lands on the first button of the demo scene
             "{\"t\":1.3,\"service\":\"game\",\"call\":\"button\",\"name\":\"build\"}",
             "{\"t\":1.5,\"service\":\"game\",\"call\":\"png\",\"file\":\"life.png\"}",
             "{\"t\":2.0,\"service\":\"device\",\"call\":\"background\"}", "\"call\":\"location-denied\"",
             "\"call\":\"foreground\"", "{\"t\":3.5,\"service\":\"device\",\"call\":\"end\"}" }) {
        // Each search starts just after the start of the previous match, so a line that is present
        // but too early in the record is not found and fails the test.
        size_t found = first.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in order in\n" << first;
        at = found + 1;
    }
    EXPECT_TRUE(fs::exists(home / "life.png"));
    // The record is also the file under the data root.
    auto recorded = platform::readTextFile(home / "Library" / "Device" / "record.jsonl");
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, first);

    // The second run uses the same data root, so the files left by the first run must not change
    // what is printed either.
    std::string again = demoIn(home.path(), arguments, &status, "http://127.0.0.1:9/", "2>/dev/null");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(again, first) << "the same script and seed give the same record";
}

TEST(App_DeviceRun, ABadScriptLineStopsTheRunBeforeItStarts)
{
    testsupport::TemporaryFolder home("device-run-bad");
    fs::path script = home / "bad.run";
    // The first line is valid and would write a picture at 0.5 s; the second has latitude 200,
    // beyond the limit of 90. The error must therefore come from reading the whole script before
    // any step is carried out.
    std::ofstream(script) << "0.5 png start\n1 location 200 0\n";
    int status = -1;
    std::string output = demoIn(home.path(), "--headless --script " + testsupport::shellQuoted(script.string()),
        &status, "http://127.0.0.1:9/");
    EXPECT_EQ(WEXITSTATUS(status), 2) << output;
    EXPECT_NE(output.find("bad.run, line 2"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(home / "Library" / "Device" / "record.jsonl")) << "nothing ran";
    // No --output was given, so the picture is looked for in the working directory, which the
    // child shares with this process.
    EXPECT_FALSE(fs::exists("start.png"));

    // This script file was never created; a missing script must end with the same status 2 as a
    // faulty one.
    demoIn(home.path(), "--headless --script " + testsupport::shellQuoted((home / "none.run").string()), &status,
        "http://127.0.0.1:9/");
    EXPECT_EQ(WEXITSTATUS(status), 2);
    // Each string is a command line the probe must refuse with status 2. Only the status is
    // checked, not the message.
    for (const char* wrong :
        { "--script x.run", "--headless --until -1", "--device watch", "--headless --frames 3 --trace" }) {
        demoIn(home.path(), wrong, &status, "http://127.0.0.1:9/");
        EXPECT_EQ(WEXITSTATUS(status), 2) << wrong;
    }
}

TEST(App_LocalPlay, WithoutAServerSettingTheGameRunsItsOwnServerAndStopsItOnExit)
{
    testsupport::TemporaryFolder home("local-play");
    int status = -1;
    // No server is passed, so the variable is removed from the child's environment. Both output
    // streams are captured, so the address line is found whichever one carries it.
    std::string output = quillvaleIn(home.path(), "--headless --until 0.5", &status);
    ASSERT_EQ(status, 0) << output;
    const std::string prefix = "local game server at http://127.0.0.1:";
    size_t at = output.find(prefix);
    ASSERT_NE(at, std::string::npos) << output;
    // stoi stops at the first character that is not a digit, so the rest of the output after the
    // port does no harm: "40123\n..." gives 40123.
    int port = std::stoi(output.substr(at + prefix.size()));
    EXPECT_FALSE(portAnswers(port)) << "the server ends with the game";
    EXPECT_TRUE(fs::exists(home / "Library" / "LocalServer" / "server.db")) << "its store is under the data root";

    output = quillvaleIn(home.path(), "--headless --until 0.5", &status, "http://127.0.0.1:9/");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find(prefix), std::string::npos) << "QUILLVALE_SERVER_URL names another server";
}

// The processes whose command line names the file (a local server by its store).
std::vector<pid_t> processesNaming(const std::string& file)
{
    // Linux lists each process as a folder of /proc named by its number; names with any other
    // character, such as "self" or "meminfo", are skipped.
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // The arguments in cmdline are separated by zero bytes, so each getline yields one whole
        // argument. If the process has ended since the listing, the file cannot be read, the loop
        // does not run and the process is left out.
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string argument;
        while (std::getline(in, argument, '\0')) {
            // The whole argument must equal the path, and the break lists a process once even if
            // it names the file twice.
            if (argument == file) {
                found.push_back(pid_t(std::stoi(name)));
                break;
            }
        }
    }
    return found;
}

// SIGKILL cannot be caught, so the game gets no chance to stop its server; the server has to end
// without its help. The five delays, 0.1 to 0.5 s, hit the start at different stages.
TEST(App_LocalPlay, AGameKilledWhileStartingLeavesNoServerBehind)
{
    for (int tenths = 1; tenths <= 5; ++tenths) {
        SCOPED_TRACE("killed after 0." + std::to_string(tenths) + " s");
        // A new folder for each round gives the store a path of its own, so a server found by that
        // path belongs to this round.
        testsupport::TemporaryFolder home("local-play-kill");
        const std::string database = (home.path() / "Library" / "LocalServer" / "server.db").string();
        std::vector<std::string> environment { "QUILLVALE_HOME=" + home.string() };
        for (char** variable = environ; *variable; ++variable) {
            std::string_view text(*variable);
            // Both variables are left out of the copy: a second QUILLVALE_HOME would compete with
            // the one set above, and an inherited server address would keep the game from starting
            // the server under test.
            if (!text.starts_with("QUILLVALE_HOME=") && !text.starts_with("QUILLVALE_SERVER_URL="))
                environment.emplace_back(text);
        }
        // The game is spawned without a shell, so the process id is the game's and the signal does
        // not stop at a shell in between. Thirty seconds is far beyond the longest delay, so the
        // game does not reach its own end before the kill.
        std::vector<std::string> arguments { QV_APP_BIN, "--headless", "--until", "30" };
        // These arrays point into the strings of the two vectors above, which must not change or
        // go away before the spawn. Both arrays must end with a null pointer.
        std::vector<char*> argv, envp;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t game = -1;
        ASSERT_EQ(::posix_spawn(&game, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        std::this_thread::sleep_for(std::chrono::milliseconds(100 * tenths));
        ::kill(game, SIGKILL);
        ::waitpid(game, nullptr, 0);

        // The game has been reaped by now, but its server may need a moment to end, so the search
        // is repeated every 100 ms up to 100 times, about 10 s, before it counts as a failure.
        std::vector<pid_t> left = processesNaming(database);
        for (int waited = 0; !left.empty() && waited < 100; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            left = processesNaming(database);
        }
        EXPECT_TRUE(left.empty()) << left.size() << " server(s) still running";
        // Servers still there have already been reported; they are killed so that they do not
        // outlive the test.
        for (pid_t server : left)
            ::kill(server, SIGKILL);
    }
}

// The settings file names the server as the environment does; the environment wins.
TEST(App_LocalPlay, TheSettingsFileNamesTheServerAndTheEnvironmentWins)
{
    GameServerProcess::Options options;
    options.sampleContent = true;
    GameServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    // Asks the server how many requests it has had for user/login. A reply that cannot be parsed
    // gives -1.
    auto logins = [&] {
        httplib::Client client("127.0.0.1", server.port());
        httplib::Result result = client.Get("/__control/stats");
        platform::Expected<platform::Value> stats = platform::parseJSON(result ? result->body : "");
        return stats ? (*stats)["requestsPerPath"]["user/login"].longLongValue() : -1;
    };
    const std::string prefix = "local game server at http://127.0.0.1:";
    struct Case {
        const char* name;
        std::string file; // the settings file's server
        std::string environment; // "" leaves it unset
    };
    // In the first case only the file can lead the game to the server. In the second the file
    // names a different address, so a login arrives only if the environment wins.
    const Case cases[] = {
        { "the settings file alone", server.baseURL(), "" },
        { "the environment over the settings file", "http://127.0.0.1:9/", server.baseURL() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TemporaryFolder home("server-setting");
        std::ofstream(home / "settings.conf") << "# where to play\nQUILLVALE_SERVER_URL = " << c.file << "\n";
        // Both cases share one server and its counts add up, so the check compares with the count
        // just before the run and not with a fixed number.
        int64_t before = logins();
        int status = -1;
        std::string output = quillvaleIn(home.path(), "--headless --until 3", &status, c.environment);
        ASSERT_EQ(status, 0) << output;
        EXPECT_EQ(output.find(prefix), std::string::npos) << "no local server of its own:\n" << output;
        EXPECT_GT(logins(), before) << "the game logged in on the named server";
    }
}

TEST(App_LocalPlay, AHealthyStartLogsNoErrorAndEveryLineThroughTheLogger)
{
    testsupport::TemporaryFolder home("quiet-start");
    fs::path report = home / "report.txt";
    // The order of the redirections below matters: standard error is first sent to the captured
    // output, then standard output alone is moved to the file. The other way round, both would end
    // up in the file.
    int status = -1;
    // The log (standard error) here, the load's report (standard output) in its file.
    std::string log = quillvaleIn(home.path(), "--headless --load-only", &status, "",
        ("2>&1 >" + testsupport::shellQuoted(report.string())).c_str());
    ASSERT_EQ(status, 0) << log;
    // A line must be a level D or I, a tag of letters in brackets and some text. "I [Store]
    // opened" passes; "E [Store] opened" fails, and so does an empty line.
    const std::regex loggerLine(R"(^[DI] \[[A-Za-z]+\] \S.*)");
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // A last line without a newline is checked too: end is then npos, the rest of the log is
        // taken, and start moves to the log's size, which ends the loop.
        std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_TRUE(std::regex_match(line, loggerLine)) << "a line outside the logger, or an error: " << line;
        start = end == std::string::npos ? log.size() : end + 1;
    }
    auto printed = platform::readTextFile(report);
    ASSERT_TRUE(printed);
    // The loading bar ends full.
    EXPECT_NE(printed->find("end      loaded                     progress 100.0%"), std::string::npos) << *printed;
}

TEST(App_LocalPlay, OneSeedAndOneScriptGiveOneRecordAndOneSavedGame)
{
    // Loading, a trip to the background (the game saves and uploads) and back (it asks
    // the server its time), on the game's own local server.
    testsupport::TemporaryFolder scripts("same-seed");
    fs::path script = scripts / "trip.run";
    std::ofstream(script) << "1 background\n1.5 foreground\n2.5 end\n";
    struct Run {
        std::string record;
        std::string savedGame;
    };
    // Each call plays in a new data root, so the second run cannot load the game the first one
    // saved. The folder names differ as well, so a data root path appearing in the record or the
    // saved game would make the comparison fail.
    auto play = [&script](const char* name) {
        testsupport::TemporaryFolder home(name);
        int status = -1;
        Run run;
        run.record = quillvaleIn(home.path(),
            "--headless --trace --seed 7 --script " + testsupport::shellQuoted(script.string()), &status, "",
            "2>/dev/null");
        // Checks in this lambda are EXPECT, since a failing ASSERT returns without a value and
        // cannot be used in a function that returns one.
        EXPECT_EQ(status, 0) << run.record;
        auto saved = platform::readTextFile(home / "Documents" / "LocalFiles" / "Quillvale_SaveGame_00.json");
        EXPECT_TRUE(saved) << "the trip to the background saves the game";
        run.savedGame = saved ? *saved : "";
        return run;
    };
    Run first = play("same-seed-1");
    Run second = play("same-seed-2");
    // Shows that the first run got as far as the town; without it, two runs that stopped equally
    // early would count as equal.
    EXPECT_NE(first.record.find("\"call\":\"townScreen\""), std::string::npos) << first.record;
    EXPECT_EQ(second.record, first.record);
    EXPECT_EQ(second.savedGame, first.savedGame);
}

TEST(App_LocalPlay, ASecondGameOnTheSameDataRootIsRefused)
{
    testsupport::TemporaryFolder home("local-play-twice");
    // This process holds the data root, as a running game does.
    std::string previous = getenv("QUILLVALE_HOME");
    ::setenv("QUILLVALE_HOME", home.string().c_str(), 1);
    // Paths is reset after each change of QUILLVALE_HOME, so that it works from the new folder and
    // not from the one before.
    platform::Paths::reset();
    {
        // The inner block sets how long the data root is held: it must end before the last run of
        // the test, which expects the folder to be free.
        LocalPlay running;
        ASSERT_TRUE(running.acquireDataRoot());
        LocalPlay second;
        // The refusal holds within one process too: a second LocalPlay here is turned away just
        // like the separate game started below.
        auto refused = second.acquireDataRoot();
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().localizedDescription().find("another quillvale is running"), std::string::npos);

        int status = -1;
        // A server address is given, so this run needs no local server, and still it must be
        // refused with status 1: the data root is guarded in either case.
        std::string output = quillvaleIn(home.path(), "--headless --until 0.1", &status, "http://127.0.0.1:9/");
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(output.find("another quillvale is running on the data root " + home.string()), std::string::npos)
            << output;
    }
    ::setenv("QUILLVALE_HOME", previous.c_str(), 1);
    platform::Paths::reset();
    int status = -1;
    quillvaleIn(home.path(), "--headless --until 0.1", &status, "http://127.0.0.1:9/");
    EXPECT_EQ(status, 0) << "free again once the first game ended";
}

// The game does not wait for its server: the address is set when the server is started, a
// request made at once (before the server printed its address) waits for it and is
// answered; a server that cannot open its store refuses the request instead of leaving it
// waiting, and says so.
TEST(App_LocalPlay, TheServersAddressIsSetAtOnceAndARequestMadeBeforeItServesIsAnswered)
{
    struct Case {
        const char* name;
        bool storeUsable; // false: the store's file is a folder
    };
    for (const Case c :
        { Case { "a server that starts", true }, Case { "a server that cannot open its store", false } }) {
        SCOPED_TRACE(c.name);
        testsupport::TemporaryFolder home("local-play-early");
        std::string previous = getenv("QUILLVALE_HOME");
        ::setenv("QUILLVALE_HOME", home.string().c_str(), 1);
        ::unsetenv("QUILLVALE_SERVER_URL");
        // The inherited server address has been removed as well, so the one read back below can
        // only come from start().
        platform::Paths::reset();
        {
            LocalPlay play;
            ASSERT_TRUE(play.acquireDataRoot());
            // A folder in the place of the store's file makes opening it fail. It has to exist
            // before start(), which launches the server.
            if (!c.storeUsable)
                fs::create_directories(fs::path(LocalPlay::localServerFolder()) / "server.db");
            // Both the call and its value must be true, even with the unusable store: that failure
            // shows only later, in the request and the server's log.
            platform::Expected<bool> started = play.start({}, GameServerProcess::defaultBinary());
            ASSERT_TRUE(started && *started);
            const char* setting = std::getenv("QUILLVALE_SERVER_URL");
            ASSERT_NE(setting, nullptr);
            EXPECT_EQ(play.baseURL(), setting);
            const std::string prefix = "http://127.0.0.1:";
            ASSERT_TRUE(play.baseURL().starts_with(prefix)) << play.baseURL();
            httplib::Client client("127.0.0.1", std::stoi(play.baseURL().substr(prefix.size())));
            // Limits the wait for an answer to 10 s, so a request that is never answered fails the
            // test instead of hanging it.
            client.set_read_timeout(10);
            httplib::Result reply = client.Get("/res/manifest.json");
            if (c.storeUsable) {
                ASSERT_TRUE(reply) << httplib::to_string(reply.error());
                EXPECT_EQ(reply->status, 200);
                EXPECT_TRUE(play.waitUntilReady());
            } else {
                // A read timeout would satisfy this check as well. The second request settles it
                // by demanding a connection error, which means that the listening socket is gone
                // and not merely silent.
                EXPECT_FALSE(reply) << "answered " << reply->status;
                // Kept open by anyone but the server, the socket would take the connection
                // and leave it waiting for ever.
                httplib::Result later = client.Get("/res/manifest.json");
                EXPECT_FALSE(later);
                if (!later)
                    EXPECT_EQ(later.error(), httplib::Error::Connection) << "nothing listens there any more";
            }
            // stop() must also take back the variable that start() set, or later code in this
            // process would still be pointed at a server that has ended.
            play.stop();
            EXPECT_EQ(std::getenv("QUILLVALE_SERVER_URL"), nullptr);
        }
        // The log is read after the block, when LocalPlay has been stopped and destroyed; the
        // reason for the refusal must be written there.
        if (!c.storeUsable) {
            auto log = platform::readTextFile(fs::path(home.path()) / "Library" / "LocalServer" / "server.log");
            ASSERT_TRUE(log);
            EXPECT_NE(log->find("cannot open the store"), std::string::npos) << *log;
        }
        ::setenv("QUILLVALE_HOME", previous.c_str(), 1);
        platform::Paths::reset();
    }
}

} // namespace
