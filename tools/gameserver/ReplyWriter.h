#pragma once

// Writes a reply onto the HTTP response: the reply signature of a signed
// request, compression, the keep-alive announcement, and any damage a test
// rule asks for (wrong signatures, corrupt or explosive gzip, stalls, drops,
// trickling, chunked framing).

#include "gameserver/MessageSigner.h"
#include "gameserver/ServerFlags.h"
#include "gameserver/ServerReply.h"

namespace httplib {
struct Response;
}

namespace gameserver {

// Replies to requests sent to a ".signed" path that carry a message id are
// signed with the request's session key (empty without one) and that id.
struct ReplySigning {
    bool enabled = false;
    std::string sessionKey;
    std::string messageId;
};

// What went out, for the request record: the headers the server set and the
// body before encoding. `dropped`: nothing was written and the connection must be
// ended without a reply; the caller does that (HttpConnection::dropNow) after it has
// recorded the exchange, since the client sees the drop at once.
struct WrittenReply {
    HeaderList headers;
    std::string body;
    bool dropped = false;
};

class ReplyWriter {
public:
    static constexpr size_t kGzipThresholdBytes = 1024;

    ReplyWriter(const MessageSigner& signer, ServerFlags::Snapshot flags)
        : m_signer(signer)
        , m_flags(std::move(flags))
    {
    }

    WrittenReply write(ServerReply reply, const ReplySigning& signing, const ReplyDelivery& delivery,
        HttpConnection& connection, httplib::Response& response) const;

    // A gzip stream of the bytes with its first deflate block made invalid, so
    // that every inflater stops with a data error.
    static std::string corruptGzip(const std::string& bytes);

private:
    void sign(ServerReply& reply, const ReplySigning& signing, ReplyDelivery::Signature variant) const;
    void frameConnection(ServerReply& reply, const ReplyDelivery& delivery, HttpConnection& connection) const;
    bool shouldGzip(const ServerReply& reply, const ReplyDelivery& delivery, HttpConnection& connection) const;

    const MessageSigner& m_signer;
    ServerFlags::Snapshot m_flags;
};

} // namespace gameserver
