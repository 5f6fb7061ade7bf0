/*
 * Sends product requests and payments to the device's shared payment queue and turns its callbacks
 * into cached state and delegate calls. An answer updates the product cache, the pending
 * identifiers and the request count first and reaches the delegate last, so the delegate sees the
 * new state. Transactions come only through the observer that setDelegate registers. The callbacks
 * given to the queue hold the store weakly and do nothing once it is gone. No state is locked
 * here, so calls and callbacks belong on one thread.
 */
#include "base/core/LAppStore.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SharedSlot.h"

namespace {

} // namespace

Ref<LAppStore> LAppStore::sharedStore()
{
    static platform::SharedSlot<Ref<LAppStore>> slot;
    Ref<LAppStore>& store = slot.value();
    if (!store)
        store = makeRef<LAppStore>();
    return store;
}

LAppStore::~LAppStore()
{
    // An m_observer of 0 means that nothing is registered, as before the first delegate or after
    // it was cleared.
    if (m_queue && m_observer)
        m_queue->removeObserver(m_observer);
}

void LAppStore::setDelegate(LAppStoreDelegate* delegate)
{
    // The observer number belongs to the queue that gave it out, so it is removed before m_queue
    // is replaced below. Zeroing it keeps the destructor from removing it a second time when the
    // new delegate is null.
    if (m_delegate && m_queue && m_observer) {
        m_queue->removeObserver(m_observer);
        m_observer = 0;
    }
    // Stored before addObserver, so transactions delivered during registration would already find
    // the new delegate.
    m_delegate = delegate;
    if (!m_delegate)
        return;
    // The queue of the device now (the data reset makes a new one).
    m_queue = platform::PaymentQueue::shared();
    Weak<LAppStore> self(this);
    m_observer = m_queue->addObserver(
        [self](const std::vector<platform::StoreTransaction>& updated) {
            if (Ref<LAppStore> store = self.lock())
                store->transactionsUpdated(updated);
        },
        [self](const std::vector<platform::StoreTransaction>& removed) {
            if (Ref<LAppStore> store = self.lock())
                store->transactionsRemoved(removed);
        });
}

bool LAppStore::isDisabled() const
{
    return !platform::PaymentQueue::canMakePayments();
}

void LAppStore::requestProducts(const std::set<std::string>& identifiers)
{
    // Returns before anything is marked pending or counted, and the delegate is not told; a caller
    // that waits for an answer has to check isDisabled itself.
    if (isDisabled()) {
        LLOG_INFO(LogGroup::AppStore, "App Store purchasing is unavailable.");
        return;
    }
    m_pendingProducts.insert(identifiers.begin(), identifiers.end());
    announcePendingProducts();
    // Counts requests, not identifiers: two requests for the same three products make the count 2
    // but leave three pending identifiers. It is raised before the queue is asked, so even an
    // immediate answer finds it counted.
    ++m_requestCount;
    Weak<LAppStore> self(this);
    platform::PaymentQueue::shared()->requestProducts(
        std::vector<std::string>(identifiers.begin(), identifiers.end()),
        [self](std::vector<platform::StoreProduct> products, std::vector<std::string> invalid) {
            if (Ref<LAppStore> store = self.lock())
                store->productsAnswered(products, invalid);
        },
        [self](const platform::Error& error) {
            if (Ref<LAppStore> store = self.lock())
                store->productsFailed(error);
        });
}

// Only the log tells of a failure: neither the delegate nor the observers of the pending products
// are called, and lastUpdated keeps its value.
void LAppStore::productsFailed(const platform::Error& error)
{
    --m_requestCount;
    LLOG_ERROR(LogGroup::AppStore, "App Store product request failure: %@", error.localizedDescription());
}

void LAppStore::productsAnswered(
    const std::vector<platform::StoreProduct>& products, const std::vector<std::string>& invalid)
{
    --m_requestCount;
    std::set<std::string> answered;
    for (const platform::StoreProduct& product : products) {
        // emplace does nothing for an identifier already in the map, so a changed price shows only
        // after the cached product has been removed and requested again.
        m_products.emplace(product.identifier, product); // the first answer is kept
        answered.insert(product.identifier);
    }
    // Runs after the valid products, so an identifier found in both lists ends up out of the
    // cache.
    for (const std::string& identifier : invalid) {
        m_products.erase(identifier);
        answered.insert(identifier);
    }
    m_lastUpdated = platform::Clock::shared().wallTime();
    // Clears only what this answer named; identifiers it passed over, or that belong to another
    // open request, stay pending.
    for (const std::string& identifier : answered)
        m_pendingProducts.erase(identifier);
    announcePendingProducts();
    if (m_delegate)
        m_delegate->appStore_receivedProducts_invalidIdentifiers(*this, products, invalid);
}

// The notification carries the store and no identifiers; receivers read pendingProducts(). It is
// posted after each request and answer, even when the set came out the same.
void LAppStore::announcePendingProducts()
{
    platform::NotificationCenter::defaultCenter().postNotificationName_object(
        kPendingProductsChanged, Ref<platform::Object>(this));
}

std::optional<platform::StoreProduct> LAppStore::productForIdentifier(const std::string& identifier) const
{
    auto found = m_products.find(identifier);
    if (found == m_products.end())
        return std::nullopt;
    return found->second;
}

std::vector<platform::StoreProduct> LAppStore::allProducts() const
{
    // Every string starts with the empty prefix, so this returns the whole cache, in the map's
    // identifier order.
    return productsWithPrefix({});
}

std::vector<platform::StoreProduct> LAppStore::productsWithPrefix(std::string_view prefix) const
{
    std::vector<platform::StoreProduct> found;
    for (const auto& [identifier, product] : m_products) {
        if (identifier.starts_with(prefix))
            found.push_back(product);
    }
    return found;
}

void LAppStore::removeProductsWithPrefix(std::string_view prefix)
{
    std::erase_if(m_products, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

void LAppStore::purchaseProduct(const platform::StoreProduct& product)
{
    platform::PaymentQueue::shared()->addPayment(product.identifier);
}

void LAppStore::completePurchase(const platform::StoreTransaction& transaction)
{
    platform::PaymentQueue::shared()->finishTransaction(transaction.identifier);
}

std::set<std::string> LAppStore::unfinishedTransactionIdentifiers() const
{
    std::set<std::string> identifiers;
    for (const platform::StoreTransaction& transaction : platform::PaymentQueue::shared()->transactions())
        identifiers.insert(transaction.identifier);
    return identifiers;
}

void LAppStore::transactionsUpdated(const std::vector<platform::StoreTransaction>& transactions)
{
    for (const platform::StoreTransaction& transaction : transactions) {
        // The delegate may go (or change) while an earlier transaction is handled.
        LAppStoreDelegate* delegate = m_delegate;
        switch (transaction.state) {
        case platform::StoreTransaction::State::Purchasing:
            if (delegate)
                delegate->appStore_willPurchase(*this, transaction);
            break;
        case platform::StoreTransaction::State::Purchased:
        case platform::StoreTransaction::State::Restored:
            if (delegate)
                delegate->appStore_didPurchase(*this, transaction);
            break;
        case platform::StoreTransaction::State::Failed:
            if (delegate)
                delegate->appStore_failedTransaction(*this, transaction);
            // Comes after the delegate's call, so the delegate handles the failure while the
            // transaction is still unfinished. Purchased and restored ones are not finished here:
            // they stay on the queue until completePurchase is called for them.
            completePurchase(transaction);
            break;
        }
    }
}

void LAppStore::transactionsRemoved(const std::vector<platform::StoreTransaction>& transactions)
{
    for (const platform::StoreTransaction& transaction : transactions) {
        // Read anew for each transaction, because the call before may have cleared or changed the
        // delegate.
        if (m_delegate)
            m_delegate->appStore_completedTransaction(*this, transaction);
    }
}

std::string LAppStore::localizedPrice(const platform::StoreProduct& product)
{
    // The currency of the price locale's region.
    std::string_view region = product.locale.size() >= 5 ? std::string_view(product.locale).substr(3, 2) : "US";
    const char* symbol = "$";
    if (region == "GB")
        symbol = "\u00a3";
    else if (region == "JP")
        symbol = "\u00a5";
    else if (region == "DE" || region == "FR" || region == "ES" || region == "IT" || region == "NL" || region == "IE"
        || region == "AT" || region == "FI" || region == "PT" || region == "BE")
        symbol = "\u20ac";
    return platform::stringWithFormat("%s%.2f", symbol, product.price);
}
