#pragma once

// The local game server: a real HTTP/1.1 server on 127.0.0.1 that speaks the
// game's protocol, keeps its state in SQLite and serves a content pack, with
// test control when asked. Start it, read its port, stop it.

#include "gameserver/EndpointTable.h"
#include "gameserver/FaultRuleBook.h"
#include "gameserver/GameServerOptions.h"
#include "gameserver/RequestRecorder.h"
#include "gameserver/ServerFlags.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <functional>
#include <memory>
#include <thread>

namespace gameserver {

class GameHttpServer;
class RequestPipeline;
class ResourceFiles;
class ServerStore;
class TestControl;

class GameServer : public platform::Object {
public:
    explicit GameServer(GameServerOptions options);
    ~GameServer() override;

    // Binds 127.0.0.1 (or takes the listening socket of --listen-fd), opens the store and
    // the content and starts serving on a thread of its own. The port it listens on, or
    // why it could not start. `listening` is told the port as soon as the socket listens,
    // before the store and the content are opened: connections made from then on wait
    // for them.
    platform::Expected<int> start(const std::function<void(int port)>& listening = {});
    // Wakes every held connection, stops listening and joins every thread.
    void stop();

    int port() const { return m_port; }
    ServerFlags& flags() { return m_flags; }

private:
    void registerEndpoints();

    GameServerOptions m_options;
    MessageSigner m_signer;
    ServerFlags m_flags;
    FaultRuleBook m_rules;
    RequestRecorder m_recorder;
    EndpointTable m_endpoints;
    Ref<ServerStore> m_store;
    Ref<ResourceFiles> m_resources;
    Ref<TestControl> m_control;
    std::unique_ptr<RequestPipeline> m_pipeline;
    std::unique_ptr<GameHttpServer> m_http;
    std::thread m_listener;
    int m_port = 0;
};

} // namespace gameserver
