#pragma once

// A store object that sells a game item (a building, a pet, a road, ...). The keys of
// its record that no store-object property takes are its item info, the record the
// game item is made from by the class its category names.

#include "base/core/LArchiveLoadable.h"
#include "game/store/catalogue/LStoreObject.h"

class LStoreItem : public LStoreObject, public LArchiveLoadable {
    QV_DECLARE_CLASS(LStoreItem)
public:
    // The game item made from the item info by the class the data service gives for
    // the category; none when the category sells no game item.
    Ref<platform::Object> createGameItem();

    // An owned copy pays for the item; else the balance must cover the price.
    bool fundsAvailableForPurchase() override;
    // Makes the game item, charges the price (or takes an owned copy) unless
    // automatic, and reports the purchase.
    Ref<platform::Object> purchase_automatically(const LStorePurchaseContext& context, bool automatically) override;

    uint32_t count() const { return m_count; }
    void setCount(uint32_t count) { m_count = count; }
    const platform::Value& itemInfo() const { return m_itemInfo; }
    void setItemInfo(platform::Value info) { m_itemInfo = std::move(info); }

    Ref<LStoreObject> copy() override;

    // Keys without a property go into the item info.
    void loadValue_forUndefinedKey(const platform::Value& value, const std::string& key) override;

protected:
    void didSetIdentifier() override;

private:
    uint32_t m_count = 0;
    platform::Value m_itemInfo = platform::Value::dictionary();
};
