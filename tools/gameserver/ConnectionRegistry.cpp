#include "gameserver/ConnectionRegistry.h"

#include <chrono>
#include <sys/socket.h>

namespace gameserver {

bool ConnectionRegistry::add(int socket)
{
    std::lock_guard lock(m_lock);
    ++m_accepted;
    if (m_stopping) {
        ::shutdown(socket, SHUT_RDWR);
        return false;
    }
    m_sockets.insert(socket);
    return true;
}

void ConnectionRegistry::remove(int socket)
{
    std::lock_guard lock(m_lock);
    m_sockets.erase(socket);
}

void ConnectionRegistry::stopAll()
{
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        // Shutting down (not closing) wakes a thread blocked on the socket while
        // its owner still holds the descriptor, so the number cannot be reused.
        for (int socket : m_sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    m_wake.notify_all();
}

bool ConnectionRegistry::stopping() const
{
    std::lock_guard lock(m_lock);
    return m_stopping;
}

bool ConnectionRegistry::pause(double seconds)
{
    std::unique_lock lock(m_lock);
    if (seconds > 0) {
        auto limit = std::chrono::duration<double>(seconds);
        m_wake.wait_for(lock, limit, [this] { return m_stopping; });
    }
    return !m_stopping;
}

uint64_t ConnectionRegistry::acceptedCount() const
{
    std::lock_guard lock(m_lock);
    return m_accepted;
}

void ConnectionRegistry::resetAcceptedCount()
{
    std::lock_guard lock(m_lock);
    m_accepted = 0;
}

} // namespace gameserver
