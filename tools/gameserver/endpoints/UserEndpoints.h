#pragma once

// "user/register" and "user/login" (unsigned). Registration is idempotent on
// (app, type, id), so a client that registers again never loses its account. A
// login of a known id makes a new session (32 random hexadecimal characters) and
// ends every earlier session of that user; an unknown id answers "UNKNOWN_USER".

#include "gameserver/GameEndpoint.h"

namespace gameserver {

class ServerFlags;
class ServerStore;

class RegisterEndpoint final : public GameEndpoint {
public:
    RegisterEndpoint(ServerStore& store, const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
};

class LoginEndpoint final : public GameEndpoint {
public:
    LoginEndpoint(ServerStore& store, const ServerFlags& flags, double sessionHours);
    ServerReply handle(const GameRequest& request) override;

    // 32 lower-case hexadecimal characters from the system's random source.
    static std::string newSessionKey();

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
    double m_sessionHours;
};

// "type" is one of the four login types and "app" is "QVL"; the problem, or empty.
std::string loginIdentityProblem(const platform::Value& body);
// An identity-service login ("GCR") carries "proof", the service's verification of "id"
// (as "user/linkLogins" does); the problem, or empty.
std::string identityProofProblem(const platform::Value& body, const ServerFlags& flags);

} // namespace gameserver
