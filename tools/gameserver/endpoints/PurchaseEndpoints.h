#pragma once

// "currency/deposit" (signed, for the session's user): a receipt of the store stand-in
// is verified (signed by the store's own key, whose public half the server is given; a
// product of the game's prefix) and answered with a "transactionId", the same one every time for one store
// transaction, with what the receipt signs: "storeTransactionId" and "productId". The game
// credits those, not the transaction the receipt came in (the device's queue is the player's
// to edit). Anything else, or a rejection test control asked for, answers
// {"transactionId": 0}. A rejection is a normal reply, not a fault.

#include "gameserver/GameEndpoint.h"

namespace gameserver {

class ServerStore;

class DepositEndpoint final : public GameEndpoint {
public:
    static constexpr size_t kMaxBodyBytes = 64 * 1024;
    static constexpr size_t kMaxTransactionIdBytes = 64;
    static constexpr size_t kMaxProductIdBytes = 200;

    // `receiptKey`: the store's public key (PEM); empty: every receipt is refused.
    DepositEndpoint(ServerStore& store, std::string receiptKey, std::string productPrefix);
    ServerReply handle(const GameRequest& request) override;

private:
    Ref<ServerStore> m_store;
    std::string m_receiptKey;
    std::string m_productPrefix;
};

} // namespace gameserver
