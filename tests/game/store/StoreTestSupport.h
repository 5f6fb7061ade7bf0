#pragma once

// A clean store world for one test: the store classes registered, a fresh
// notification centre, and the player's side played by StoreTestDataService, which
// keeps the player's soft and hard cash in a real player model (the only two
// currencies with a purse), opened locks, owned copies and the time, and records
// the purchase reports it is given.

#include "base/core/KeyValueLoading.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreDataService.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A game item made from a store item's item info ("identifier" and whatever else the
// item record carried).
class StoreTestGameItem : public platform::Object {
    QV_DECLARE_CLASS(StoreTestGameItem)
public:
    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }
    int32_t amountAwarded() const { return m_amountAwarded; }
    void setAmountAwarded(int32_t amount) { m_amountAwarded = amount; }

private:
    std::string m_identifier;
    int32_t m_amountAwarded = 0;
};

class StoreTestDataService : public LStoreDataService {
public:
    Ref<QVPlayerModel> player = makeRef<QVPlayerModel>();
    std::set<std::string> openedLocks;
    std::map<std::string, uint32_t> owned;
    double now = 2000000000.0;
    std::vector<std::string> purchases; // "identifier" of each object reported bought
    std::vector<std::string> unlocks; // "lock/object" of each lock reported bought open

    const platform::Class* classForCategoryName(const std::string& name) override
    {
        return name == "pet" || name == "housing" || name == "checkin" ? StoreTestGameItem::staticClass() : nullptr;
    }
    bool hasLock(const std::string& lock) override { return openedLocks.contains(lock); }
    uint32_t countForPurchasedObject(const LStoreObject& object) override
    {
        auto found = owned.find(object.identifier());
        return found == owned.end() ? 0 : found->second;
    }
    bool hasInventoryObject(const LStoreObject& object) override { return countForPurchasedObject(object) > 0; }
    bool purchaseInventoryObject(const LStoreObject& object) override
    {
        if (!hasInventoryObject(object))
            return false;
        --owned[object.identifier()];
        return true;
    }
    int64_t balanceForCurrency(const std::string& currency) override
    {
        if (currency == "soft_currency")
            return player->softCash();
        if (currency == "hard_currency")
            return player->hardCash();
        return 0;
    }
    void setBalance_forCurrency(int64_t balance, const std::string& currency) override
    {
        if (currency == "soft_currency")
            player->setSoftCash(balance);
        else if (currency == "hard_currency")
            player->setHardCash(balance);
    }
    platform::Date currentTime() override { return platform::Date { now }; }
    void didPurchaseObject_forStoreObject_context(
        const Ref<platform::Object>&, LStoreObject& object, const LStorePurchaseContext&) override
    {
        purchases.push_back(object.identifier());
    }
    void didPurchaseUnlock_forStoreObject_context(
        LStoreLock& lock, LStoreObject& object, const LStorePurchaseContext& context) override
    {
        unlocks.push_back(lock.identifier() + "/" + object.identifier());
        if (context.addStoreLock)
            context.addStoreLock(lock.identifier());
        else
            openedLocks.insert(lock.identifier());
    }
};

class StoreFixture : public ::testing::Test {
protected:
    StoreFixture()
    {
        platform::NotificationCenter::reset();
        LStore::registerStoreClasses();
    }
    ~StoreFixture() override
    {
        LStore::purgeSharedStore();
        platform::NotificationCenter::reset();
    }

    // A catalogue of the records given as JSON text, with m_service as its data service.
    Ref<LStore> load(std::string_view json)
    {
        platform::Expected<platform::Value> records = platform::parseJSON(json);
        EXPECT_TRUE(records.hasValue()) << json;
        return LStore::initWithStoreData_dataService(records ? *records : platform::Value(), m_service);
    }

    // A date of the store data's form, in local time.
    static double storeDate(const char* text)
    {
        return NSDate::objectWithArchiveInfo(platform::Value(text)).dateValue().secondsSince1970;
    }

    Ref<StoreTestDataService> m_service = makeRef<StoreTestDataService>();
    testsupport::TraceCapture m_trace;
};
