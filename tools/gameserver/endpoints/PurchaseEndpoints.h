#pragma once

// "currency/deposit" (signed, for the session's user): a receipt of the store stand-in
// is verified (its signature under the server's signing key, a product of the game's
// prefix) and answered with a "transactionId", the same one every time for one store
// transaction; anything else, or a rejection test control asked for, answers
// {"transactionId": 0}. A rejection is a normal reply, not a fault.

#include "gameserver/GameEndpoint.h"
#include "gameserver/MessageSigner.h"

namespace gameserver {

class ServerStore;

class DepositEndpoint final : public GameEndpoint {
public:
    static constexpr size_t kMaxBodyBytes = 64 * 1024;
    static constexpr size_t kMaxTransactionIdBytes = 64;
    static constexpr size_t kMaxProductIdBytes = 200;

    DepositEndpoint(ServerStore& store, const SigningKey& key, std::string productPrefix);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    std::vector<uint8_t> m_key;
    std::string m_productPrefix;
};

} // namespace gameserver
