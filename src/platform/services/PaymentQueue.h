#pragma once

// The store (in-app purchase) stand-in: products, payments and receipts as the phone's
// store gives them.
//
// - Products come from share/quillvale/device/products.json in the bundle (an array of
//   {"identifier", "price", "locale", "title"}; Library/Device/products.json under the data
//   root replaces it when present). A request is answered after a short delay on the main
//   loop with the products found and the identifiers that are not products.
// - addPayment() starts a transaction: observers see it "purchasing", then, later, its
//   answer: the device queue's "purchase PRODUCT ok|failed|cancelled" for that product,
//   else a success (recorded as assumed). An unknown product fails.
// - Unfinished transactions are kept in Library/Device/payment-queue.json, so a process that
//   ends before finishTransaction() gets them again when its first observer is added.
// - A purchased transaction carries a receipt: Base64 of the JSON {"transaction_id",
//   "product_id", "purchase_date", "signature"}, the signature being HMAC-SHA1 (hex) of
//   "transaction_id&product_id&purchase_date" with the signing key the local game server
//   knows (QUILLVALE_SIGNING_KEY as 40 hexadecimal digits, else the development key).
// Every call and answer is recorded (service "store"). Main thread only.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <functional>
#include <map>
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
    enum class State { Purchasing, Purchased, Failed };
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
    void requestProducts(const std::vector<std::string>& identifiers, ProductsAnswer answer);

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

    // The receipt's document when its signature is right for `key` (20 bytes); null otherwise.
    static Value verifiedReceipt(const std::string& receipt, const std::vector<uint8_t>& key);
    static std::vector<uint8_t> signingKey();

    static constexpr double kAnswerDelay = 0.3;

private:
    std::vector<StoreProduct> loadProducts() const;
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
