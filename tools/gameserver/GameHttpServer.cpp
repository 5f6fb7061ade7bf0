#include "gameserver/GameHttpServer.h"

#include "gameserver/HttpConnection.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace gameserver {

namespace {

constexpr int kReadTimeoutMilliseconds = 10000;
constexpr int kWriteTimeoutMilliseconds = 10000;
// A request line and its headers together; the game's own are below 2 KiB.
constexpr size_t kMaxHeaderBlockBytes = 64 * 1024;

bool waitFor(int socket, short events, int milliseconds)
{
    pollfd entry { socket, events, 0 };
    for (;;) {
        int ready = ::poll(&entry, 1, milliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// The socket side of a connection. Reads are buffered (the library reads the
// request line byte by byte); the header block of every reply passes through
// the connection's rewrite before it goes out.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(HttpConnection& connection, int headerDeadlineMilliseconds, int headerGraceMilliseconds,
        std::function<bool()> othersWait)
        : m_connection(connection)
        , m_headerDeadlineMilliseconds(headerDeadlineMilliseconds)
        , m_headerGraceMilliseconds(headerGraceMilliseconds)
        , m_othersWait(std::move(othersWait))
    {
    }

    void beginReply()
    {
        m_inHeaderBlock = true;
        m_headerBlock.clear();
    }

    // A slow client must not hold a connection thread while it sends its headers.
    void startHeaderDeadline()
    {
        m_headerStart = Clock::now();
        m_headerDeadline = *m_headerStart + std::chrono::milliseconds(m_headerDeadlineMilliseconds);
    }
    void endHeaderPhase()
    {
        m_headerDeadline.reset();
        m_headerStart.reset();
        m_headerBytes = 0;
    }
    bool headerDeadlineMissed() const { return m_headerDeadlineMissed; }

    // A pipelined request may already wait in the buffer.
    bool hasBufferedInput() const { return m_readPosition < m_readBuffer.size(); }

    // Puts bytes back in front of what is still to be read.
    void unread(std::string bytes)
    {
        bytes.append(m_readBuffer, m_readPosition);
        m_readBuffer = std::move(bytes);
        m_readPosition = 0;
    }

    // Exactly `size` bytes appended to `out`; false when the peer stops first.
    bool readExactly(size_t size, std::string& out)
    {
        char buffer[16384];
        while (size > 0) {
            ssize_t got = read(buffer, std::min(size, sizeof buffer));
            if (got <= 0)
                return false;
            out.append(buffer, size_t(got));
            size -= size_t(got);
        }
        return true;
    }

    // A line up to CRLF (not included); none when it is longer than `maxLength` or the
    // peer stops first.
    std::optional<std::string> readLine(size_t maxLength)
    {
        std::string line;
        char c = 0;
        while (line.size() <= maxLength) {
            if (read(&c, 1) != 1)
                return std::nullopt;
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                return line;
            }
            line.push_back(c);
        }
        return std::nullopt;
    }

    bool is_readable() const override
    {
        if (hasBufferedInput())
            return true;
        if (!m_headerDeadline)
            return waitFor(m_connection.socket(), POLLIN, kReadTimeoutMilliseconds);
        // In slices while the headers come in, to notice connections waiting for a thread.
        constexpr int kSliceMilliseconds = 50;
        const auto silentUntil = Clock::now() + std::chrono::milliseconds(kReadTimeoutMilliseconds);
        for (;;) {
            auto now = Clock::now();
            if (now >= silentUntil)
                return false;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*m_headerDeadline - now);
            bool graceOver = now - *m_headerStart >= std::chrono::milliseconds(m_headerGraceMilliseconds);
            if (left.count() <= 0 || (graceOver && m_othersWait && m_othersWait())) {
                m_headerDeadlineMissed = true;
                return false;
            }
            if (waitFor(m_connection.socket(), POLLIN, std::min<int>(kSliceMilliseconds, int(left.count()))))
                return true;
        }
    }

    bool is_writable() const override
    {
        return !m_connection.dropped() && waitFor(m_connection.socket(), POLLOUT, kWriteTimeoutMilliseconds);
    }

    ssize_t read(char* destination, size_t size) override
    {
        if (m_readPosition >= m_readBuffer.size()) {
            if (!is_readable())
                return -1;
            char chunk[16384];
            ssize_t received;
            do {
                received = ::recv(m_connection.socket(), chunk, sizeof chunk, 0);
            } while (received < 0 && errno == EINTR);
            if (received <= 0)
                return received;
            m_readBuffer.assign(chunk, static_cast<size_t>(received));
            m_readPosition = 0;
        }
        size_t count = std::min(size, m_readBuffer.size() - m_readPosition);
        // The library holds a request line or header line whole, however long, so the
        // header block is bounded here.
        if (m_headerStart) {
            if (m_headerBytes + count > kMaxHeaderBlockBytes)
                return -1;
            m_headerBytes += count;
        }
        std::memcpy(destination, m_readBuffer.data() + m_readPosition, count);
        m_readPosition += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* data, size_t size) override
    {
        if (m_connection.dropped())
            return -1;
        if (!m_inHeaderBlock) {
            if (!sendAll(data, size))
                return -1;
            m_connection.countBodyBytes(size);
            return static_cast<ssize_t>(size);
        }
        m_headerBlock.append(data, size);
        for (;;) {
            size_t end = m_headerBlock.find("\r\n\r\n");
            if (end == std::string::npos)
                return static_cast<ssize_t>(size);
            std::string block = m_headerBlock.substr(0, end + 4);
            m_headerBlock.erase(0, end + 4);
            // An interim reply ("100 Continue") goes out as it is; the real
            // reply's header block follows it.
            if (block.starts_with("HTTP/1.1 1") || block.starts_with("HTTP/1.0 1")) {
                if (!sendAll(block.data(), block.size()))
                    return -1;
                continue;
            }
            m_inHeaderBlock = false;
            std::string rewritten = m_connection.rewriteHeaderBlock(block);
            std::string rest = std::move(m_headerBlock);
            m_headerBlock.clear();
            if (!sendAll(rewritten.data(), rewritten.size()) || !sendAll(rest.data(), rest.size()))
                return -1;
            m_connection.countBodyBytes(rest.size());
            return static_cast<ssize_t>(size);
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(true, ip, port); }
    socket_t socket() const override { return m_connection.socket(); }

private:
    bool sendAll(const char* data, size_t size)
    {
        while (size > 0) {
            if (!waitFor(m_connection.socket(), POLLOUT, kWriteTimeoutMilliseconds))
                return false;
            ssize_t sent = ::send(m_connection.socket(), data, size, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    void addressOf(bool local, std::string& ip, int& port) const
    {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        int rc = local ? ::getsockname(m_connection.socket(), raw, &length)
                       : ::getpeername(m_connection.socket(), raw, &length);
        if (rc != 0 || address.ss_family != AF_INET)
            return;
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        ip = text;
        port = ntohs(in->sin_port);
    }

    using Clock = std::chrono::steady_clock;

    HttpConnection& m_connection;
    int m_headerDeadlineMilliseconds;
    int m_headerGraceMilliseconds;
    std::function<bool()> m_othersWait;
    std::optional<Clock::time_point> m_headerStart;
    std::optional<Clock::time_point> m_headerDeadline;
    size_t m_headerBytes = 0;
    mutable bool m_headerDeadlineMissed = false;
    std::string m_readBuffer;
    size_t m_readPosition = 0;
    bool m_inHeaderBlock = true;
    std::string m_headerBlock;
};

// A chunked request body, decoded as it arrives and counted against the path's limit,
// so that a huge body is refused at the limit instead of being held whole first.
enum class ChunkedBody { Read, TooLarge, Malformed };
ChunkedBody readChunkedBody(ConnectionStream& stream, size_t limit, std::string& body)
{
    constexpr size_t kMaxLineBytes = 4096;
    constexpr size_t kMaxTrailerLines = 100;
    for (;;) {
        std::optional<std::string> line = stream.readLine(kMaxLineBytes);
        if (!line)
            return ChunkedBody::Malformed;
        std::string_view size(*line);
        size = size.substr(0, size.find(';')); // chunk extensions are ignored
        while (!size.empty() && (size.back() == ' ' || size.back() == '\t'))
            size.remove_suffix(1);
        uint64_t length = 0;
        auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), length, 16);
        if (size.empty() || error != std::errc() || end != size.data() + size.size())
            return ChunkedBody::Malformed;
        if (length == 0)
            break;
        if (length > limit - body.size())
            return ChunkedBody::TooLarge;
        std::string lineEnd;
        if (!stream.readExactly(length, body) || !stream.readExactly(2, lineEnd) || lineEnd != "\r\n")
            return ChunkedBody::Malformed;
    }
    for (size_t trailers = 0; trailers < kMaxTrailerLines; ++trailers) {
        std::optional<std::string> line = stream.readLine(kMaxLineBytes);
        if (!line)
            return ChunkedBody::Malformed;
        if (line->empty())
            return ChunkedBody::Read;
    }
    return ChunkedBody::Malformed;
}

// How a request's body arrives. The library compares "chunked" without case and reads
// a body of neither length nor encoding to the connection's end, both without a limit;
// so every request is put in one of the forms counted against it before the library reads.
enum class BodyFraming { Length, Chunked, Unsupported };
BodyFraming bodyFramingOf(const httplib::Request& request)
{
    if (!request.has_header("Transfer-Encoding"))
        return BodyFraming::Length;
    if (request.get_header_value_count("Transfer-Encoding") != 1)
        return BodyFraming::Unsupported;
    std::string coding = request.get_header_value("Transfer-Encoding");
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t'; };
    while (!coding.empty() && blank(coding.back()))
        coding.pop_back();
    while (!coding.empty() && blank(coding.front()))
        coding.erase(coding.begin());
    // Only a body chunked and nothing else: another coding would leave its length unknown.
    return ::strcasecmp(coding.c_str(), "chunked") == 0 ? BodyFraming::Chunked : BodyFraming::Unsupported;
}

// A chunked body is read here, before the library would read it whole.
void readChunkedRequestBody(
    ConnectionStream& stream, httplib::Request& request, HttpConnection& connection, size_t limit)
{
    if (connection.request().bodyTooLarge)
        return;
    switch (bodyFramingOf(request)) {
    case BodyFraming::Length:
        // Without a length a request has no body (a reply's end-of-connection form is
        // not one a request may use); what follows is read as the next request.
        if (!request.has_header("Content-Length"))
            request.headers.emplace("Content-Length", "0");
        return;
    case BodyFraming::Unsupported:
        request.headers.erase("Transfer-Encoding");
        request.headers.erase("Content-Length");
        request.headers.emplace("Content-Length", "0");
        connection.setCloseAfterReply();
        return;
    case BodyFraming::Chunked:
        break;
    }
    // The client waits for this before it sends the body the reading below waits for.
    if (::strcasecmp(request.get_header_value("Expect").c_str(), "100-continue") == 0) {
        const std::string interim = "HTTP/1.1 100 Continue\r\n\r\n";
        stream.write(interim.data(), interim.size());
        request.headers.erase("Expect");
    }
    std::string body;
    ChunkedBody read = readChunkedBody(stream, limit, body);
    // The library then reads the decoded body as a body of known length; a refused one
    // is announced as empty, its rest stays unread and the connection closes after the reply.
    request.headers.erase("Transfer-Encoding");
    request.headers.erase("Content-Length");
    if (read == ChunkedBody::Read) {
        request.headers.emplace("Content-Length", std::to_string(body.size()));
        stream.unread(std::move(body));
        return;
    }
    request.headers.emplace("Content-Length", "0");
    if (read == ChunkedBody::TooLarge)
        connection.request().bodyTooLarge = true;
    else
        connection.setCloseAfterReply();
}

bool isInternalHeader(const std::string& name)
{
    // The library adds the peer and local addresses as pseudo headers.
    for (const char* internal : { "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT" }) {
        if (name == internal)
            return true;
    }
    return false;
}

// The peer's address, the key of its share of the threads.
std::string peerAddressOf(int socket)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    return text;
}

} // namespace

// The threads each peer address is served on. A peer at its share parks further
// connections here, without a thread, and each of its threads takes the next
// parked one when it finishes a connection; a peer with a full list has further
// connections closed at once.
class GameHttpServer::PeerSlots final {
public:
    enum class Admission { Serve, Parked, Refused };

    Admission admit(const std::string& peer, int socket)
    {
        std::lock_guard lock(m_lock);
        Peer& entry = m_peers[peer];
        if (entry.serving < kMaxThreadsPerPeer) {
            ++entry.serving;
            return Admission::Serve;
        }
        if (entry.parked.size() < kMaxWaitingPerPeer) {
            entry.parked.push_back(socket);
            return Admission::Parked;
        }
        return Admission::Refused;
    }

    // The peer's next parked connection for the thread that finished one, or none
    // (and the thread leaves the peer's share).
    std::optional<int> next(const std::string& peer)
    {
        std::lock_guard lock(m_lock);
        auto found = m_peers.find(peer);
        if (found == m_peers.end())
            return std::nullopt;
        Peer& entry = found->second;
        if (!entry.parked.empty()) {
            int socket = entry.parked.front();
            entry.parked.pop_front();
            return socket;
        }
        if (--entry.serving == 0)
            m_peers.erase(found);
        return std::nullopt;
    }

    bool hasParked(const std::string& peer)
    {
        std::lock_guard lock(m_lock);
        auto found = m_peers.find(peer);
        return found != m_peers.end() && !found->second.parked.empty();
    }

private:
    struct Peer {
        size_t serving = 0;
        std::deque<int> parked;
    };
    std::mutex m_lock;
    std::map<std::string, Peer> m_peers;
};

// A capped pool of connection threads. A reply held back by a test rule, or an
// idle keep-alive connection, occupies one thread; idle connections give their
// thread up as soon as others wait (see awaitRequest). When the queue is full the
// listener stops accepting, and further connections wait in the listen backlog.
class GameHttpServer::WorkerPool final {
public:
    void enqueue(std::function<void()> task)
    {
        std::unique_lock lock(m_lock);
        m_roomInQueue.wait(lock, [this] { return m_queue.size() < kMaxQueuedConnections || m_stopping; });
        m_queue.push_back(std::move(task));
        // An idle worker that was notified counts as idle until it runs: in a burst every
        // queued connection beyond the idle workers needs a thread of its own, or a
        // single worker ends up serving the whole queue one keep-alive wait at a time.
        if (m_queue.size() > m_idleWorkers && m_workers.size() < kMaxConnectionThreads)
            m_workers.emplace_back([this] { work(); });
        m_taskReady.notify_one();
    }

    void shutdown()
    {
        {
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_taskReady.notify_all();
        m_roomInQueue.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        m_workers.clear();
    }

    // Lets a listener blocked on a full queue go, so that it can see the stop.
    void beginStopping()
    {
        {
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_roomInQueue.notify_all();
    }

    // Connections accepted and waiting while every thread is taken.
    bool starved()
    {
        std::lock_guard lock(m_lock);
        return !m_queue.empty() && m_idleWorkers == 0 && m_workers.size() >= kMaxConnectionThreads;
    }

private:
    void work()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            ++m_idleWorkers;
            m_taskReady.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
            --m_idleWorkers;
            // Queued connections are still served (and closed at once) while stopping.
            if (m_queue.empty())
                return;
            std::function<void()> task = std::move(m_queue.front());
            m_queue.pop_front();
            m_roomInQueue.notify_one();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_taskReady;
    std::condition_variable m_roomInQueue;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::thread> m_workers;
    size_t m_idleWorkers = 0;
    bool m_stopping = false;
};

// What the library holds as its task queue: it deletes this when listening ends,
// while the pool lives on as long as the server (or a late shutdown) holds it.
class GameHttpServer::WorkerPoolHandle final : public httplib::TaskQueue {
public:
    explicit WorkerPoolHandle(std::shared_ptr<WorkerPool> pool)
        : m_pool(std::move(pool))
    {
    }
    void enqueue(std::function<void()> task) override { m_pool->enqueue(std::move(task)); }
    void shutdown() override { m_pool->shutdown(); }

private:
    std::shared_ptr<WorkerPool> m_pool;
};

GameHttpServer::GameHttpServer(BodyLimit bodyLimit)
    : m_bodyLimit(std::move(bodyLimit))
    , m_peers(std::make_unique<PeerSlots>())
{
    new_task_queue = [this] {
        auto pool = std::make_shared<WorkerPool>();
        {
            std::lock_guard lock(m_poolLock);
            m_pool = pool;
        }
        return new WorkerPoolHandle(std::move(pool));
    };
    // Without it every small reply waits for the peer's delayed acknowledgement.
    set_tcp_nodelay(true);
    // What the library announces is replaced per reply; these keep its own
    // bookkeeping consistent with that announcement.
    set_keep_alive_max_count(kKeepAliveMaxCount);
    set_keep_alive_timeout(kKeepAliveTimeoutSeconds);
    // Bodies with a length are refused before they are read (setUpRequest), chunked
    // ones as they arrive (readChunkedRequestBody); this is the last guard.
    set_payload_max_length(kMaxBodyBytes);
}

GameHttpServer::~GameHttpServer()
{
    // Bound but never served (a start that failed after the socket listened): the waiting
    // connections are refused now, not when the process ends.
    if (socket_t socket = svr_sock_.exchange(INVALID_SOCKET); socket != INVALID_SOCKET)
        ::close(socket);
}

int GameHttpServer::bindLoopback(int port)
{
    constexpr const char* kHost = "127.0.0.1";
    int bound = port == 0 ? bind_to_any_port(kHost) : (bind_to_port(kHost, port) ? port : 0);
    // The library listens with a backlog of 5, which resets connections under a
    // burst of connects; listening again only raises the backlog.
    if (bound > 0 && ::listen(svr_sock_, kListenBacklog) != 0)
        return 0;
    return bound > 0 ? bound : 0;
}

int GameHttpServer::adoptListeningSocket(int descriptor)
{
    int type = 0, listening = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
        return 0;
    length = sizeof listening;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
        return 0;
    sockaddr_in address {};
    length = sizeof address;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET
        || address.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || address.sin_port == 0)
        return 0;
    // Ours alone from here: not passed on to anything this process might run.
    if (::fcntl(descriptor, F_SETFD, FD_CLOEXEC) != 0 || ::listen(descriptor, kListenBacklog) != 0)
        return 0;
    svr_sock_ = descriptor;
    return ntohs(address.sin_port);
}

std::shared_ptr<GameHttpServer::WorkerPool> GameHttpServer::pool()
{
    std::lock_guard lock(m_poolLock);
    return m_pool;
}

void GameHttpServer::shutdown()
{
    m_connections.stopAll();
    if (std::shared_ptr<WorkerPool> workers = pool())
        workers->beginStopping();
    stop();
}

bool GameHttpServer::othersWait(const std::string& peer)
{
    std::shared_ptr<WorkerPool> workers = pool();
    return (workers && workers->starved()) || m_peers->hasParked(peer);
}

bool GameHttpServer::awaitRequest(int socket, const std::string& peer, int milliseconds, bool firstRequest)
{
    // In slices, so that an idle connection notices others waiting for a thread.
    constexpr int kSliceMilliseconds = 50;
    // A new connection gets a moment to send its first request even then.
    constexpr int kFirstRequestGraceMilliseconds = 1000;
    for (int waited = 0; waited < milliseconds; waited += kSliceMilliseconds) {
        if (m_connections.stopping())
            return false;
        if (waitFor(socket, POLLIN, std::min(kSliceMilliseconds, milliseconds - waited)))
            return true;
        if (othersWait(peer) && (!firstRequest || waited >= kFirstRequestGraceMilliseconds))
            return false;
    }
    return false;
}

bool GameHttpServer::process_and_close_socket(socket_t socket)
{
    if (!m_connections.add(socket)) {
        ::close(socket);
        return true;
    }
    const std::string peer = peerAddressOf(socket);
    switch (m_peers->admit(peer, socket)) {
    case PeerSlots::Admission::Parked:
        return true;
    case PeerSlots::Admission::Refused:
        m_connections.remove(socket);
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return true;
    case PeerSlots::Admission::Serve:
        break;
    }
    for (std::optional<int> next = socket; next; next = m_peers->next(peer))
        serveConnection(*next, peer);
    return true;
}

void GameHttpServer::serveConnection(int socket, const std::string& peer)
{
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    HttpConnection connection(socket, m_connections);
    HttpConnection::CurrentScope scope(connection);
    ConnectionStream stream(connection, m_headerDeadlineMilliseconds, m_headerGraceMilliseconds,
        [this, &peer] { return othersWait(peer); });
    bool bodyLeftUnread = false;
    for (size_t served = 0; served < kKeepAliveMaxCount; ++served) {
        // The first request may take the read time-out to arrive; later ones the
        // keep-alive time-out announced to the client.
        int wait = served == 0 ? kReadTimeoutMilliseconds : int(kKeepAliveTimeoutSeconds) * 1000;
        if (m_connections.stopping() || (!stream.hasBufferedInput() && !awaitRequest(socket, peer, wait, served == 0)))
            break;
        connection.beginRequest();
        stream.beginReply();
        stream.startHeaderDeadline();
        bool closeRequested = false;
        bool lastAllowed = served + 1 == kKeepAliveMaxCount;
        bool ok = process_request(stream, lastAllowed, closeRequested, [&](httplib::Request& request) {
            stream.endHeaderPhase();
            setUpRequest(request, connection);
            readChunkedRequestBody(stream, request, connection, m_bodyLimit(request.path));
        });
        connection.finishReply();
        bodyLeftUnread = connection.request().bodyTooLarge;
        if (!ok || closeRequested || connection.closeAfterReply() || connection.dropped()
            || stream.headerDeadlineMissed())
            break;
    }
    if (bodyLeftUnread && !connection.dropped())
        lingerAfterRefusedBody(socket, peer);
    m_connections.remove(socket);
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

void GameHttpServer::lingerAfterRefusedBody(int socket, const std::string& peer)
{
    // The client may still be sending the body while the reply is on its way, and
    // notices the reply only when it next reads. Closed now with those bytes unread,
    // the socket would answer them with a reset, and a client that is still writing
    // then gets a failed send instead of the reply. So the reply is followed by the
    // end of the stream, and what still comes is read and dropped until the client
    // closes its side.
    ::shutdown(socket, SHUT_WR);
    constexpr int kSliceMilliseconds = 50;
    // As for a first request: a moment for the client even while others wait.
    constexpr auto kGrace = std::chrono::milliseconds(1000);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(kRefusedBodyLingerMilliseconds);
    char dropped[16384];
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end || m_connections.stopping() || (now - start >= kGrace && othersWait(peer)))
            return;
        if (!waitFor(socket, POLLIN, kSliceMilliseconds))
            continue;
        ssize_t received = ::recv(socket, dropped, sizeof dropped, 0);
        if (received == 0 || (received < 0 && errno != EINTR))
            return;
    }
}

void GameHttpServer::setUpRequest(httplib::Request& request, HttpConnection& connection)
{
    HttpConnection::RequestFacts& facts = connection.request();
    for (const auto& [name, value] : request.headers) {
        if (!isInternalHeader(name))
            facts.headers.emplace_back(name, value);
    }
    // The library would gzip replies and inflate request bodies on its own;
    // the server decides both (signatures cover the bytes as received).
    facts.acceptEncoding = request.get_header_value("Accept-Encoding");
    facts.contentEncoding = request.get_header_value("Content-Encoding");
    request.headers.erase("Accept-Encoding");
    request.headers.erase("Content-Encoding");
    std::string connectionHeader = request.get_header_value("Connection");
    bool keepAlive = ::strcasecmp(connectionHeader.c_str(), "keep-alive") == 0;
    facts.wantsClose
        = ::strcasecmp(connectionHeader.c_str(), "close") == 0 || (request.version == "HTTP/1.0" && !keepAlive);

    // Refused before the library reads it: announced as empty, the body stays
    // unread, and the connection closes after the fault reply.
    if (request.has_header("Content-Length")) {
        std::string text = request.get_header_value("Content-Length");
        uint64_t length = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (error != std::errc() || end != text.data() + text.size() || length > m_bodyLimit(request.path)) {
            facts.bodyTooLarge = true;
            request.headers.erase("Content-Length");
            request.headers.emplace("Content-Length", "0");
            request.headers.erase("Transfer-Encoding");
        }
    }
}

} // namespace gameserver
