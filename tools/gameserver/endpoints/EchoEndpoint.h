#pragma once

// "test/echo" (test control only; signed and unsigned forms): answers the
// request's JSON object and the headers the server saw, so that tests can
// check the envelope end to end.

#include "gameserver/GameEndpoint.h"

namespace gameserver {

class EchoEndpoint final : public GameEndpoint {
public:
    EchoEndpoint();
    ServerReply handle(const GameRequest& request) override;
};

} // namespace gameserver
