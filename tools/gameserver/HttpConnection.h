#pragma once

// One client connection as the request handlers see it: the facts of the
// request being served that the HTTP library would otherwise act on by itself
// (the encodings, the headers as received), and the framing of the reply being
// written (keep-alive announcement, closing, dropping on purpose). A handler
// reaches its connection through current(): each connection is served by one
// thread from start to end.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gameserver {

class ConnectionRegistry;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class HttpConnection {
public:
    HttpConnection(int socket, ConnectionRegistry& registry);
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // The connection served by the calling thread, or none.
    static HttpConnection* current();
    class CurrentScope {
    public:
        explicit CurrentScope(HttpConnection& connection);
        ~CurrentScope();

    private:
        HttpConnection* m_previous;
    };

    int socket() const { return m_socket; }
    ConnectionRegistry& registry() { return m_registry; }

    // The request being served
    struct RequestFacts {
        HeaderList headers; // as received (names keep their case)
        std::string acceptEncoding; // taken away from the library, which would encode by itself
        std::string contentEncoding;
        bool wantsClose = false; // "Connection: close", or HTTP/1.0 without keep-alive
        // The announced body passes the path's limit; it was left unread.
        bool bodyTooLarge = false;
    };
    RequestFacts& request() { return m_request; }

    // Framing of the reply being written
    void setKeepAlive(std::optional<std::string> value) { m_keepAlive = std::move(value); }
    void setCloseAfterReply() { m_closeAfterReply = true; }
    bool closeAfterReply() const { return m_closeAfterReply; }
    // Ends the connection now: the peer sees it closed without (the rest of) a reply.
    void dropNow();
    bool dropped() const { return m_dropped; }
    // Told the body bytes written once the reply has gone out.
    void setReplyFinishedHandler(std::function<void(uint64_t bodyBytes)> handler);

    // Used by the connection loop and its stream
    void beginRequest();
    void finishReply();
    // The library's header block with our Keep-Alive and Connection lines in place
    // of its own; notes whether the connection must close after this reply.
    std::string rewriteHeaderBlock(std::string_view block);
    void countBodyBytes(size_t count) { m_bodyBytes += count; }

private:
    int m_socket;
    ConnectionRegistry& m_registry;
    RequestFacts m_request;
    std::optional<std::string> m_keepAlive;
    bool m_closeAfterReply = false;
    bool m_dropped = false;
    uint64_t m_bodyBytes = 0;
    std::function<void(uint64_t)> m_replyFinished;
};

} // namespace gameserver

namespace gameserver {

// The first value of a header, its name matched without regard to case.
std::optional<std::string> headerValue(const HeaderList& headers, std::string_view name);
bool equalsIgnoringCase(std::string_view a, std::string_view b);

} // namespace gameserver
