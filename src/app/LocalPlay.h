#pragma once

// Local play: one game per data root, and a game server of its own when no server is set.
//
// acquireDataRoot() takes an exclusive lock on <data root>/Library/LocalServer/game.lock for
// the life of the process, so a second quillvale on the same data root is refused instead
// of sharing the saved game and the server's store.
//
// start(): with QUILLVALE_SERVER_URL unset (or empty) in the environment and the settings
// file, runs the local game server built
// beside the game (`quillvale-server --port 0`, its store at
// <data root>/Library/LocalServer/server.db, its log beside it, ending with the game) and
// returns at once, so the game can make its GL context while the server starts.
// waitUntilReady() then reads the address the server prints and sets QUILLVALE_SERVER_URL
// to it for this process, so every server connection of the game goes there; call it
// before anything connects. stop() (or the destructor) ends the server.

#include "platform/foundation/Error.h"

#include <string>
#include <sys/types.h>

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
    platform::Expected<bool> start(const std::string& clockFile = {});
    // Once start() ran a server: waits for its address (an error when it did not start).
    platform::Expected<void> waitUntilReady();
    bool isStarting() const { return m_readiness >= 0; }
    void stop();

    const std::string& baseURL() const { return m_baseURL; }
    // The local server program: beside the game, else in the build tree's tools folder.
    static std::string serverProgram();
    static std::string localServerFolder();

private:
    int m_lockDescriptor = -1;
    pid_t m_server = -1;
    int m_readiness = -1; // the read end of the server's standard output, until its address came
    std::string m_baseURL;
};
