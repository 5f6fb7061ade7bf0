/*
 * Turns a finished reply into what the HTTP library sends, applying the damage a delivery rule
 * asks for on the way. write() signs first, then settles the connection headers, copies the result
 * for the record, waits, and only then fills the response. Signing therefore covers the plain
 * body, and compression comes after it. Bodies that are paced or chunked go out through callbacks
 * that run after write() has returned, so their state lives in shared pointers and the connection
 * must outlive them.
 */
#include "gameserver/ReplyWriter.h"

#include "gameserver/ConnectionRegistry.h"

#include "base/core/LZip.h"
#include "base/core/LZipCompressor.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <memory>

namespace gameserver {

namespace {

constexpr size_t kBombChunkBytes = 64 * 1024;

// Gives an id that differs from the real one: "41" becomes "42", and "4294967295" wraps to "0"
// because the result is kept to 32 bits. Text that is not wholly a number, is empty or overflows
// 64 bits gets a "0" appended, so "abc" becomes "abc0".
std::string nextMessageId(const std::string& messageId)
{
    uint64_t value = 0;
    auto [end, error] = std::from_chars(messageId.data(), messageId.data() + messageId.size(), value);
    if (error != std::errc() || end != messageId.data() + messageId.size())
        return messageId + "0";
    return std::to_string((value + 1) & 0xFFFFFFFFu);
}

std::string gzipBytes(const std::string& bytes)
{
    platform::Expected<std::vector<uint8_t>> packed = NSData::deflate(platform::bytesOf(bytes));
    QV_ASSERT(packed.hasValue(), "gzip of a reply failed");
    return std::string(packed->begin(), packed->end());
}

// Sends a body in slices, honouring the rule's trickle rate, stall and cut-off.
// Shared by the providers with and without Content-Length.
struct BodyPacer {
    std::shared_ptr<const std::string> body;
    size_t cutAt = std::string::npos; // the connection ends here
    size_t stallAt = std::string::npos; // and waits here once
    double stallSeconds = 0;
    uint64_t bytesPerSecond = 0;
    HttpConnection* connection = nullptr;
    // Kept across calls of step(), so the stall happens once and later slices may pass stallAt.
    bool stalled = false;

    // False when the reply must end now (cut off, or the server is stopping).
    bool step(size_t offset, httplib::DataSink& sink)
    {
        // Earlier slices end at cutAt at the latest, so the peer has been sent just the bytes
        // before the cut when the connection drops.
        if (offset >= cutAt) {
            connection->dropNow();
            return false;
        }
        if (offset >= stallAt && !stalled) {
            stalled = true;
            if (!connection->registry().pause(stallSeconds))
                return false;
        }
        // Until the stall has happened a slice may not cross stallAt; otherwise an unpaced body
        // would go out whole in one write and never wait.
        size_t end = std::min(body->size(), cutAt);
        if (!stalled)
            end = std::min(end, stallAt);
        // A trickled body goes out in tenths of a second: at 1000 bytes per second a slice is 100
        // bytes followed by a 0.1 second pause. At 5 per second the division gives 0, so the
        // minimum of 1 byte applies and the pause is 0.2 seconds. Without a rate the slice is all
        // that is left up to the end.
        size_t slice = bytesPerSecond ? std::max<uint64_t>(1, bytesPerSecond / 10) : end - offset;
        end = std::min(end, offset + slice);
        if (end > offset && !sink.write(body->data() + offset, end - offset))
            return false;
        if (bytesPerSecond && !connection->registry().pause(double(end - offset) / double(bytesPerSecond)))
            return false;
        return true;
    }
};

// Deflates zeros as the client reads them: a small reply that inflates to
// `inflatedBytes`, for testing the client's size limits.
void deliverBomb(uint64_t inflatedBytes, const std::string& contentType, httplib::Response& response)
{
    Ref<LZipCompressor> compressor = LZipCompressor::compressor();
    QV_ASSERT(compressor, "no gzip stream for the bomb");
    // Shared because the library may copy the callback, and the copies must count down together.
    auto remaining = std::make_shared<uint64_t>(inflatedBytes);
    response.set_chunked_content_provider(contentType, [compressor, remaining](size_t, httplib::DataSink& sink) {
        static const std::vector<uint8_t> zeros(kBombChunkBytes, 0);
        // For 150000 bytes the calls take 65536, 65536 and 18928 zeros; the last brings the count
        // to 0 and finishes the gzip stream.
        size_t length = size_t(std::min<uint64_t>(*remaining, zeros.size()));
        *remaining -= length;
        bool finish = *remaining == 0;
        platform::Expected<std::vector<uint8_t>> packed
            = compressor->deflateBytes_length_error_finish(zeros.data(), length, finish);
        // The compressor may hold its output back, so an empty result is normal and writes
        // nothing.
        if (packed && !packed->empty() && !sink.write(reinterpret_cast<const char*>(packed->data()), packed->size()))
            return false;
        if (finish)
            sink.done();
        return true;
    });
}

} // namespace

// The ten header bytes before the changed one stay intact, so the stream is still recognised as
// gzip and fails only in its data.
std::string ReplyWriter::corruptGzip(const std::string& bytes)
{
    std::string packed = gzipBytes(bytes);
    // Byte 10 opens the first deflate block: all ones declares the reserved
    // block type 3, which no inflater accepts.
    if (packed.size() > 10)
        packed[10] = char(0xFF);
    return packed;
}

void ReplyWriter::sign(ServerReply& reply, const ReplySigning& signing, ReplyDelivery::Signature variant) const
{
    using Signature = ReplyDelivery::Signature;
    if (!signing.enabled || variant == Signature::None)
        return;
    // Taken over the true id and the body as it is now, so the variants below each spoil one thing
    // against a correct digest.
    platform::SHA1Digest mac = m_signer.mac(signing.sessionKey, signing.messageId, reply.body);
    // Flipping a bit before the Base64 step keeps the signature well formed: only its value is
    // wrong.
    if (variant == Signature::FlipByte)
        mac[0] ^= 0x01;
    if (variant == Signature::WrongEcho)
        reply.headers.emplace_back("X-Lorvex-Messageid", nextMessageId(signing.messageId));
    else if (variant != Signature::OmitEcho)
        reply.headers.emplace_back("X-Lorvex-Messageid", signing.messageId);
    reply.headers.emplace_back("X-Lorvex-Signature", MessageSigner::signatureText(mac));
    // Added after the digest was taken, so the body no longer matches it; a trailing space still
    // leaves JSON parseable.
    if (variant == Signature::TamperBody)
        reply.body.push_back(' ');
}

void ReplyWriter::frameConnection(ServerReply& reply, const ReplyDelivery& delivery, HttpConnection& connection) const
{
    std::string keepAlive = m_flags.keepAlive;
    // The rule's Keep-Alive and "Connection: close" replace the server's default, the last one in
    // the list deciding. They are not added as plain headers, because the connection writes those
    // lines itself; a Connection header with another value is dropped.
    for (const auto& [name, value] : delivery.extraHeaders) {
        if (equalsIgnoringCase(name, "Keep-Alive"))
            keepAlive = value;
        else if (equalsIgnoringCase(name, "Connection") && equalsIgnoringCase(value, "close"))
            keepAlive = "close";
        else if (!equalsIgnoringCase(name, "Connection"))
            reply.headers.emplace_back(name, value);
    }
    // "close" and "none" are settings, not header values: "none" keeps the connection open without
    // announcing it, and other text is sent as the Keep-Alive value.
    if (keepAlive == "close")
        connection.setCloseAfterReply();
    else if (keepAlive == "none")
        connection.setKeepAlive(std::nullopt);
    else
        connection.setKeepAlive(keepAlive);
}

bool ReplyWriter::shouldGzip(const ServerReply& reply, const ReplyDelivery& delivery, HttpConnection& connection) const
{
    // Forced and corrupt gzip ignore the body's size and what the client accepts.
    if (delivery.gzip == ReplyDelivery::Gzip::Force || delivery.gzip == ReplyDelivery::Gzip::Corrupt)
        return true;
    if (delivery.gzip != ReplyDelivery::Gzip::Auto || !reply.mayGzip || !m_flags.gzipReplies)
        return false;
    std::string accepted = connection.request().acceptEncoding;
    std::transform(accepted.begin(), accepted.end(), accepted.begin(), [](unsigned char c) { return std::tolower(c); });
    // The threshold itself is not compressed: 1024 bytes go out plain, 1025 may be packed.
    return reply.body.size() > kGzipThresholdBytes && accepted.find("gzip") != std::string::npos;
}

WrittenReply ReplyWriter::write(ServerReply reply, const ReplySigning& signing, const ReplyDelivery& delivery,
    HttpConnection& connection, httplib::Response& response) const
{
    sign(reply, signing, delivery.signature);
    frameConnection(reply, delivery, connection);
    // Copied before the body is moved away and before Content-Encoding is set, so the record shows
    // the signed, possibly tampered, but unencoded reply.
    WrittenReply written { reply.headers, reply.body, false };

    // Both waits add up: a delay of 2 seconds with a 5 second stall before the headers gives 7.
    double wait
        = delivery.delaySeconds + (delivery.stall == ReplyDelivery::Stall::BeforeHeaders ? delivery.stallSeconds : 0);
    if (!connection.registry().pause(wait) || delivery.drop == ReplyDelivery::Drop::BeforeHeaders) {
        // The caller ends the connection once it has recorded the exchange.
        written.dropped = true;
        return written;
    }

    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name, value);
    // The reply's own body is not sent here, though the record still holds it.
    if (delivery.gzip == ReplyDelivery::Gzip::Bomb) {
        response.set_header("Content-Encoding", "gzip");
        deliverBomb(delivery.bombInflatedBytes, reply.contentType, response);
        return written;
    }

    bool gzip = shouldGzip(reply, delivery, connection);
    std::string wire = std::move(reply.body);
    if (gzip) {
        wire = delivery.gzip == ReplyDelivery::Gzip::Corrupt ? corruptGzip(wire) : gzipBytes(wire);
        response.set_header("Content-Encoding", "gzip");
    }

    bool paced = delivery.drop == ReplyDelivery::Drop::MidBody || delivery.stall == ReplyDelivery::Stall::MidBody
        || delivery.bytesPerSecond > 0;
    if (!paced && !delivery.chunked) {
        response.set_content(wire, reply.contentType);
        return written;
    }

    auto pacer = std::make_shared<BodyPacer>();
    pacer->body = std::make_shared<const std::string>(std::move(wire));
    pacer->connection = &connection;
    pacer->bytesPerSecond = delivery.bytesPerSecond;
    // Rounds down: a body of 1001 bytes is cut or stalled after 500.
    size_t half = pacer->body->size() / 2;
    if (delivery.drop == ReplyDelivery::Drop::MidBody)
        pacer->cutAt = half;
    if (delivery.stall == ReplyDelivery::Stall::MidBody) {
        pacer->stallAt = half;
        pacer->stallSeconds = delivery.stallSeconds;
    }
    if (delivery.chunked) {
        response.set_chunked_content_provider(reply.contentType, [pacer](size_t offset, httplib::DataSink& sink) {
            // Chunked framing has no length, so done() must mark the end. With a cut set this
            // branch is skipped and step() drops the connection instead, leaving the body
            // unterminated.
            if (offset >= pacer->body->size() && pacer->cutAt == std::string::npos) {
                sink.done();
                return true;
            }
            return pacer->step(offset, sink);
        });
        return written;
    }
    // An empty body cut "mid-body" still announces a byte that never comes.
    size_t announced = std::max<size_t>(pacer->body->size(), pacer->cutAt == std::string::npos ? 0 : 1);
    // The full length is announced even when a cut is set: of 1000 announced bytes only 500
    // arrive, which the client can tell from a complete reply.
    response.set_content_provider(announced, reply.contentType,
        [pacer](size_t offset, size_t, httplib::DataSink& sink) { return pacer->step(offset, sink); });
    return written;
}

} // namespace gameserver
