#pragma once

// The in-app purchase wrapper over the device's payment queue: it asks for products
// and caches them by identifier (the first answer for an identifier is kept; an
// identifier answered invalid is dropped), starts payments, and, while it has a
// delegate, observes the payment queue and reports each transaction to it (a restored
// one as a purchased one). A failed transaction is finished here whatever the delegate
// does. A failed product request is logged and dropped; its identifiers stay pending. One shared instance; the
// delegate is not owned (it clears itself when it goes away).
//
//   LAppStore::sharedStore()->requestProducts({ "org.example.quillvale.currency.gems_small" });
//   LAppStore::sharedStore()->setDelegate(model.get());
//   LAppStore::sharedStore()->purchaseProduct(*LAppStore::sharedStore()->productForIdentifier(id));

#include "platform/foundation/Object.h"
#include "platform/services/PaymentQueue.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class LAppStore;

class LAppStoreDelegate {
public:
    virtual ~LAppStoreDelegate() = default;
    // A purchased (or restored) transaction.
    virtual void appStore_didPurchase(LAppStore& store, const platform::StoreTransaction& transaction) = 0;
    virtual void appStore_willPurchase(LAppStore&, const platform::StoreTransaction&) { }
    virtual void appStore_failedTransaction(LAppStore&, const platform::StoreTransaction&) { }
    // The transaction was taken off the queue (finished).
    virtual void appStore_completedTransaction(LAppStore&, const platform::StoreTransaction&) { }
    virtual void appStore_receivedProducts_invalidIdentifiers(
        LAppStore&, const std::vector<platform::StoreProduct>&, const std::vector<std::string>&)
    {
    }
};

class LAppStore : public platform::Object {
public:
    // Posted (object: the wrapper) whenever the pending products change.
    static constexpr std::string_view kPendingProductsChanged = "pendingProducts";

    static Ref<LAppStore> sharedStore();
    ~LAppStore() override;

    LAppStoreDelegate* delegate() const { return m_delegate; }
    // Stops observing the queue for the old delegate; observes it for a new one (the queue
    // then delivers the transactions a previous run left unfinished).
    void setDelegate(LAppStoreDelegate* delegate);

    bool isDisabled() const;
    void requestProducts(const std::set<std::string>& identifiers);
    std::optional<platform::StoreProduct> productForIdentifier(const std::string& identifier) const;
    std::vector<platform::StoreProduct> allProducts() const;
    std::vector<platform::StoreProduct> productsWithPrefix(std::string_view prefix) const;
    void removeAllProducts() { m_products.clear(); }
    void removeProductsWithPrefix(std::string_view prefix);
    const std::set<std::string>& pendingProducts() const { return m_pendingProducts; }
    int pendingProductRequestCount() const { return m_requestCount; }
    // Device time (seconds since 1970) of the last product answer; 0 before the first.
    double lastUpdated() const { return m_lastUpdated; }

    void purchaseProduct(const platform::StoreProduct& product);
    void completePurchase(const platform::StoreTransaction& transaction);
    // The identifiers of the transactions the device's queue still holds (not yet finished).
    std::set<std::string> unfinishedTransactionIdentifiers() const;

    // "%@%.2f": the currency symbol of the product's price locale and its price.
    static std::string localizedPrice(const platform::StoreProduct& product);

private:
    void productsAnswered(const std::vector<platform::StoreProduct>& products, const std::vector<std::string>& invalid);
    void productsFailed(const platform::Error& error);
    void transactionsUpdated(const std::vector<platform::StoreTransaction>& transactions);
    void transactionsRemoved(const std::vector<platform::StoreTransaction>& transactions);
    void announcePendingProducts();

    LAppStoreDelegate* m_delegate = nullptr;
    Ref<platform::PaymentQueue> m_queue;
    uint64_t m_observer = 0;
    std::map<std::string, platform::StoreProduct> m_products;
    std::set<std::string> m_pendingProducts;
    int m_requestCount = 0;
    double m_lastUpdated = 0;
};
