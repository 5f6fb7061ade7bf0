/*
 * Accepts a store receipt for the session's user: the text is verified with the receipt key, its
 * fields are checked, and the store deposits it. A refused receipt gets an ordinary reply with
 * "transactionId" 0, while faults are kept for a malformed request or a storage failure, so a
 * client must look at the number and not only at success.
 */
#include "gameserver/endpoints/PurchaseEndpoints.h"

#include "gameserver/ServerLog.h"
#include "gameserver/ServerStore.h"

#include "platform/services/PaymentQueue.h"

namespace gameserver {

namespace {

ServerReply depositAnswer(int64_t transactionId)
{
    return ServerReply::json(platform::Value::dictionary({ { "transactionId", transactionId } }));
}

} // namespace

DepositEndpoint::DepositEndpoint(ServerStore& store, std::string receiptKey, std::string productPrefix)
    : GameEndpoint({ .signing = Traits::Signing::Signed, .maxBodyBytes = kMaxBodyBytes })
    , m_store(&store)
    , m_receiptKey(std::move(receiptKey))
    , m_productPrefix(std::move(productPrefix))
{
    if (m_receiptKey.empty())
        ServerLog::shared().info("deposit: no receipt key was given (--receipt-key): every receipt is refused");
}

ServerReply DepositEndpoint::handle(const GameRequest& request)
{
    const platform::Value& receipt = request.body["receipt"];
    if (!receipt.isString())
        return ServerReply::fault(ServerFault::validationError("\"receipt\" must be the receipt's Base64 text"));
    // Asked only once the request has a receipt text and before verification, so a refusal that a
    // test requested does not depend on the receipt's content.
    if (m_store->takeDepositRejection()) {
        ServerLog::shared().info("deposit: refused as test control asked");
        return depositAnswer(0);
    }
    platform::Value document = platform::PaymentQueue::verifiedReceipt(receipt.stringValue(), m_receiptKey);
    const platform::Value& transaction = document["transaction_id"];
    const platform::Value& product = document["product_id"];
    // A document that lacks these fields fails the type tests and is refused here as well. The dot
    // after the prefix matters: with prefix "game", "game.coins" passes but "gamer.coins" does
    // not.
    if (!transaction.isString() || transaction.stringValue().empty()
        || transaction.stringValue().size() > kMaxTransactionIdBytes || !product.isString()
        || product.stringValue().size() > kMaxProductIdBytes
        || !product.stringValue().starts_with(m_productPrefix + ".")) {
        ServerLog::shared().info("deposit: a receipt that is not ours, or ill-formed, is refused");
        return depositAnswer(0);
    }
    platform::Expected<int64_t> deposited
        = m_store->depositReceipt(transaction.stringValue(), product.stringValue(), request.userId);
    if (!deposited) {
        ServerLog::shared().error("store: %@", deposited.error().localizedDescription());
        return ServerReply::fault(ServerFault::unknownError("the receipt could not be stored"));
    }
    // The store can also decline without an error by returning 0, which goes out as the same
    // refusal.
    if (*deposited == 0)
        return depositAnswer(0);
    platform::Value answer = platform::Value::dictionary({ { "transactionId", *deposited },
        { "storeTransactionId", transaction.stringValue() }, { "productId", product.stringValue() } });
    return ServerReply::json(std::move(answer));
}

} // namespace gameserver
