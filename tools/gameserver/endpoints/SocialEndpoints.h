#pragma once

// The friends' paths, signed and acting for the session's user:
//   "user/getUserIds"   {"type", "externalIds"}: the accounts holding those logins
//                       (linked or registered), as {"idMappings": [{"userId",
//                       "externalId"}]}; logins no one holds are left out
//   "user/linkLogins"   {"additionalId", "additionalType", "currentId", "currentType"}:
//                       links the additional login to the caller's account, when the
//                       current login is the caller's own and no other account holds
//                       the additional one; {"success": bool, "error": text}

#include "gameserver/GameEndpoint.h"

namespace gameserver {

class ServerStore;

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
    explicit LinkLoginsEndpoint(ServerStore& store);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
};

} // namespace gameserver
