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
// <data root>/Library/LocalServer/server.db, its log beside it, ending with the game), reads
// the address it prints and sets QUILLVALE_SERVER_URL to it for this process, so every
// server connection of the game goes there. stop() (or the destructor) ends it.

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
    // when the local server could not be started.
    platform::Expected<bool> start();
    void stop();

    const std::string& baseURL() const { return m_baseURL; }
    // The local server program: beside the game, else in the build tree's tools folder.
    static std::string serverProgram();
    static std::string localServerFolder();

private:
    int m_lockDescriptor = -1;
    pid_t m_server = -1;
    std::string m_baseURL;
};
