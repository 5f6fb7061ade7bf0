#pragma once

// Test control under "/__control/" (only with --test-control): what tests
// observe (request records, counters, stored reports) and what they steer
// (rules, flags, the server clock).
//
//   GET|DELETE  requests[?since=N]   GET|DELETE stats     GET reports
//   GET|POST|DELETE rules            GET|POST flags       GET|POST clock
//   GET|POST messages (inject {"toUserId", "fromUserId", "messageType", "body"})
//   GET datasets      POST sessions ({"key", "userId"})   POST sessions/<key>/expire|end
//   GET sessions (every stored session without its key)
//   POST users/<id>/split ({"testId", "groupId"})
//   GET receipts      POST receipts/reject ({"count": n}: the next n deposits answer 0)
//   GET users/<id>/checkins
//   GET|POST logins (the linked logins [{"type", "id", "userId"}]; POST links one, as
//                    "user/linkLogins" would for that user)
//   POST identity-keys ({"publicKey": PEM}: proofs of identity-service logins signed
//                       with that key are trusted too)

#include "gameserver/ServerReply.h"

#include "platform/foundation/Object.h"

#include <string>

namespace gameserver {

class ConnectionRegistry;
class FaultRuleBook;
class RequestRecorder;
class ServerFlags;
class ServerStore;

class TestControl : public platform::Object {
public:
    TestControl(ServerFlags& flags, FaultRuleBook& rules, RequestRecorder& recorder, ConnectionRegistry& connections,
        ServerStore& store);

    // `path` follows "/__control/"; `since` is the query parameter of "requests".
    ServerReply handle(
        const std::string& method, const std::string& path, const std::string& body, const std::string& since);

private:
    ServerReply requests(const std::string& method, const std::string& since);
    ServerReply stats(const std::string& method);
    ServerReply rules(const std::string& method, const std::string& body);
    ServerReply flags(const std::string& method, const std::string& body);
    ServerReply clock(const std::string& method, const std::string& body);
    ServerReply messages(const std::string& method, const std::string& body);
    ServerReply logins(const std::string& method, const std::string& body);
    ServerReply sessions(const std::string& method, const std::string& path, const std::string& body);
    ServerReply users(const std::string& method, const std::string& path, const std::string& body);
    ServerReply receipts(const std::string& method, const std::string& path, const std::string& body);

    ServerFlags& m_flags;
    FaultRuleBook& m_rules;
    RequestRecorder& m_recorder;
    ConnectionRegistry& m_connections;
    Ref<ServerStore> m_store;
};

} // namespace gameserver
