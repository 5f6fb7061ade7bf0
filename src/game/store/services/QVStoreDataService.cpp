/*
 * Connects the store catalogue to the player's data: the store asks it for balances, locks, owned
 * copies and the time, and calls it back when a purchase succeeds or fails. The player and the
 * inventory are fetched again on each call, and a question that needs a missing one is answered
 * with 0 or false. Purchase results go out as analytics events, while a lock that was bought open
 * is stored. LStore::initSingletonWithData creates the service and hands it to the store. The
 * currency pack methods at the end work out what a given player receives.
 */
#include "game/store/services/QVStoreDataService.h"

#include "base/core/LLogMacro.h"
#include "base/core/LSynchronizedDate.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTrainDef.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/catalogue/LStorePromotion.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVCheckInDef.h"
#include "game/store/definitions/QVTrackDef.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Balances are chosen by exact comparison with these two strings, so they must match the currency
// identifiers in the store data.
constexpr const char* kDataServiceSoftCurrency = "soft_currency";
constexpr const char* kDataServiceHardCurrency = "hard_currency";

// The currency identifier of a price; none for a price without a currency.
platform::Value storeCurrencyOf(const LStoreAmount* price)
{
    if (!price || !price->currency())
        return {};
    return platform::Value(price->currencyIdentifier());
}

// The purchase event: "GameTx"/"Buy" with the object, its price now, the outcome, the
// promotion it was sold under and whether it was featured.
void recordStorePurchaseEvent(LStoreObject& object, const char* status)
{
    Ref<LStoreAmount> price = object.price();
    Ref<LStorePromotion> promotion = object.promotion();
    // The arguments follow the order in the method's name: the object's identifier is the name,
    // its price as text the value, the promotion the type, the currency the ident and the featured
    // flag the source. An object without a price is sent as "0" with a null currency.
    QVAnalyticsManager::getInstance()->addEvent_action_name_value_status_type_ident_source("GameTx", "Buy",
        platform::Value(object.identifier()),
        platform::Value(platform::stringWithFormat("%d", price ? price->amountValue() : 0)), platform::Value(status),
        promotion ? platform::Value(promotion->displayName()) : platform::Value(), storeCurrencyOf(price.get()),
        platform::Value(object.featuredIndex() != 0 ? "1" : "0"));
}

} // namespace

QVStoreDataService::QVStoreDataService()
    : m_categoryClasses {
        { "town_decoration", QVTownDecorationDef::runtimeClassName() },
        { "business", QVBusinessDef::runtimeClassName() },
        { "housing", QVHousingDef::runtimeClassName() },
        { "pet", QVPetDef::runtimeClassName() },
        { "checkin", QVCheckInDef::runtimeClassName() },
        { "check_in_boost", QVCheckInRewardDef::runtimeClassName() },
        { "road", QVRoadDef::runtimeClassName() },
        { "train", "QVTrainDef" },
        { "track", QVTrackDef::runtimeClassName() },
    }
{
    // The model's own classes are registered with the class runtime on first use.
    QVTownDecorationDef::staticClass();
    // These calls matter for their side effect. classForCategoryName looks classes up by name, so
    // a class added to the table but not touched here would be found only if other code had used
    // it first.
    QVBusinessDef::staticClass();
    QVHousingDef::staticClass();
    QVPetDef::staticClass();
    QVCheckInDef::staticClass();
    QVCheckInRewardDef::staticClass();
    QVRoadDef::staticClass();
    QVTrainDef::staticClass();
    QVTrackDef::staticClass();
}

const platform::Class* QVStoreDataService::classForCategoryName(const std::string& categoryName)
{
    auto found = m_categoryClasses.find(categoryName);
    // A category outside the table gives null without a message; the log below is for a listed
    // category whose class is not registered.
    if (found == m_categoryClasses.end())
        return nullptr;
    const platform::Class* cls = platform::Class::named(found->second);
    if (!cls)
        LLOG_INFO(LogGroup::Store, "Store category '%@' sells %@, which this game has not registered", categoryName,
            found->second);
    return cls;
}

bool QVStoreDataService::hasLock(const std::string& lockIdentifier)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    return inventory && inventory->hasStoreLock(lockIdentifier);
}

uint32_t QVStoreDataService::countForPurchasedObject(const LStoreObject& object)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    if (!inventory)
        return 0;
    // The count is compared as a 64-bit number and held at 4294967295 before the cast. A plain
    // cast would wrap 4294967296 to 0, and hasInventoryObject would then deny a copy the player
    // owns.
    return uint32_t(
        std::min<uint64_t>(inventory->countForStoreObject(object.identifier()), std::numeric_limits<uint32_t>::max()));
}

bool QVStoreDataService::hasInventoryObject(const LStoreObject& object)
{
    return countForPurchasedObject(object) > 0;
}

bool QVStoreDataService::purchaseInventoryObject(const LStoreObject& object)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    // Ownership is checked before anything is removed, so false means the inventory is unchanged
    // and true means the removal has been made.
    if (!inventory || !inventory->hasStoreObject(object.identifier()))
        return false;
    inventory->removeStoreObject(object.identifier());
    return true;
}

int64_t QVStoreDataService::balanceForCurrency(const std::string& currencyIdentifier)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (!player)
        return 0;
    if (currencyIdentifier == kDataServiceSoftCurrency)
        return player->softCash();
    if (currencyIdentifier == kDataServiceHardCurrency)
        return player->hardCash();
    // An unknown currency reads the same as an empty purse or a missing player.
    return 0;
}

void QVStoreDataService::setBalance_forCurrency(int64_t balance, const std::string& currencyIdentifier)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (!player)
        return;
    // The amount is the new total and not a change: to spend 120 out of 500 the caller passes 380.
    // An unknown currency, like a missing player, drops the amount without a message.
    if (currencyIdentifier == kDataServiceSoftCurrency)
        player->setSoftCash(balance);
    else if (currencyIdentifier == kDataServiceHardCurrency)
        player->setHardCash(balance);
}

platform::Date QVStoreDataService::currentTime()
{
    return LSynchronizedDate::sharedDate().date();
}

void QVStoreDataService::didPurchaseObject_forStoreObject_context(
    const Ref<platform::Object>&, LStoreObject& object, const LStorePurchaseContext&)
{
    // Only the event is recorded here; the balance and the inventory are left alone.
    recordStorePurchaseEvent(object, "Success");
}

void QVStoreDataService::purchaseFailedFor_storeObject_error_context(
    LStoreObject& object, const platform::Error&, const LStorePurchaseContext&)
{
    recordStorePurchaseEvent(object, "Fail");
}

void QVStoreDataService::didPurchaseUnlock_forStoreObject_context(
    LStoreLock& lock, LStoreObject&, const LStorePurchaseContext& context)
{
    // A context with its own addStoreLock takes the place of the saved inventory, and the early
    // return keeps the lock from being stored in both. Neither path sends an analytics event.
    if (context.addStoreLock) {
        context.addStoreLock(lock.identifier());
        return;
    }
    if (Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory())
        inventory->addStoreLock(lock.identifier());
    else
        LLOG_ERROR(LogGroup::Store, "Lock '%@' bought open without a saved game to keep it", lock.identifier());
}

void QVStoreDataService::unlockPurchaseFailedFor_storeObject_error_context(
    LStoreObject& object, const platform::Error&, const LStorePurchaseContext&)
{
    // The failed sale is that of the lock, so the event carries the lock's identifier and unlock
    // price and not the object's, which is why recordStorePurchaseEvent does not fit. Without a
    // lock the event still goes out, with an empty identifier and a price of "0".
    Ref<LStoreLock> lock = object.lock();
    Ref<LStoreAmount> price = lock ? lock->unlockPrice() : nullptr;
    QVAnalyticsManager::getInstance()->addEvent_action_name_value_status_type_ident_source("GameTx", "Buy",
        platform::Value(lock ? lock->identifier() : std::string()),
        platform::Value(platform::stringWithFormat("%d", price ? price->amountValue() : 0)), platform::Value("Fail"),
        platform::Value(), storeCurrencyOf(price.get()), platform::Value("0"));
}

// ---- The game's catalogue -----------------------------------------------------------------

Ref<LStore> LStore::initSingletonWithData(const platform::Value& storeData)
{
    // Callers pass only the store data; this overload supplies the game's own data service.
    return initSingletonWithData_dataService(storeData, makeRef<QVStoreDataService>());
}

int32_t LStoreCurrencyPack::softCurrencyForQVPlayer(const QVPlayerModel& player) const
{
    float amount = float(softCurrency()) * player.softCurrencyPurchaseRate();
    // A rate from the definitions file could carry the product past 32 bits: held at the bound.
    if (std::isnan(amount))
        return 0;
    // The bound is 2 to the power 31, one above the largest int32_t, because that largest value
    // has no exact float. NaN is ruled out first since it would fail both range tests, and casting
    // NaN or an out-of-range float to int32_t is undefined behaviour.
    if (amount >= 2147483648.0f)
        return std::numeric_limits<int32_t>::max();
    if (amount <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    // The cast cuts the fraction off and does not round: 25 at a rate of 1.5 makes 37.5 and
    // returns 37.
    return int32_t(amount);
}

int32_t LStoreCurrencyPack::hardCurrencyForQVPlayer(const QVPlayerModel&) const
{
    // No purchase rate applies to hard currency, so the player is not consulted.
    return hardCurrency();
}
