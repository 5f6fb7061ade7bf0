#pragma once

// Every request to the server passes here, in this order: route, test rule,
// application header, maintenance, release code, signature, session, body,
// endpoint, reply. Resource downloads under "/res/" take the route, rule and
// reply steps only; test control under "/__control/" bypasses it all.

#include "gameserver/EndpointTable.h"
#include "gameserver/FaultRule.h"
#include "gameserver/ReplyWriter.h"

#include <functional>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace gameserver {

class FaultRuleBook;
class RequestRecorder;
class ResourceFiles;
class ServerStore;
class TestControl;

class RequestPipeline {
public:
    static constexpr const char* kApplicationCode = "QVL";

    struct Services {
        const EndpointTable& endpoints;
        const MessageSigner& signer;
        ServerFlags& flags;
        FaultRuleBook& rules;
        RequestRecorder& recorder;
        ResourceFiles& resources;
        TestControl* control; // none without test control
        ServerStore& store;
    };

    explicit RequestPipeline(Services services)
        : m_services(services)
    {
    }

    void serve(const httplib::Request& request, httplib::Response& response);

    // The largest request body accepted on a path, before the body is read.
    size_t bodyLimitFor(const std::string& path) const;

private:
    struct Exchange;

    ServerReply gameReply(Exchange& exchange);
    ServerReply resourceReply(Exchange& exchange);
    std::optional<ServerFault> checkEnvelope(const Exchange& exchange, const GameEndpoint& endpoint,
        const ServerFlags::Snapshot& flags, int64_t& userId) const;
    std::optional<ServerFault> checkSession(const Exchange& exchange, int64_t& userId) const;
    std::optional<ServerFault> checkReplay(const Exchange& exchange, const std::string& sessionKey) const;
    std::optional<ServerFault> checkSignature(const Exchange& exchange, const GameEndpoint& endpoint) const;
    std::optional<ServerFault> readBody(Exchange& exchange, const GameEndpoint& endpoint, GameRequest& request) const;
    bool takeRule(Exchange& exchange, ServerReply& replacement);
    void finish(Exchange& exchange, ServerReply reply, httplib::Response& response);

    Services m_services;
};

} // namespace gameserver
