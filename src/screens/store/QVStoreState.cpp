/*
 * Picks a controller for a store category and runs listing and buying for it. A state made by
 * createForCategoryDef_delegate subscribes to purchase completions, fills the grid through
 * storeElements and receives taps in buyClicked. For buildings and pets a tap opens the item
 * popup, which reports back through didPurchaseStoreObject; currency packs go straight to the app
 * store. Real-money purchases finish later in inAppPurchasedCompleted_info, so a state has to be
 * alive at that point to react. Screen work goes out through the delegate, a plain pointer that
 * may be null, while the town takes over placing and moving in.
 */
#include "screens/store/QVStoreState.h"

#include "base/core/LAppStore.h"
#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVAppStore.h"
#include "game/model/saved/QVAppStoreServices.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LAppStoreObject.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "screens/store/QVStoreGameItem.h"
#include "screens/store/QVStoreItemInfoViewController.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/states/QVIsoStateEdit.h"
#include "view/widgets/QVAlertView.h"

#include <algorithm>

using namespace platform;

namespace {

// Returns the pointer itself by reference, so that classForCategory can fill it on first use and
// reset can null it again.
std::map<std::string, QVStoreState::Maker>*& stateMakers()
{
    static std::map<std::string, QVStoreState::Maker>* makers = nullptr;
    return makers;
}

// The products of the catalogue asked for again once the refresh interval has passed
// since the last answer, unless a request is still out.
void refreshProductsWhenDue()
{
    // A non-empty pending set means a request is still out, and returning here keeps a quick
    // switch between categories from asking twice.
    Ref<LAppStore> appStore = LAppStore::sharedStore();
    Ref<LStore> store = LStore::sharedStore();
    if (!appStore || !store || !appStore->pendingProducts().empty())
        return;
    const double now = Clock::shared().wallTime();
    // Never answered counts as answered just now.
    const double last = appStore->lastUpdated() > 0 ? appStore->lastUpdated() : now;
    // Without a valid gameplay definition this stays 0, and the interval check below then holds
    // nothing back unless the clock has gone backwards.
    int32_t minutes = 0;
    if (LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
        gameplay.hasValidGameDefinition())
        minutes = gameplay->minutesToRefreshAppStore();
    // Both times are in seconds. With an interval of 60 minutes and a last answer at 1000, a call
    // at 4000 returns (3000 < 3600), while one at 4600 goes on to ask.
    if (now - last < double(minutes) * 60)
        return;
    std::vector<std::string> identifiers = store->appStoreIdentifiers();
    if (identifiers.empty())
        return;
    LLOG_INFO(LogGroup::Store, "Asking for %d store products", int32_t(identifiers.size()));
    // The set drops duplicate identifiers, so fewer products may be requested than the log line
    // counts.
    appStore->requestProducts(std::set<std::string>(identifiers.begin(), identifiers.end()));
}

Ref<QVPurchaseInterfaceServices> purchaseInterface()
{
    return Services::get<QVPurchaseInterfaceServices>();
}

} // namespace

// The flag matters for a state destroyed before initForStoreCategoryDef ran, which has no
// subscription to remove.
QVStoreState::~QVStoreState()
{
    if (m_subscribed)
        NotificationCenter::defaultCenter().removeObserver(*this);
}

// The reference points into the shared map that reset() deletes, so callers must not keep it
// across a reset.
const std::map<std::string, QVStoreState::Maker>& QVStoreState::classForCategory()
{
    std::map<std::string, Maker>*& makers = stateMakers();
    if (!makers) {
        makers = new std::map<std::string, Maker>;
        // Housing, businesses and town decorations share one state class; what differs between
        // them is the category definition handed to initForStoreCategoryDef.
        auto building = [] { return Ref<QVStoreState>(makeRef<QVBuildingStoreState>()); };
        (*makers)[QVStoreCategoryDef::pets().definitionIdentifier()]
            = [] { return Ref<QVStoreState>(makeRef<QVPetStoreState>()); };
        (*makers)[QVStoreCategoryDef::housing().definitionIdentifier()] = building;
        (*makers)[QVStoreCategoryDef::businesses().definitionIdentifier()] = building;
        (*makers)[QVStoreCategoryDef::townDecorations().definitionIdentifier()] = building;
        (*makers)[QVStoreCategoryDef::currencyPacks().definitionIdentifier()]
            = [] { return Ref<QVStoreState>(makeRef<QVCurrencyStoreState>()); };
    }
    return *makers;
}

// Can run before first use or twice in a row, since deleting a null pointer does nothing. The next
// lookup builds the map again from the category definitions current at that time.
void QVStoreState::reset()
{
    delete stateMakers();
    stateMakers() = nullptr;
}

Ref<QVStoreState> QVStoreState::createForCategoryDef_delegate(
    const Ref<QVStoreCategoryDef>& category, QVStoreStateDelegate* delegate)
{
    if (!category)
        return {};
    const auto& makers = classForCategory();
    auto found = makers.find(category->definitionIdentifier());
    if (found == makers.end()) {
        LLOG_ERROR(LogGroup::Store, "No store state for the category %@", category->definitionIdentifier());
        return {};
    }
    // The order of these calls is part of the contract: the category comes first, then the
    // delegate, and completeInit last so that an override can use both. During
    // initForStoreCategoryDef the delegate is still null.
    Ref<QVStoreState> state = found->second();
    state->initForStoreCategoryDef(category);
    state->setDelegate(delegate);
    state->completeInit();
    return state;
}

// May be called again with another category: the flag keeps the state from subscribing twice,
// which could otherwise handle one completed purchase two times.
void QVStoreState::initForStoreCategoryDef(const Ref<QVStoreCategoryDef>& category)
{
    m_categoryDef = category;
    if (!m_subscribed) {
        NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *this, &QVStoreState::notifyIAPCompleted, QVGameEvent::kInAppPurchaseCompleted, nullptr);
        m_subscribed = true;
    }
    refreshProductsWhenDue();
}

// The empty list is static because the method returns a reference, which must stay valid when
// there is no category.
const std::vector<std::string>& QVStoreState::categories() const
{
    static const std::vector<std::string> kNone;
    return m_categoryDef ? m_categoryDef->categories() : kNone;
}

void QVStoreState::tutorialBuyClicked(LStoreElement& element)
{
    if (m_delegate)
        m_delegate->tutorialBuyClicked(element);
}

void QVStoreState::updateStorePageDisplay_totalPages(int32_t page, int32_t totalPages)
{
    if (m_delegate)
        m_delegate->updateStorePageDisplay_totalPages(page, totalPages);
}

// A state that opens the item popup has to override this. Currency packs skip the popup and buy in
// buyClicked, so their state leaves it alone.
void QVStoreState::didPurchaseStoreObject(LStoreItem&)
{
    QV_ASSERT(false, "Method must be overidden by subclasses");
}

void QVStoreState::unlockItemVC_didUnlockStoreObject(QVStoreItemInfoViewController& popup, LStoreItem& item)
{
    if (m_delegate)
        m_delegate->unlockItemVC_didUnlockStoreObject(popup, item);
}

// Handling a completion can lead through the delegate to the store being closed and this state
// released, so a reference is held until the handler returns.
void QVStoreState::notifyIAPCompleted(Notification& note)
{
    Ref<QVStoreState> protect(this);
    inAppPurchasedCompleted_info(note.object(), note.userInfo());
}

void QVStoreState::inAppPurchasedCompleted_info(const Ref<Object>&, const Value&)
{
}

void QVStoreState::displayDirectPurchaseStillLoadingAlert()
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    purchaseInterface()->showAlert(strings->stringForKey("store.directPurchase.stillLoadingTitle"),
        strings->stringForKey("store.directPurchase.stillLoadingMessage"), strings->stringForKey("global.okButton"));
}

void QVStoreState::displayPurchaseStillApplyingAlert()
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    purchaseInterface()->showAlert(strings->stringForKey("store.stillApplyingTitle"),
        strings->stringForKey("store.stillApplyingMessage"), strings->stringForKey("global.okButton"));
}

bool QVStoreState::purchaseForRealMoney(const LAppStoreObject& object)
{
    std::optional<StoreProduct> product = object.appStoreProduct();
    if (!product) {
        displayDirectPurchaseStillLoadingAlert();
        return false;
    }
    if (Ref<QVAppStore> saved = QVAppStore::localAppStore()) {
        // The map is keyed by transaction, so the product has to be looked for among the values. A
        // match means an earlier purchase of the same product is still being applied, and starting
        // a second one could charge the player again.
        for (const auto& [transaction, productIdentifier] : saved->pendingTransactions()) {
            if (productIdentifier == object.appStoreIdentifier()) {
                displayPurchaseStillApplyingAlert();
                return false;
            }
        }
    }
    LAppStore::sharedStore()->purchaseProduct(*product);
    // The indicator outlasts this call. Building and pet states hide it when the completion
    // arrives, and the store screen hides it when it disappears.
    purchaseInterface()->showActivityIndicatorWithMessage(LStringTable::sharedStrings()->stringForKey("store.loading"));
    return true;
}

void QVStoreState::pushOutOfMoneyAlert(LStoreItem& item)
{
    // An item without a price still gets the alert, with an empty currency identifier.
    Ref<LStoreAmount> price = item.price();
    Ref<QVAlertViewVC> alert
        = QVAlertViewVC::configureForOutOfMoney(price ? price->currencyIdentifier() : std::string());
    alert->setMenuPushTransition(0);
    alert->setMenuPopTransition(0);
    // The block captures nothing and calls a static method, so it still works if this state is
    // gone by the time OK is pressed.
    alert->setOkClickedBlock([] { switchTownToAddMoney(); });
    if (m_delegate)
        m_delegate->pushStoreViewController(*alert);
}

void QVStoreState::switchTownToAddMoney()
{
    if (QVTownViewController* town = QVTownViewController::townVC())
        town->switchToAddMoneyState();
}

// ---- game definitions

std::vector<Ref<LStoreElement>> QVGameDefStoreState::storeElements()
{
    std::vector<Ref<LStoreElement>> elements;
    Ref<LStore> store = LStore::sharedStore();
    if (!store)
        return elements;
    // Fetched once before the loops because the pet state builds this set from the stable on each
    // call.
    const std::set<std::string> disallowed = disallowedStoreItemIds();
    for (const std::string& identifier : categories()) {
        Ref<LStoreCategory> category = store->categoryForIdentifier(identifier);
        if (!category)
            continue;
        for (const Ref<LStoreObject>& object : category->storeObjects()) {
            auto* item = dynamic_cast<LStoreItem*>(object.get());
            if (!item)
                continue;
            // The visibility rule is evaluated against the game object the item would produce, so
            // an object is made for each store item here, including those then left out of the
            // list.
            Ref<Object> gameItem = item->createGameItem();
            QV_ASSERT(gameItem, "Failed to create game object from %@", item->identifier());
            if (!item->isVisibleWithContext(QVStoreGameItem::purchaseContext(*gameItem, item->lockId())))
                continue;
            if (disallowed.contains(item->identifier()))
                continue;
            elements.push_back(object);
        }
    }
    return elements;
}

void QVGameDefStoreState::buyClicked(LStoreElement& element)
{
    auto* item = dynamic_cast<LStoreItem*>(&element);
    if (!item)
        return;
    Ref<Object> gameItem = item->createGameItem();
    if (!gameItem) {
        LLOG_ERROR(LogGroup::Store, "Failed to create game object from %@", item->identifier());
        return;
    }
    displayInfoVCWithObject_withDelegate_withContext(*item, gameItem);
}

// Passing this state as the popup's delegate is what routes a confirmed buy to
// didPurchaseStoreObject of the building or pet subclass.
void QVGameDefStoreState::displayInfoVCWithObject_withDelegate_withContext(
    LStoreItem& item, const Ref<Object>& gameItem)
{
    Ref<QVStoreItemInfoViewController> popup
        = QVStoreItemInfoViewController::initWithStoreItemDelegate_withdelegate_withStoreItem_withContext(gameItem,
            this, Ref<LStoreItem>(item), QVStoreGameItem::storeExpressionDataSource(*gameItem, item.lockId()));
    if (delegate())
        delegate()->pushStoreViewController(*popup);
}

// ---- buildings

void QVBuildingStoreState::didPurchaseStoreObject(LStoreItem& item)
{
    Ref<QVBuildingStoreState> protect(this);
    // This check has to precede the direct purchase and price checks. Otherwise a player who
    // already owns an unplaced building would be sent to pay for it a second time.
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    if (inventory && inventory->countForStoreObject(item.identifier()) > 0) {
        // Bought earlier and not placed yet: placing it costs nothing.
        if (delegate())
            delegate()->previewPurchase(item);
        return;
    }
    if (item.isDirectPurchase()) {
        purchaseForRealMoney(item);
        return;
    }
    Ref<Object> gameItem = item.createGameItem();
    LStorePurchaseContext context
        = gameItem ? QVStoreGameItem::purchaseContext(*gameItem, item.lockId()) : LStorePurchaseContext();
    // Tests affordability without charging, unlike the pet flow, because the player can still back
    // out while placing the building.
    if (item.canPurchaseWithContext(context)) {
        // The town's placement charges it.
        if (delegate())
            delegate()->previewPurchase(item);
        return;
    }
    pushOutOfMoneyAlert(item);
}

// Completions of other purchases arrive here too. An item counts as a building to place once the
// inventory holds at least one, so the purchase must have been added to the inventory before the
// notification is posted.
void QVBuildingStoreState::inAppPurchasedCompleted_info(const Ref<Object>&, const Value& info)
{
    auto* item = dynamic_cast<LStoreItem*>(info["storeObject"].objectValue().get());
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    if (!item || !inventory || inventory->countForStoreObject(item->identifier()) == 0)
        return;
    purchaseInterface()->hideActivityIndicator();
    if (delegate())
        delegate()->previewPurchase(*item);
}

// ---- pets

std::set<std::string> QVPetStoreState::disallowedStoreItemIds() const
{
    // The keys of petCounts are taken whatever their count, so a pet listed there with a count of
    // 0 is also kept out of the store.
    std::set<std::string> owned;
    if (Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable())
        for (const auto& [identifier, count] : stable->petCounts())
            owned.insert(identifier);
    return owned;
}

void QVPetStoreState::didPurchaseStoreObject(LStoreItem& item)
{
    Ref<QVPetStoreState> protect(this);
    if (item.isDirectPurchase()) {
        purchaseForRealMoney(item);
        return;
    }
    Ref<Object> gameItem = item.createGameItem();
    LStorePurchaseContext context
        = gameItem ? QVStoreGameItem::purchaseContext(*gameItem, item.lockId()) : LStorePurchaseContext();
    // Charges the price at once, since a pet has no placement step that could do it later. When it
    // returns false, nothing is added to the inventory and the out-of-money alert is shown.
    if (!item.purchaseWithContext(context)) {
        pushOutOfMoneyAlert(item);
        return;
    }
    // Recorded before the move-in, so the bought pet is in the inventory even if movePetIn returns
    // early. For real-money pets this state adds nothing itself; see inAppPurchasedCompleted_info.
    if (Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory())
        inventory->addStoreObject(item.identifier());
    movePetIn(item);
}

void QVPetStoreState::inAppPurchasedCompleted_info(const Ref<Object>&, const Value& info)
{
    auto* item = dynamic_cast<LStoreItem*>(info["storeObject"].objectValue().get());
    if (!item)
        return;
    purchaseInterface()->hideActivityIndicator();
    movePetIn(*item);
}

// Shared by both ways of paying. An item that makes something other than a pet, a missing town or
// a refused move-in state ends in a log entry and leaves the town as it is.
void QVPetStoreState::movePetIn(LStoreItem& item)
{
    Ref<QVPetDef> pet = dynamicRefCast<QVPetDef>(item.createGameItem());
    QVTownViewController* town = QVTownViewController::townVC();
    if (!pet || !town) {
        LLOG_ERROR(LogGroup::Store, "No pet to move in from %@", item.identifier());
        return;
    }
    Ref<QVIsoStateMoveInPet> moveIn = QVIsoStateMoveInPet::initForPetDef(pet);
    if (!moveIn) {
        LLOG_ERROR(LogGroup::Store, "No house for the pet %@ to move into", item.identifier());
        return;
    }
    town->switchToIsoState(moveIn);
}

// ---- currency packs

std::vector<Ref<LStoreElement>> QVCurrencyStoreState::storeElements()
{
    std::vector<Ref<LStoreElement>> elements;
    Ref<LStore> store = LStore::sharedStore();
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (!store)
        return elements;
    std::vector<Ref<LStoreCurrencyPack>> packs = store->currencyPacks();
    // Sorts a local copy, so the catalogue's own order is untouched. The sort is stable: packs A,
    // B and C with indexes 2, 1 and 1 come out as B, C, A.
    std::stable_sort(
        packs.begin(), packs.end(), [](const Ref<LStoreCurrencyPack>& a, const Ref<LStoreCurrencyPack>& b) {
            return a->sortIndex() < b->sortIndex();
        });
    // Visibility is judged against the player; without one an empty dictionary stands in, so the
    // rules still have a context to read.
    const LStorePurchaseContext context(player ? Value(Ref<Object>(player)) : Value::dictionary());
    for (const Ref<LStoreCurrencyPack>& pack : packs)
        if (pack->isVisibleWithContext(context))
            elements.push_back(pack);
    return elements;
}

// Elements that are not currency packs are ignored. The result of the purchase call can be dropped
// because it shows its own alert when the purchase cannot start.
void QVCurrencyStoreState::buyClicked(LStoreElement& element)
{
    if (auto* pack = dynamic_cast<LStoreCurrencyPack*>(&element))
        purchaseForRealMoney(*pack);
}
