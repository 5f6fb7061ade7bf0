#pragma once

// The friends' paths, signed and acting for the session's user:
//   "user/getUserIds"   {"type", "externalIds"}: the accounts holding those logins
//                       (linked or registered), as {"idMappings": [{"userId",
//                       "externalId"}]}; logins no one holds are left out
//   "user/linkLogins"   {"additionalId", "additionalType", "currentId", "currentType"}:
//                       links the additional login to the caller's account, when the
//                       current login is the caller's own and no other account holds
//                       the additional one; {"success": bool, "error": text}. An
//                       identity-service login ("GCR") also needs "additionalProof": the
//                       service's verification that the caller holds it (see
//                       platform::LocalPlayer::identityVerification), made for "QVL"
//                       within ten minutes of the server's time and signed by a key the
//                       server trusts (--identity-key); otherwise "success" false

#include "gameserver/GameEndpoint.h"

namespace gameserver {

class ServerFlags;
class ServerStore;

// Whether `type` is the identity service's login type, whose ids only a proof makes one's own.
bool needsIdentityProof(const std::string& loginType);

class GetUserIdsEndpoint final : public GameEndpoint {
public:
    static constexpr size_t kMaxExternalIds = 500;

    explicit GetUserIdsEndpoint(ServerStore& store);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
};

class LinkLoginsEndpoint final : public GameEndpoint {
public:
    LinkLoginsEndpoint(ServerStore& store, const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
};

} // namespace gameserver
