/*
 * Turns App Store deliveries into credited purchases and keeps the records that stop one from
 * being credited twice. A newly delivered transaction goes from the delegate callback to a server
 * request; the accepted answer applies the purchase, records it, saves the game and only then
 * finishes the transaction. The pending, verified and credited records decide at each delivery
 * whether to verify, save again or just finish. They are loaded and saved with the model, while
 * the set of receipts now at the server lives only in memory. Observation should begin after the
 * saved records are loaded, since it prunes them against the store's unfinished transactions.
 */
#include "game/model/saved/QVAppStore.h"

#include "base/core/LLogMacro.h"
#include "base/network/LNetworkRequests.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVAppStoreServices.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

namespace {

// Falls back to the key itself when there is no string table, so an alert always has some text to
// show.
std::string appStoreText(std::string_view key)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey(key) : std::string(key);
}

Ref<QVPurchaseInterfaceServices> purchaseInterface()
{
    return platform::Services::get<QVPurchaseInterfaceServices>();
}

// One observer slot for the whole process, created at first use. It is returned by reference so
// that setStepObserver can assign through it and step can read it.
QVAppStore::StepObserver& stepObserver()
{
    static platform::SharedSlot<QVAppStore::StepObserver> slot;
    return slot.value();
}

// The set is walked in sorted order, so equal contents always give the same saved array.
platform::Value idList(const std::set<std::string>& ids)
{
    platform::Value list = platform::Value::array();
    for (const std::string& id : ids)
        list.append(id);
    return list;
}

} // namespace

Ref<QVAppStore> QVAppStore::createDefaultAppStore()
{
    return makeRef<QVAppStore>();
}

Ref<QVAppStore> QVAppStore::localAppStore()
{
    return QVSaveGame::localAppStore();
}

// The store was given a plain `this`, so the model has to withdraw itself before it goes away.
QVAppStore::~QVAppStore()
{
    stopObservingStore();
}

void QVAppStore::startObservingStore()
{
    Ref<LAppStore> store = LAppStore::sharedStore();
    store->setDelegate(this);
    // A transaction finished by an earlier run whose save file was written before it saw the
    // end (the save comes first, then the finish) is never delivered again: its record would
    // stay, and a pending one would keep its product "still being applied" for ever.
    const std::set<std::string> unfinished = store->unfinishedTransactionIdentifiers();
    // Both sets are pruned and the two counts added. With A and B pending and only B unfinished, A
    // is erased, the sum is 1 and the model is marked dirty. The credited identifiers are left
    // alone on purpose: if A is ever delivered again, it is still known as paid out.
    const size_t erased = std::erase_if(m_pending, [&](const auto& entry) { return !unfinished.contains(entry.first); })
        + std::erase_if(m_verified, [&](const std::string& identifier) { return !unfinished.contains(identifier); });
    if (erased)
        markDirty();
}

void QVAppStore::stopObservingStore()
{
    Ref<LAppStore> store = LAppStore::sharedStore();
    // Another model may have become the delegate since, for instance after a different save was
    // put in use. Clearing without this test would cut that one off from the store.
    if (store->delegate() == this)
        store->setDelegate(nullptr);
}

void QVAppStore::setStepObserver(StepObserver observer)
{
    stepObserver() = std::move(observer);
}

void QVAppStore::step(std::string_view name, const std::string& transaction)
{
    // An empty function tests false, so steps cost nothing when no observer is set.
    if (const StepObserver& observer = stepObserver())
        observer(name, transaction);
}

std::string QVAppStore::productKind(std::string_view productIdentifier)
{
    // For "org.example.quillvale.currency.small" the rest is ".currency.small". It starts with
    // ".currency" (9 characters) and has a dot at index 9, so the kind is ".currency". A rest of
    // ".currencypack" has a 'p' there and yields the empty string, as does an identifier without
    // the prefix.
    if (!productIdentifier.starts_with(kProductPrefix))
        return {};
    std::string_view rest = productIdentifier.substr(kProductPrefix.size());
    for (std::string_view kind : { ".currency", ".object", ".pet", ".lock" }) {
        // The kind is a whole part of the name: ".currency" or ".currency.<anything>".
        if (rest.starts_with(kind) && (rest.size() == kind.size() || rest[kind.size()] == '.'))
            return std::string(kind);
    }
    return {};
}

// The set answers lookups and the deque holds the age order; both must change together. An
// identifier already known returns early and keeps its old place, so it is not renewed. With 500
// remembered, a 501st pushes out the oldest from both containers.
void QVAppStore::rememberCredited(const std::string& transactionIdentifier)
{
    if (!m_credited.insert(transactionIdentifier).second)
        return;
    m_creditedOrder.push_back(transactionIdentifier);
    while (m_creditedOrder.size() > kMaxCreditedTransactions) {
        m_credited.erase(m_creditedOrder.front());
        m_creditedOrder.pop_front();
    }
}

// ---- Transactions -----------------------------------------------------------------------

void QVAppStore::appStore_didPurchase(LAppStore& store, const platform::StoreTransaction& transaction)
{
    // The order of these tests matters. Pending and verified transactions are normally in the
    // credited set too, so testing that set first would finish a pending one without making sure
    // that its credit has been saved. A verified one has already been through a successful save
    // and needs only the finish.
    if (m_verified.contains(transaction.identifier)) {
        recordStoreAnalytics(transaction);
        store.completePurchase(transaction);
        return;
    }
    if (m_pending.contains(transaction.identifier)) {
        // Already applied, so only the save and the finish are tried again; nothing is sent to the
        // server.
        completeTransaction_appStore(transaction, store);
        purchaseInterface()->hideActivityIndicator();
        return;
    }
    // Credited and finished before, and put back into the queue since: finished again only.
    if (m_credited.contains(transaction.identifier)) {
        LLOG_ERROR(LogGroup::AppStore, "App Store transaction %@ was credited before; it is not credited again",
            transaction.identifier);
        recordStoreAnalytics(transaction);
        store.completePurchase(transaction);
        return;
    }
    // Delivered again while its receipt is with the server: that answer completes it.
    if (m_verifying.contains(transaction.identifier)) {
        LLOG_INFO(LogGroup::AppStore, "App Store transaction %@ is being verified already", transaction.identifier);
        return;
    }
    verify(store, transaction);
}

void QVAppStore::verify(LAppStore& store, const platform::StoreTransaction& transaction)
{
    purchaseInterface()->showActivityIndicatorWithMessage(appStoreText("store.verifyingReceipt"));
    // Marked before the request goes out, so a second delivery in the meantime starts no second
    // verification. Both answer blocks take the mark off again; if one did not, later deliveries
    // of the transaction would be ignored for as long as this model lives.
    m_verifying.insert(transaction.identifier);
    // The request does not keep the model alive: if the model is gone when the answer comes,
    // nothing is credited or finished. The store wrapper is held strongly instead, because the
    // answer still needs it to finish the transaction.
    Weak<QVAppStore> self(this);
    Ref<LAppStore> wrapper(&store);
    LNetworkRequests::verifyAppStoreTransaction_finishedBlock_failedBlock(
        transaction.receipt,
        [self, wrapper, transaction](const platform::Value& reply) {
            Ref<QVAppStore> model = self.lock();
            if (!model)
                return;
            model->m_verifying.erase(transaction.identifier);
            const platform::Value& answer = reply.get("transactionId");
            // A missing or non-numeric identifier becomes 0, which verified treats as a refusal.
            model->verified(*wrapper, transaction, answer.isNumber() ? answer.longLongValue() : 0,
                reply.get("storeTransactionId").stringValue(), reply.get("productId").stringValue());
        },
        [self, transaction](const platform::Error& error) {
            Ref<QVAppStore> model = self.lock();
            if (!model)
                return;
            // Nothing is recorded or finished on failure, so a later delivery of the same
            // transaction starts a fresh verification.
            model->m_verifying.erase(transaction.identifier);
            LLOG_ERROR(LogGroup::AppStore, "Receipt verification of %@ failed: %@", transaction.identifier,
                error.localizedDescription());
            purchaseInterface()->hideActivityIndicator();
            purchaseInterface()->showAlert(
                std::nullopt, appStoreText("store.receiptQueryFailed"), appStoreText("global.okButton"));
        });
}

// Decides what an answered receipt is worth. The checks run from refusal through repeated credit
// to an unknown product, and each leaves before anything is applied; only the end of the method
// changes the player's goods.
void QVAppStore::verified(LAppStore& store, const platform::StoreTransaction& transaction, int64_t serverTransactionId,
    const std::string& signedTransaction, const std::string& signedProduct)
{
    // An answer that does not name what the receipt signs verified nothing the game can
    // credit: the transaction's own identifier and product are the device's to edit.
    if (serverTransactionId != 0 && (signedTransaction.empty() || signedProduct.empty())) {
        LLOG_ERROR(LogGroup::AppStore, "The server's answer for %@ names no signed transaction and product",
            transaction.identifier);
        // Setting it to 0 sends the incomplete answer through the refusal branch below, with the
        // same alert.
        serverTransactionId = 0;
    }
    if (serverTransactionId == 0) {
        LLOG_INFO(LogGroup::AppStore, "The server refused the receipt of %@", transaction.identifier);
        purchaseInterface()->hideActivityIndicator();
        purchaseInterface()->showAlert(
            std::nullopt, appStoreText("store.receiptRejected"), appStoreText("global.okButton"));
        return;
    }
    // Recorded meanwhile (the same transaction answered twice): never applied again.
    if (m_pending.contains(transaction.identifier) || m_verified.contains(transaction.identifier)
        || m_credited.contains(transaction.identifier)) {
        // Handing it back cannot loop into another verification: one of the three records holds
        // the identifier, and didPurchase tests all of them before it would verify.
        appStore_didPurchase(store, transaction);
        return;
    }
    // The receipt was credited before, in this transaction or another: a copy of it under a
    // new transaction identifier (the device's queue edited) is finished, not credited.
    if (m_credited.contains(signedTransaction)) {
        // The earlier test looked at the transaction's own identifier, this one at the signed one.
        // If T2 arrives with the receipt of T1 and T1 is in the credited set, T2 is finished and
        // nothing is applied.
        LLOG_ERROR(LogGroup::AppStore,
            "App Store transaction %@ carries the receipt of %@, credited before; it is not credited again",
            transaction.identifier, signedTransaction);
        recordStoreAnalytics(transaction);
        store.completePurchase(transaction);
        purchaseInterface()->hideActivityIndicator();
        return;
    }
    // What the receipt signs is what was bought, whatever product the transaction names.
    platform::StoreTransaction bought = transaction;
    if (signedProduct != transaction.product) {
        LLOG_ERROR(LogGroup::AppStore, "App Store transaction %@ names %@ but its receipt is for %@; %@ is credited",
            transaction.identifier, transaction.product, signedProduct, signedProduct);
        // Only the product is replaced. The copy keeps the queue's own identifier, which the
        // pending record and the finish below are keyed by.
        bought.product = signedProduct;
    }
    std::string kind = productKind(bought.product);
    // Leaves before any record is made, so the transaction is neither credited nor finished.
    if (kind.empty()) {
        LLOG_ERROR(LogGroup::AppStore, "Unrecognized App Store product: %@", bought.product);
        purchaseInterface()->hideActivityIndicator();
        return;
    }
    // The price and locale come from the store's entry for the signed product, and may be absent.
    applyPurchase(kind, bought.product, store.productForIdentifier(bought.product));
    // The effect, the pending record and the credited identifier are all in memory before the save
    // below, so one written file holds all three. Pending is keyed by the queue's identifier, to
    // match later deliveries, and credited by the signed one, to recognise the receipt under any
    // transaction.
    m_pending[bought.identifier] = bought.product;
    rememberCredited(signedTransaction);
    markDirty();
    step("applied", bought.identifier);
    completeTransaction_appStore(bought, store);
    purchaseInterface()->hideActivityIndicator();
}

void QVAppStore::completeTransaction_appStore(const platform::StoreTransaction& transaction, LAppStore& store)
{
    // The applied purchase and its pending record reach the save file together before
    // the transaction is finished. Finished without them, a failed save would lose a paid
    // purchase at the next start; unfinished, the queue offers it again then.
    if (Ref<QVSaveGame> game = QVSaveGame::localSaveGame(); game && !game->persist()) {
        LLOG_ERROR(LogGroup::AppStore,
            "The game could not be saved: App Store transaction %@ stays unfinished until the next start",
            transaction.identifier);
        step("not-saved", transaction.identifier);
        // The pending record stays in memory as well, so a further delivery during this run comes
        // back here and tries the save again.
        return;
    }
    step("saved", transaction.identifier);
    // The file just written still lists the transaction as pending. That does no harm after a
    // restart: if it is unfinished it is saved and finished again without a second credit, and if
    // it is finished startObservingStore drops the record. The move to verified reaches the file
    // with a later save.
    if (m_pending.erase(transaction.identifier)) {
        m_verified.insert(transaction.identifier);
        markDirty();
    }
    recordStoreAnalytics(transaction);
    store.completePurchase(transaction);
    step("finished", transaction.identifier);
}

void QVAppStore::appStore_failedTransaction(LAppStore&, const platform::StoreTransaction& transaction)
{
    recordStoreAnalytics(transaction);
    LLOG_ERROR(LogGroup::AppStore, "App Store transaction for %@ failed: %@", transaction.product,
        transaction.error.localizedDescription());
    // A failed transaction may carry no identifier, and then there is no record to look for.
    if (!transaction.identifier.empty() && m_pending.erase(transaction.identifier))
        markDirty();
    Ref<QVPurchaseInterfaceServices> interface = purchaseInterface();
    // The player is told only while the indicator shows that a purchase is being waited for. A
    // cancelled payment just hides the indicator, with no alert.
    if (interface->isActivityIndicatorShowing()) {
        if (transaction.error.code != platform::StoreErrorPaymentCancelled)
            interface->showAlert(
                transaction.error.localizedDescription(), std::nullopt, appStoreText("global.okButton"));
        interface->hideActivityIndicator();
    }
}

// The end of a transaction's life in the records: once the store reports it finished, neither
// pending nor verified needs it. The credited identifier stays, to catch the receipt if it turns
// up again.
void QVAppStore::appStore_completedTransaction(LAppStore&, const platform::StoreTransaction& transaction)
{
    if (transaction.identifier.empty())
        return;
    bool changed = m_pending.erase(transaction.identifier) > 0;
    // The erase stands left of the `||` so that it always runs; with `changed` first, a hit in
    // pending would skip it.
    changed = m_verified.erase(transaction.identifier) > 0 || changed;
    if (changed)
        markDirty();
}

void QVAppStore::appStore_receivedProducts_invalidIdentifiers(
    LAppStore&, const std::vector<platform::StoreProduct>& products, const std::vector<std::string>& invalid)
{
    Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance();
    for (const platform::StoreProduct& product : products)
        analytics->addEvent_action_name_value_status_type_ident_source(
            "AppStore", "Update", platform::Value(product.identifier), {}, platform::Value("valid"), {}, {}, {});
    if (invalid.empty())
        return;
    std::string list;
    // The line break goes in front of every identifier but the first, so the list has none at its
    // end.
    for (const std::string& identifier : invalid)
        list += (list.empty() ? "" : "\n") + identifier;
    LLOG_ERROR(LogGroup::AppStore, "App Store reported invalid product identifiers:\n%@", list);
    for (const std::string& identifier : invalid)
        analytics->addEvent_action_name_value_status_type_ident_source(
            "AppStore", "Update", platform::Value(identifier), {}, platform::Value("invalid"), {}, {}, {});
}

// ---- Applying ---------------------------------------------------------------------------

void QVAppStore::applyPurchase(
    const std::string& kind, const std::string& productIdentifier, const std::optional<platform::StoreProduct>& product)
{
    // The store layer does the actual crediting; this method adds the player's purchase record and
    // the notification, and only when a catalogue element was found.
    QVAppStorePurchaseServices::Applied applied
        = platform::Services::get<QVAppStorePurchaseServices>()->applyPurchase(kind, productIdentifier);
    if (!applied.found) {
        LLOG_ERROR(LogGroup::AppStore, "No store element for App Store product %@: nothing applied", productIdentifier);
        return;
    }
    // A product the store does not know is recorded with price 0 and an empty locale, while the
    // tier still comes from the catalogue.
    if (Ref<QVPlayerModel> player = QVPlayerModel::localPlayer())
        player->recordPurchase_tier(
            product ? product->price : 0, product ? product->locale : std::string(), applied.tier);
    QVGameNotifications::notifyInAppPurchaseCompleted_info(Ref<platform::Object>(this), applied.info);
}

// This and its three siblings fix the kind and go straight to the effect. They make no pending or
// credited record and do not save, so nothing here guards against a repeated call.
void QVAppStore::applyCurrencyPurchase_product(
    const std::string& productIdentifier, const std::optional<platform::StoreProduct>& product)
{
    applyPurchase(".currency", productIdentifier, product);
}

void QVAppStore::applyObjectPurchase_product(
    const std::string& productIdentifier, const std::optional<platform::StoreProduct>& product)
{
    applyPurchase(".object", productIdentifier, product);
}

void QVAppStore::applyPetPurchase_product(
    const std::string& productIdentifier, const std::optional<platform::StoreProduct>& product)
{
    applyPurchase(".pet", productIdentifier, product);
}

void QVAppStore::applyLockPurchase_product(
    const std::string& productIdentifier, const std::optional<platform::StoreProduct>& product)
{
    applyPurchase(".lock", productIdentifier, product);
}

// Sends two events for a transaction, one general and one by tier: tier 3 gives "Buy" and "Buy_3".
// Without a catalogue element the tier is 0, giving "Buy_0". A state other than purchased or
// failed leaves the status null.
void QVAppStore::recordStoreAnalytics(const platform::StoreTransaction& transaction) const
{
    QVAppStorePurchaseServices::Element element
        = platform::Services::get<QVAppStorePurchaseServices>()->elementForProduct(transaction.product);
    platform::Value status;
    if (transaction.state == platform::StoreTransaction::State::Purchased)
        status = "Success";
    else if (transaction.state == platform::StoreTransaction::State::Failed)
        status = transaction.error.code == platform::StoreErrorPaymentCancelled ? "Cancel" : "Fail";
    platform::Value tier(std::to_string(element.tier));
    platform::Value promotion = element.promotion ? platform::Value(*element.promotion) : platform::Value();
    Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance();
    for (const std::string& action : { std::string("Buy"), platform::stringWithFormat("Buy_%d", element.tier) })
        analytics->addEvent_action_name_value_status_type_ident_source("StoreTx", action,
            platform::Value(transaction.product), tier, status, promotion, platform::Value(transaction.identifier),
            platform::Value(element.featured ? "1" : "0"));
}

// ---- Persistence ------------------------------------------------------------------------

void QVAppStore::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    // Emptied first, so loading replaces the records and does not merge with earlier ones.
    m_pending.clear();
    m_verified.clear();
    m_credited.clear();
    m_creditedOrder.clear();
    // Held while walked: the range-for would outlive a temporary.
    platform::Value credited = loader.arrayForKey("crd");
    // Read before the other two lists, because insertion order is age order. With "crd" holding A,
    // B and a pending C, the order becomes A, B, C, so C is the last to be pushed out. The limit
    // on remembered identifiers applies while loading too.
    for (const platform::Value& item : credited.arrayItems()) {
        if (item.isString())
            rememberCredited(item.stringValue());
    }
    platform::Value pending = loader.dictionaryForKey("pnd");
    for (const platform::Value::Entry& entry : pending.dictionaryEntries()) {
        if (entry.value.isString())
            m_pending[std::string(entry.key)] = entry.value.stringValue();
        else
            LLOG_ERROR(
                LogGroup::SaveGame, "AppStore: a pending transaction without its product is dropped: %@", entry.key);
    }
    platform::Value verified = loader.arrayForKey("verf");
    for (const platform::Value& item : verified.arrayItems()) {
        if (item.isString())
            m_verified.insert(item.stringValue());
    }
    // Both were credited (a save written before "crd" was kept lists them only there).
    for (const auto& [transaction, product] : m_pending)
        rememberCredited(transaction);
    // Identifiers already read from "crd" are skipped as duplicates and keep their place, so these
    // two loops add only what that list lacks.
    for (const std::string& transaction : m_verified)
        rememberCredited(transaction);
    m_keptRecord.load(loader, ownPersistedKeys());
}

void QVAppStore::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    platform::Value pending = platform::Value::dictionary();
    for (const auto& [transaction, product] : m_pending)
        pending.set(transaction, platform::Value(product));
    archiver.setDictionary_forKey(pending, "pnd");
    archiver.setArray_forKey(idList(m_verified), "verf");
    // Written only once there is one: a save that never credited a purchase stays as it was.
    if (!m_creditedOrder.empty()) {
        platform::Value credited = platform::Value::array();
        // Taken from the deque, not the sorted set: the array's order is what tells the next load
        // which entries are oldest.
        for (const std::string& transaction : m_creditedOrder)
            credited.append(transaction);
        archiver.setArray_forKey(credited, "crd");
    }
    m_keptRecord.persist(archiver);
}

void QVAppStore::didDeserialize(int pass)
{
    QVPersistableGameModel::didDeserialize(pass);
    m_keptRecord.forwardDidDeserialize(pass);
}

std::string QVAppStore::description() const
{
    return platform::stringWithFormat(
        "<AppStore pending=%d verified=%d>", int(m_pending.size()), int(m_verified.size()));
}
