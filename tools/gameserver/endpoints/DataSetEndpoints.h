#pragma once

// The saved game's data set, signed and acting for the session's user only:
//   "data/get"  {"key": [keys]} (or one key as a text): the stored entries
//               {"key", "type", "value", "revision"} in request order, deleted and
//               missing entries left out
//   "data/set"  {"subRequest": [{"data": [entries], "transaction": bool}]}: an entry
//               is written when its "revision" equals the stored one (0 when absent)
//               and stored as revision + 1; {"success", "data": [{"key", "revision"}]}.
//               A call's sub-requests land together: one refused (a fault) or a storage
//               failure writes none of them.
// Keys are "qv.savegame.<the caller's user id>"; "ownerType" is "USER" and "ownerId"
// the caller.

#include "gameserver/GameEndpoint.h"

namespace gameserver {

class ServerStore;

class DataGetEndpoint final : public GameEndpoint {
public:
    explicit DataGetEndpoint(ServerStore& store);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
};

class DataSetEndpoint final : public GameEndpoint {
public:
    static constexpr size_t kMaxValueBytes = size_t(8) << 20;

    explicit DataSetEndpoint(ServerStore& store);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
};

// Whether the key is the caller's own saved game.
bool isOwnSaveGameKey(const std::string& key, int64_t userId);

} // namespace gameserver
