#pragma once

// The HTTP layer of the game server: cpp-httplib's request parsing and routing,
// with our own connection loop so that the server controls what the library
// would otherwise decide alone: a thread per connection (stalled replies must
// not starve others), the socket options, the keep-alive announcement, request
// encodings, dropping a connection on purpose and waking everything at shutdown.

#include "gameserver/ConnectionRegistry.h"

#include <httplib.h>

#include <functional>

namespace gameserver {

class HttpConnection;

class GameHttpServer : public httplib::Server {
public:
    static constexpr size_t kKeepAliveMaxCount = 100;
    static constexpr time_t kKeepAliveTimeoutSeconds = 15;

    GameHttpServer();
    ~GameHttpServer() override;

    ConnectionRegistry& connections() { return m_connections; }

    // Wakes every waiting connection, then stops listening and joins the
    // connection threads.
    void shutdown();

private:
    bool process_and_close_socket(socket_t socket) override;
    void setUpRequest(httplib::Request& request, HttpConnection& connection);

    ConnectionRegistry m_connections;
};

} // namespace gameserver
