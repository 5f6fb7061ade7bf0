#pragma once

// "util/report": plain-text lines and crash reports from clients, kept in the
// store with their arrival time and peer. Anyone can post (nothing in the
// request proves who sent it), so bodies are bounded and treated as data.

#include "gameserver/GameEndpoint.h"

namespace gameserver {

class ServerFlags;
class ServerStore;

class ReportEndpoint final : public GameEndpoint {
public:
    static constexpr size_t kMaxReportBytes = size_t(1) << 20;

    ReportEndpoint(ServerStore& store, const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
};

} // namespace gameserver
