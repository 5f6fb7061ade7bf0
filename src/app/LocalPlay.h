#pragma once

// Local play: one game per data root, and a game server of its own when no server is set.
//
// acquireDataRoot() takes an exclusive lock on <data root>/Library/LocalServer/game.lock for
// the life of the process, so a second quillvale on the same data root is refused instead
// of sharing the saved game and the server's store.
//
// start(): with QUILLVALE_SERVER_URL unset (or empty) in the environment and the settings
// file, runs the local game server built beside the game on a socket of 127.0.0.1 that it
// makes and hands over (`quillvale-server --listen-fd N`, its store at
// <data root>/Library/LocalServer/server.db, its log beside it, ending with the game), sets
// QUILLVALE_SERVER_URL to the socket's address for this process and returns at once: the
// game launches while the server starts, and a connection made before the server serves
// waits for it. A server that does not start, or ends before the game ends it, is logged,
// and the game's connections to it are refused. waitUntilReady() waits for the server's address line (an error when it
// did not start). stop() (or the destructor) ends the server.

#include "platform/foundation/Error.h"

#include <atomic>
#include <future>
#include <string>
#include <sys/types.h>
#include <thread>

class LocalPlay {
public:
    LocalPlay() = default;
    ~LocalPlay();
    LocalPlay(const LocalPlay&) = delete;
    LocalPlay& operator=(const LocalPlay&) = delete;

    // The lock of the data root; an error with a message for the person when another game holds it.
    platform::Expected<void> acquireDataRoot();

    // Whether a server was started (false when the QUILLVALE_SERVER_URL setting names one); an error
    // when the local server could not be run. `clockFile`, when given, is the file whose
    // time the server keeps instead of the system clock's (a game in virtual time).
    // `serverProgramPath`, when given, is the server to run instead of serverProgram().
    platform::Expected<bool> start(const std::string& clockFile = {}, const std::string& serverProgramPath = {});
    // Once start() ran a server: waits until it prints its address (an error, and the
    // server stopped, when it did not start).
    platform::Expected<void> waitUntilReady();
    bool isStarting() const { return m_server > 0; }
    void stop();

    const std::string& baseURL() const { return m_baseURL; }
    // The local server program: beside the game, else in the build tree's tools folder.
    static std::string serverProgram();
    static std::string localServerFolder();

private:
    int m_lockDescriptor = -1;
    pid_t m_server = -1;
    // The server's address line, or why it did not come.
    std::string readAddress(int out) const;

    std::string m_program; // the server's program
    int m_readiness = -1; // the read end of the server's standard output
    std::string m_baseURL;
    std::thread m_watcher; // reads the server's output to its end
    std::shared_future<std::string> m_started; // the address line's outcome: empty, or why it did not come
    std::atomic<bool> m_stopping = false;
};
