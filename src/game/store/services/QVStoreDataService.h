#pragma once

// The game's side of the store catalogue: balances from the local player, opened
// locks and owned copies from the saved inventory, the time from the synchronised
// clock, the definition class that makes the game item of each catalogue category,
// and purchases recorded (opened locks, analytics).

#include "game/store/catalogue/LStoreDataService.h"

#include <map>
#include <string>

class QVStoreDataService : public LStoreDataService {
public:
    QVStoreDataService();

    // A class of the table, none for any other category. Trains, tracks and check-in
    // items are made by classes of the libraries that own them, found by name once
    // those have registered them.
    const platform::Class* classForCategoryName(const std::string& categoryName) override;

    bool hasLock(const std::string& lockIdentifier) override;
    uint32_t countForPurchasedObject(const LStoreObject& object) override;
    bool hasInventoryObject(const LStoreObject& object) override;
    bool purchaseInventoryObject(const LStoreObject& object) override;

    // "soft_currency" and "hard_currency" are the player's purses; any other is 0 and
    // cannot be set.
    int64_t balanceForCurrency(const std::string& currencyIdentifier) override;
    void setBalance_forCurrency(int64_t balance, const std::string& currencyIdentifier) override;
    platform::Date currentTime() override;

    void didPurchaseObject_forStoreObject_context(
        const Ref<platform::Object>& gameItem, LStoreObject& object, const LStorePurchaseContext& context) override;
    void purchaseFailedFor_storeObject_error_context(
        LStoreObject& object, const platform::Error& error, const LStorePurchaseContext& context) override;
    void didPurchaseUnlock_forStoreObject_context(
        LStoreLock& lock, LStoreObject& object, const LStorePurchaseContext& context) override;
    void unlockPurchaseFailedFor_storeObject_error_context(
        LStoreObject& object, const platform::Error& error, const LStorePurchaseContext& context) override;

private:
    // Category identifier to the runtime name of its definition class.
    std::map<std::string, std::string, std::less<>> m_categoryClasses;
};
