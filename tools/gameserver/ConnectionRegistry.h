#pragma once

// The open client connections of the server, so that shutting down can wake
// every connection thread at once: sockets waiting for a request, and replies
// that a test rule holds back on purpose (stalls, delays, trickles).

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

namespace gameserver {

class ConnectionRegistry {
public:
    // Registers an accepted socket; false (and the socket is shut down) when
    // the server is already stopping.
    bool add(int socket);
    // Before the socket is closed, so that its number is never shut down again.
    void remove(int socket);

    // Wakes every waiter and shuts every open socket down; later sockets are
    // refused. Idempotent.
    void stopAll();
    bool stopping() const;

    // Waits the given seconds, or less when the server stops; false when it stopped.
    bool pause(double seconds);

    uint64_t acceptedCount() const;
    void resetAcceptedCount();

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::set<int> m_sockets;
    bool m_stopping = false;
    uint64_t m_accepted = 0;
};

} // namespace gameserver
