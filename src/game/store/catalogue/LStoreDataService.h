#pragma once

// The player's side of the store, as the catalogue asks it: balances by currency,
// opened locks, owned copies, the current time, the class that makes the game item
// of a category, and the reports of purchases. The catalogue owns the one it was
// made with. The neutral answers hold nothing: no balance, no lock, no copies, the
// device time, and reports that go nowhere.

#include "platform/foundation/Class.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <string>

class LStoreLock;
class LStoreObject;
class LStorePurchaseContext;

class LStoreDataService : public platform::Object {
public:
    // The class that makes the game item of a store item in that category (through
    // its archive loading); null when the category sells no game item.
    virtual const platform::Class* classForCategoryName(const std::string& /*categoryName*/) { return nullptr; }

    // Whether the player has opened the lock (bought it open or had it recorded).
    virtual bool hasLock(const std::string& /*lockIdentifier*/) { return false; }
    // Owned copies of the object that are not placed.
    virtual uint32_t countForPurchasedObject(const LStoreObject& /*object*/) { return 0; }
    // Whether an owned copy pays for the object; purchaseInventoryObject takes that
    // copy and is true when it did.
    virtual bool hasInventoryObject(const LStoreObject& /*object*/) { return false; }
    virtual bool purchaseInventoryObject(const LStoreObject& /*object*/) { return false; }

    // Balances are 64-bit; a currency the player has no purse for is 0 and cannot be
    // set. An amount without a currency asks with the empty identifier.
    virtual int64_t balanceForCurrency(const std::string& /*currencyIdentifier*/) { return 0; }
    virtual void setBalance_forCurrency(int64_t /*balance*/, const std::string& /*currencyIdentifier*/) { }

    virtual platform::Date currentTime() { return platform::Date { platform::Clock::shared().wallTime() }; }

    // Reports.
    virtual void didPurchaseObject_forStoreObject_context(
        const Ref<platform::Object>& /*gameItem*/, LStoreObject& /*object*/, const LStorePurchaseContext& /*context*/)
    {
    }
    virtual void purchaseFailedFor_storeObject_error_context(
        LStoreObject& /*object*/, const platform::Error& /*error*/, const LStorePurchaseContext& /*context*/)
    {
    }
    virtual void didPurchaseUnlock_forStoreObject_context(
        LStoreLock& /*lock*/, LStoreObject& /*object*/, const LStorePurchaseContext& /*context*/)
    {
    }
    virtual void unlockPurchaseFailedFor_storeObject_error_context(
        LStoreObject& /*object*/, const platform::Error& /*error*/, const LStorePurchaseContext& /*context*/)
    {
    }
};
