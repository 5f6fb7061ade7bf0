#pragma once

// Runs the real local game server (quillvale-server) for a test, a probe or a benchmark:
// starts it on a free loopback port with test control, ending with its parent, waits until it
// says it is ready, and stops it at the end. The program is the one given, else
// $QV_GAMESERVER_BIN, else the build's own (QV_GAMESERVER_BIN compile definition).

#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

class GameServerProcess {
public:
    struct Options {
        std::string binary; // empty: $QV_GAMESERVER_BIN, then the built one
        std::string contentFolder; // empty: a fresh empty folder, removed at the end (see kContentFolderPrefix)
        bool sampleContent = false; // no --content: the sample pack beside the server
        std::vector<std::string> extraArguments;
        std::vector<std::string> environment; // "NAME=value" added to the inherited one
        std::string logFile; // the server's standard error; empty: inherited
        bool testControl = true;
        // --receipt-key with the public half of this device's store key, so that the server
        // verifies what the store stand-in buys (as the game's local server does).
        bool deviceReceiptKey = false;
        // The device's identity service key (its public half), so that the device's player
        // can link its identity-service login.
        bool deviceIdentityKey = false;
    };

    GameServerProcess();
    explicit GameServerProcess(Options options);
    ~GameServerProcess();
    GameServerProcess(const GameServerProcess&) = delete;
    GameServerProcess& operator=(const GameServerProcess&) = delete;

    // Starts the server and waits for its address ("listening http://127.0.0.1:<port>/"),
    // then for "ready": its store and content are open. False (see error()) when it could
    // not start or exited first (a store it cannot open, for one).
    bool start();
    // SIGTERM, then waits; SIGKILL after the grace period. True when the server
    // ended by itself within it, with exit status 0.
    bool stop(double graceSeconds = 10);

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    int port() const { return m_port; }
    const std::string& baseURL() const { return m_baseURL; } // "http://127.0.0.1:<port>/"
    const std::string& contentFolder() const { return m_options.contentFolder; }
    const std::string& error() const { return m_error; }

    // The program used when none is given.
    static std::string defaultBinary();

    // The folders made for an empty content folder, in the temporary folder:
    // "<prefix><pid>-<number>". Starting a server first removes those whose process has ended
    // (a run killed before it could remove its own).
    static constexpr const char* kContentFolderPrefix = "quillvale-server-content-";

private:
    // After the server closed its output: waits for its exit, reaps it, and says how it
    // ended (", with exit status 1").
    std::string endedStatus();

    Options m_options;
    bool m_ownsContentFolder = false;
    pid_t m_pid = -1;
    int m_stdout = -1;
    int m_port = 0;
    std::string m_baseURL;
    std::string m_error;
};

// The game server a probe plays against: the one the QUILLVALE_SERVER_URL setting names (then
// nothing is started and `own` stays empty), else `own`, started on `contentFolder` with test
// control and its log discarded (and the device's receipt key with `deviceReceiptKey`). The
// base URL, or empty when `own` did not start.
std::string probeServerURL(
    std::unique_ptr<GameServerProcess>& own, const std::string& contentFolder, bool deviceReceiptKey = false);
