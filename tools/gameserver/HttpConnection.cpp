/*
 * Keeps the per-connection state that lets handler code steer how a reply is framed. CurrentScope
 * publishes a connection in a thread-local pointer for as long as the scope lives. beginRequest()
 * clears what belongs to one request, rewriteHeaderBlock() turns the settings made since then into
 * header lines, and finishReply() reports the body bytes counted. The close and drop flags are not
 * cleared between requests: once set, they hold for the rest of the connection.
 */
#include "gameserver/HttpConnection.h"

#include "gameserver/ConnectionRegistry.h"

#include <strings.h>
#include <sys/socket.h>

namespace gameserver {

namespace {

thread_local HttpConnection* t_current = nullptr;

bool startsWithNoCase(std::string_view line, std::string_view prefix)
{
    return line.size() >= prefix.size() && ::strncasecmp(line.data(), prefix.data(), prefix.size()) == 0;
}

} // namespace

HttpConnection::HttpConnection(int socket, ConnectionRegistry& registry)
    : m_socket(socket)
    , m_registry(registry)
{
}

HttpConnection* HttpConnection::current()
{
    return t_current;
}

// Remembers the previous pointer so that nested scopes restore it in reverse order; the connection
// must outlive the scope.
HttpConnection::CurrentScope::CurrentScope(HttpConnection& connection)
    : m_previous(t_current)
{
    t_current = &connection;
}

HttpConnection::CurrentScope::~CurrentScope()
{
    t_current = m_previous;
}

// shutdown() ends both directions but leaves the descriptor open, so it still has to be closed by
// its owner.
void HttpConnection::dropNow()
{
    m_dropped = true;
    ::shutdown(m_socket, SHUT_RDWR);
}

void HttpConnection::setReplyFinishedHandler(std::function<void(uint64_t)> handler)
{
    m_replyFinished = std::move(handler);
}

void HttpConnection::beginRequest()
{
    m_request = RequestFacts {};
    m_keepAlive.reset();
    m_bodyBytes = 0;
    m_replyFinished = nullptr;
}

void HttpConnection::finishReply()
{
    if (m_replyFinished)
        m_replyFinished(m_bodyBytes);
    // Cleared so that a second call reports nothing.
    m_replyFinished = nullptr;
}

std::string HttpConnection::rewriteHeaderBlock(std::string_view block)
{
    // The block ends with the empty line; keep every line but the library's own
    // connection announcements, which may contradict what a test asked for.
    std::string out;
    out.reserve(block.size() + 48);
    bool libraryCloses = false;
    size_t position = 0;
    while (position < block.size()) {
        size_t end = block.find("\r\n", position);
        if (end == std::string_view::npos)
            end = block.size();
        std::string_view line = block.substr(position, end - position);
        // Steps over the two bytes of the line break; after a last line without one this passes
        // the block's end, which stops the loop.
        position = end + 2;
        if (line.empty())
            break;
        if (startsWithNoCase(line, "Connection:")) {
            libraryCloses = libraryCloses || line.find("close") != std::string_view::npos;
            continue;
        }
        if (startsWithNoCase(line, "Keep-Alive:"))
            continue;
        out.append(line).append("\r\n");
    }
    if (libraryCloses || m_request.wantsClose)
        m_closeAfterReply = true;
    // Closing wins: a Keep-Alive value set for this reply is then left out.
    if (m_closeAfterReply)
        out.append("Connection: close\r\n");
    else if (m_keepAlive)
        out.append("Keep-Alive: ").append(*m_keepAlive).append("\r\n");
    out.append("\r\n");
    return out;
}

} // namespace gameserver

namespace gameserver {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<std::string> headerValue(const HeaderList& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

} // namespace gameserver
