#pragma once

// A reply before it is written: status, headers and body, and how a test rule
// wants it delivered (encoded, trickled, stalled, cut off, signed wrongly).

#include "gameserver/HttpConnection.h"
#include "gameserver/ServerFault.h"

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace gameserver {

struct ReplyDelivery {
    enum class Gzip { Auto, Force, Corrupt, Bomb };
    enum class Drop { None, BeforeHeaders, MidBody };
    enum class Stall { None, BeforeHeaders, MidBody };
    enum class Signature { Normal, OmitEcho, WrongEcho, FlipByte, TamperBody, None };

    Gzip gzip = Gzip::Auto;
    uint64_t bombInflatedBytes = uint64_t(1) << 30;
    Drop drop = Drop::None;
    Stall stall = Stall::None;
    double stallSeconds = 0;
    double delaySeconds = 0;
    uint64_t bytesPerSecond = 0; // 0: as fast as the socket takes it
    bool chunked = false;
    Signature signature = Signature::Normal;
    HeaderList extraHeaders; // "Keep-Alive" and "Connection" replace the server's own
};

struct ServerReply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    HeaderList headers;
    // Resources are sent as stored unless a rule forces an encoding.
    bool mayGzip = true;

    static ServerReply json(const platform::Value& value, int status = 200);
    static ServerReply fault(const ServerFault& fault);
    static ServerReply empty(int status = 200);
};

} // namespace gameserver
