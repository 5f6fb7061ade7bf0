#pragma once

// The HTTP layer of the game server: cpp-httplib's request parsing and routing,
// with our own connection loop so that the server controls what the library
// would otherwise decide alone: a capped pool of connection threads, a deadline
// for a request's headers (shorter while others wait for a thread), a share of
// the threads per peer address, body limits per path checked before a body is read,
// pipelined requests, the socket options, the keep-alive announcement, request
// encodings, dropping a connection on purpose and waking everything at shutdown.

#include "gameserver/ConnectionRegistry.h"

#include <httplib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace gameserver {

class HttpConnection;

class GameHttpServer : public httplib::Server {
public:
    static constexpr size_t kKeepAliveMaxCount = 100;
    static constexpr time_t kKeepAliveTimeoutSeconds = 15;
    // Connections served at once; more wait in a queue, then in the listen backlog.
    static constexpr size_t kMaxConnectionThreads = 64;
    static constexpr size_t kMaxQueuedConnections = 256;
    static constexpr int kListenBacklog = 512;
    // From the first byte of a request to the end of its header block, by default.
    static constexpr int kHeaderDeadlineMilliseconds = 10000;
    // While connections wait for a thread, a request still sending its headers after
    // this long is cut off, by default, so that slow clients cannot hold the threads in turn.
    static constexpr int kHeaderGraceUnderPressureMilliseconds = 1000;
    // One peer address is served on at most this many threads at once, so that
    // others always find some; its further connections wait (without a thread) up to
    // the second number, and connections beyond that are closed at once.
    static constexpr size_t kMaxThreadsPerPeer = 48;
    static constexpr size_t kMaxWaitingPerPeer = 256;
    // Chunked bodies, whose size is not known up front, stop here at the latest.
    static constexpr size_t kMaxBodyBytes = size_t(16) * 1024 * 1024;
    // After answering a body it refused unread, the server reads and drops what
    // still comes of it for up to this long, until the client closes its side.
    static constexpr int kRefusedBodyLingerMilliseconds = 10000;

    // The largest body accepted on a path ("/util/report"); a request announcing
    // a larger one is answered without reading it and its connection closed (the
    // bytes still on their way are taken and dropped, so that the client reads the
    // answer instead of a reset).
    using BodyLimit = std::function<size_t(const std::string& path)>;
    explicit GameHttpServer(BodyLimit bodyLimit);
    ~GameHttpServer() override;

    ConnectionRegistry& connections() { return m_connections; }

    // Set before the server listens.
    void setHeaderDeadlineMilliseconds(int milliseconds) { m_headerDeadlineMilliseconds = milliseconds; }
    int headerDeadlineMilliseconds() const { return m_headerDeadlineMilliseconds; }
    void setHeaderGraceMilliseconds(int milliseconds) { m_headerGraceMilliseconds = milliseconds; }
    int headerGraceMilliseconds() const { return m_headerGraceMilliseconds; }

    // Binds 127.0.0.1 (port 0: any free one) with the full listen backlog; the
    // port, or 0 when it cannot listen.
    int bindLoopback(int port);
    // Takes a TCP socket that another process bound to 127.0.0.1 and listens on (the
    // game's local play hands its server one, so that it knows the address before the
    // server runs) and raises its backlog; the port, or 0 when the descriptor is no such
    // socket.
    int adoptListeningSocket(int descriptor);

    // Wakes every waiting connection, then stops listening and joins the
    // connection threads.
    void shutdown();

private:
    class WorkerPool;
    class WorkerPoolHandle;
    class PeerSlots;

    bool process_and_close_socket(socket_t socket) override;
    // Serves the connection's requests and closes it.
    void serveConnection(int socket, const std::string& peer);
    void setUpRequest(httplib::Request& request, HttpConnection& connection);
    // Waits for the next request on an idle connection; false when it should close.
    bool awaitRequest(int socket, const std::string& peer, int milliseconds, bool firstRequest);
    // Closes the sending side after the reply to a refused body and drops what the
    // client still sends until it closes, the linger time is up or others wait.
    void lingerAfterRefusedBody(int socket, const std::string& peer);
    // Whether other connections wait for a thread: all threads taken with more
    // queued, or the peer's own connections waiting for its share.
    bool othersWait(const std::string& peer);

    BodyLimit m_bodyLimit;
    ConnectionRegistry m_connections;
    int m_headerDeadlineMilliseconds = kHeaderDeadlineMilliseconds;
    int m_headerGraceMilliseconds = kHeaderGraceUnderPressureMilliseconds;
    // Shared with the task queue the library makes (and deletes when listening ends),
    // so that stopping the server never reaches a pool the listener already freed.
    std::mutex m_poolLock;
    std::shared_ptr<WorkerPool> m_pool;
    std::shared_ptr<WorkerPool> pool();
    std::unique_ptr<PeerSlots> m_peers;
};

} // namespace gameserver
