#pragma once

// The inbox paths, all signed and acting for the session's user:
//   "messaging/retrieve"  the caller's undeleted messages created in [sinceTime,
//                         now), oldest first, and "serverTime" now; a test rule's
//                         {"duplicate": true} sends each record twice
//   "messaging/delete"    deletes the given ids addressed to the caller (others are
//                         ignored; deleting twice confirms again)
//   "messaging/send"      stores one message per element, from the session's user;
//                         players may send only "GrantFriendGift"

#include "gameserver/GameEndpoint.h"

namespace gameserver {

class ServerFlags;
class ServerStore;

class MessagingRetrieveEndpoint final : public GameEndpoint {
public:
    MessagingRetrieveEndpoint(ServerStore& store, const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
};

class MessagingDeleteEndpoint final : public GameEndpoint {
public:
    explicit MessagingDeleteEndpoint(ServerStore& store);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
};

class MessagingSendEndpoint final : public GameEndpoint {
public:
    static constexpr size_t kMaxBodyBytes = 4096;

    MessagingSendEndpoint(ServerStore& store, const ServerFlags& flags);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    const ServerFlags& m_flags;
};

} // namespace gameserver
