#pragma once

// "util/checkTime" (signed): the server's time, for the client's clock.

#include "gameserver/GameEndpoint.h"

namespace gameserver {

class ServerFlags;

class CheckTimeEndpoint final : public GameEndpoint {
public:
    explicit CheckTimeEndpoint(const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

private:
    const ServerFlags& m_flags;
};

} // namespace gameserver
