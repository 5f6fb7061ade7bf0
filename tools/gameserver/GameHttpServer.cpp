#include "gameserver/GameHttpServer.h"

#include "gameserver/HttpConnection.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace gameserver {

namespace {

constexpr int kReadTimeoutMilliseconds = 10000;
constexpr int kWriteTimeoutMilliseconds = 10000;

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
    explicit ConnectionStream(HttpConnection& connection)
        : m_connection(connection)
    {
    }

    void beginReply()
    {
        m_inHeaderBlock = true;
        m_headerBlock.clear();
    }

    bool is_readable() const override
    {
        return m_readPosition < m_readBuffer.size() || waitFor(m_connection.socket(), POLLIN, kReadTimeoutMilliseconds);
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

    HttpConnection& m_connection;
    std::string m_readBuffer;
    size_t m_readPosition = 0;
    bool m_inHeaderBlock = true;
    std::string m_headerBlock;
};

// A thread for every connection: a reply held back by a test rule, or an idle
// keep-alive connection, must never delay the other connections.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> task) override
    {
        std::lock_guard lock(m_lock);
        reapFinished();
        auto& slot = m_threads.emplace_back();
        slot.done = std::make_shared<std::atomic<bool>>(false);
        slot.thread = std::thread([task = std::move(task), done = slot.done] {
            task();
            done->store(true);
        });
    }

    void shutdown() override
    {
        std::list<Slot> threads;
        {
            std::lock_guard lock(m_lock);
            threads.swap(m_threads);
        }
        for (Slot& slot : threads)
            slot.thread.join();
    }

private:
    struct Slot {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void reapFinished()
    {
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = m_threads.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex m_lock;
    std::list<Slot> m_threads;
};

bool isInternalHeader(const std::string& name)
{
    // The library adds the peer and local addresses as pseudo headers.
    for (const char* internal : { "REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT" }) {
        if (name == internal)
            return true;
    }
    return false;
}

} // namespace

GameHttpServer::GameHttpServer()
{
    new_task_queue = [] { return new ConnectionThreads(); };
    // Without it every small reply waits for the peer's delayed acknowledgement.
    set_tcp_nodelay(true);
    // What the library announces is replaced per reply; these keep its own
    // bookkeeping consistent with that announcement.
    set_keep_alive_max_count(kKeepAliveMaxCount);
    set_keep_alive_timeout(kKeepAliveTimeoutSeconds);
    // A hard cap far above every body the endpoints accept; they refuse
    // oversized bodies themselves with a fault reply.
    set_payload_max_length(size_t(64) * 1024 * 1024);
}

GameHttpServer::~GameHttpServer() = default;

void GameHttpServer::shutdown()
{
    m_connections.stopAll();
    stop();
}

bool GameHttpServer::process_and_close_socket(socket_t socket)
{
    if (!m_connections.add(socket)) {
        ::close(socket);
        return true;
    }
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

    HttpConnection connection(socket, m_connections);
    HttpConnection::CurrentScope scope(connection);
    ConnectionStream stream(connection);
    for (size_t served = 0; served < kKeepAliveMaxCount; ++served) {
        // The first request may take the read time-out to arrive; later ones the
        // keep-alive time-out announced to the client.
        int wait = served == 0 ? kReadTimeoutMilliseconds : int(kKeepAliveTimeoutSeconds) * 1000;
        if (m_connections.stopping() || !waitFor(socket, POLLIN, wait))
            break;
        connection.beginRequest();
        stream.beginReply();
        bool closeRequested = false;
        bool lastAllowed = served + 1 == kKeepAliveMaxCount;
        bool ok = process_request(
            stream, lastAllowed, closeRequested, [&](httplib::Request& request) { setUpRequest(request, connection); });
        connection.finishReply();
        if (!ok || closeRequested || connection.closeAfterReply() || connection.dropped())
            break;
    }
    m_connections.remove(socket);
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return true;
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
}

} // namespace gameserver
