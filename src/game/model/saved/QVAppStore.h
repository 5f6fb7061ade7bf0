#pragma once

// The saved in-app purchase model ("appStore") and the App Store wrapper's delegate. A
// purchased transaction's receipt is verified by the server ("currency/deposit"); only
// an accepted one is applied (currency, an inventory object, a pet, a lock, by the
// product identifier's kind), recorded as pending, written to the save file and then
// finished. A transaction delivered again is never applied twice: pending ones are
// completed, verified ones only finished, and one being verified is left to that
// verification. A refused receipt or a failed request leaves the transaction unfinished,
// so the queue offers it again at the next start.
//
// A transaction is finished only once the save file holds its credit: when the save
// fails (a full disk) it stays unfinished and pending, and the next start completes it
// from the save file, or credits it then if the credit never reached the file.
//
// What is credited is what the server verified: the product the receipt signs, once per
// transaction identifier the receipt signs. The transaction the receipt comes in (its
// identifier, its product) is the device's queue's, which the player can edit.
//
// Saved: "pnd" (transaction identifier -> the product credited: applied, not yet seen
// finished), "verf" (identifiers applied and saved) and "crd" (the signed transaction
// identifiers of the newest kMaxCreditedTransactions receipts ever credited, oldest
// first). The server answers a receipt sent again alike on purpose, so a receipt put back
// into the device's queue, under its own transaction or a new one, would be credited
// again without "crd"; a transaction whose receipt is listed there is only finished. The
// store's transaction is the one its receipt signs, so a save written before "crd" was
// keyed by signed identifiers reads alike, and a save without "crd" reads as having
// credited the pending and verified ones.

#include "base/core/LAppStore.h"
#include "game/model/saved/QVKeptRecord.h"
#include "game/model/saved/QVPersistableGameModel.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

class QVAppStore : public QVPersistableGameModel, public LAppStoreDelegate {
    QV_PERSISTABLE_CLASS(QVAppStore)
public:
    // Every product identifier begins with it, then the kind.
    static constexpr std::string_view kProductPrefix = "org.example.quillvale";
    // How many credited transactions the save remembers.
    static constexpr size_t kMaxCreditedTransactions = 500;

    static std::string classNameToPersist() { return "AppStore"; }
    // A new, empty AppStore.
    static Ref<QVAppStore> createDefaultAppStore();
    // The model of the save game in use.
    static Ref<QVAppStore> localAppStore();
    ~QVAppStore() override;

    void startObservingStore();
    void stopObservingStore();

    const std::map<std::string, std::string>& pendingTransactions() const { return m_pending; }
    const std::set<std::string>& verifiedTransactions() const { return m_verified; }
    bool wasCredited(const std::string& transactionIdentifier) const
    {
        return m_credited.contains(transactionIdentifier);
    }
    // The kind of a product identifier (".currency", ".object", ".pet", ".lock"); empty
    // when it is not one of the game's.
    static std::string productKind(std::string_view productIdentifier);

    // LAppStoreDelegate
    void appStore_didPurchase(LAppStore& store, const platform::StoreTransaction& transaction) override;
    void appStore_failedTransaction(LAppStore& store, const platform::StoreTransaction& transaction) override;
    void appStore_completedTransaction(LAppStore& store, const platform::StoreTransaction& transaction) override;
    void appStore_receivedProducts_invalidIdentifiers(LAppStore& store,
        const std::vector<platform::StoreProduct>& products, const std::vector<std::string>& invalid) override;

    // Applying a verified purchase; each does nothing without a catalogue element.
    void applyCurrencyPurchase_product(
        const std::string& productIdentifier, const std::optional<platform::StoreProduct>& product);
    void applyObjectPurchase_product(
        const std::string& productIdentifier, const std::optional<platform::StoreProduct>& product);
    void applyPetPurchase_product(
        const std::string& productIdentifier, const std::optional<platform::StoreProduct>& product);
    void applyLockPurchase_product(
        const std::string& productIdentifier, const std::optional<platform::StoreProduct>& product);
    // Saves the game, moves a pending transaction to the verified ones, then finishes it;
    // leaves it unfinished (and pending) when the save cannot be written.
    void completeTransaction_appStore(const platform::StoreTransaction& transaction, LAppStore& store);

    // Tests and the shop probe: told of each step of a purchase ("applied", "saved",
    // "finished"; "not-saved" when the save failed) with the transaction identifier, so a
    // process can be ended there.
    using StepObserver = std::function<void(std::string_view step, const std::string& transaction)>;
    static void setStepObserver(StepObserver observer);

    static std::span<const std::string_view> ownPersistedKeys()
    {
        static constexpr std::string_view keys[] = { "pnd", "verf", "crd" };
        return keys;
    }
    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    void didDeserialize(int pass) override;
    std::string description() const override;

private:
    void verify(LAppStore& store, const platform::StoreTransaction& transaction);
    // `signedTransaction`, `signedProduct`: what the server found the receipt signs.
    void verified(LAppStore& store, const platform::StoreTransaction& transaction, int64_t serverTransactionId,
        const std::string& signedTransaction, const std::string& signedProduct);
    void applyPurchase(const std::string& kind, const std::string& productIdentifier,
        const std::optional<platform::StoreProduct>& product);
    void recordStoreAnalytics(const platform::StoreTransaction& transaction) const;
    static void step(std::string_view name, const std::string& transaction);
    void rememberCredited(const std::string& transactionIdentifier);

    std::map<std::string, std::string> m_pending;
    std::set<std::string> m_verified;
    std::deque<std::string> m_creditedOrder; // oldest first
    std::set<std::string> m_credited;
    // Transactions whose receipt is with the server now (not saved).
    std::set<std::string> m_verifying;
    QVKeptRecord m_keptRecord;
};
