#pragma once

// The store (in-app purchase) stand-in: products, payments and receipts as the phone's
// store gives them.
//
// - Products come from share/quillvale/device/products.json in the bundle (an array of
//   {"identifier", "price", "locale", "title"}; Library/Device/products.json under the data
//   root replaces it when present). A request is answered after a short delay on the main
//   loop with the products found and the identifiers that are not products; with neither
//   file there is no store to ask, and the request fails.
// - addPayment() starts a transaction: observers see it "purchasing", then, later, its
//   answer: the device queue's "purchase PRODUCT ok|failed|cancelled" for that product,
//   else a success (recorded as assumed). An unknown product fails.
// - Unfinished transactions are kept in Library/Device/payment-queue.json, so a process that
//   ends before finishTransaction() gets them again when its first observer is added.
// - A purchased transaction carries a receipt: Base64 of the JSON {"transaction_id",
//   "product_id", "purchase_date", "signature"}, the signature being the Base64 Ed25519
//   signature of the three fields by the store's own key. The game never holds that key:
//   its private half stays in Library/Device/store-receipt-key.pem (owner only), made on
//   first use, and the game server that verifies receipts is given only the public half
//   (receiptPublicKeyPath()).
// - At most kMaxKeptTransactions kept transactions are read at launch, and the log says
//   what was dropped: failed ones first, then unanswered ones, the oldest first. A paid
//   (purchased or restored) one is never dropped, so more of those are all read.
// Every call and answer is recorded (service "store"). Main thread only.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* StoreErrorDomain = "StoreErrorDomain";
enum StoreErrorCode {
    StoreErrorUnknown = 0,
    StoreErrorClientInvalid = 1,
    StoreErrorPaymentCancelled = 2,
    StoreErrorPaymentInvalid = 3
};

struct StoreProduct {
    std::string identifier;
    double price = 0;
    std::string locale;
    std::string title;
};

struct StoreTransaction {
    // Restored: bought earlier and given back by the store (a kept transaction may say so).
    enum class State { Purchasing, Purchased, Failed, Restored };
    std::string identifier;
    std::string product;
    int quantity = 1;
    State state = State::Purchasing;
    double date = 0; // seconds since 1970
    std::string receipt; // Base64, purchased transactions only
    Error error; // failed transactions only

    static const char* stateName(State state);
};

class PaymentQueue : public Object {
public:
    PaymentQueue();
    static Ref<PaymentQueue> shared();

    using ProductsAnswer = std::function<void(std::vector<StoreProduct> products, std::vector<std::string> invalid)>;
    using ProductsFailure = std::function<void(const Error& error)>;
    // Without `failed`, a failed request is answered as one whose identifiers are all invalid.
    void requestProducts(
        const std::vector<std::string>& identifiers, ProductsAnswer answer, ProductsFailure failed = {});

    using Observer = std::function<void(const std::vector<StoreTransaction>& updated)>;
    // `removed` hears of the transactions finished (taken off the queue).
    uint64_t addObserver(Observer updated, Observer removed = {});
    void removeObserver(uint64_t token);

    // Purchases need the device's permission; always given here.
    static bool canMakePayments() { return true; }
    void addPayment(const std::string& product, int quantity = 1);
    void finishTransaction(const std::string& transactionIdentifier);
    // The transactions not yet finished.
    std::vector<StoreTransaction> transactions() const;

    // The receipt's document when the store's key signed it (`publicKeyPEM`: its public
    // half); null otherwise, and for a receipt longer than kMaxReceiptBytes.
    static Value verifiedReceipt(std::string_view receipt, std::string_view publicKeyPEM);
    // The file holding the public half of the store's receipt key (PEM), written to match
    // the private half, both made when missing. A game server verifying receipts is given it.
    static Expected<std::string> receiptPublicKeyPath();

    static constexpr double kAnswerDelay = 0.3;
    static constexpr size_t kMaxReceiptBytes = 16 * 1024;
    static constexpr size_t kMaxKeptTransactions = 100;

private:
    // None when there is no products file at all.
    std::optional<std::vector<StoreProduct>> loadProducts() const;
    void answerPayment(const std::string& transactionIdentifier);
    void notify(const std::vector<StoreTransaction>& transactions, bool removed = false);
    void save() const;
    StoreTransaction* find(const std::string& identifier);

    std::vector<StoreTransaction> m_transactions;
    uint64_t m_nextTransaction;
    std::map<uint64_t, std::pair<Observer, Observer>> m_observers; // updated, removed
    uint64_t m_nextObserver = 1;
    bool m_redelivered = false;
};

} // namespace platform
