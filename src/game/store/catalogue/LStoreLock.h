#pragma once

// A lock on store objects. It is open when the player's side says so (bought open or
// recorded), or when the value at its key path in the purchase context reaches its
// threshold ("player_level" at least 5). A lock with an unlock price above 0 can be
// bought open; an auto-purchase lock then also delivers the object it locks.

#include "game/store/catalogue/LAppStoreObject.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreElement.h"

#include <string>

class LStorePurchaseContext;

class LStoreLock : public LStoreElement, public LAppStoreObject {
    QV_DECLARE_CLASS(LStoreLock)
public:
    const std::string& identifier() const override { return LStoreElement::identifier(); }

    bool isUnlockedWithContext(const LStorePurchaseContext& context);
    // Has an unlock price above 0.
    bool isPurchasable() const;
    // Purchasable, and the balance of the unlock price's currency covers it.
    bool canPurchaseUnlock();
    bool isDirectPurchase() const { return !m_appStoreIdentifier.empty(); }

    // Texts for the player: "lock.<identifier>.requirements" and
    // "lock.<identifier>.explanation" filled with currentValue, unlockValue and difference.
    std::string requirementsWithContext(const LStorePurchaseContext& context) const;
    std::string explanationWithContext(const LStorePurchaseContext& context) const;
    // The value at the key path over the unlock value.
    float progressWithContext(const LStorePurchaseContext& context) const;

    const std::string& unlockProperty() const { return m_unlockProperty; }
    void setUnlockProperty(std::string keyPath) { m_unlockProperty = std::move(keyPath); }
    int32_t unlockValue() const { return m_unlockValue; }
    void setUnlockValue(int32_t value) { m_unlockValue = value; }
    const Ref<LStoreAmount>& unlockPrice() const { return m_unlockPrice; }
    void setUnlockPrice(Ref<LStoreAmount> price) { m_unlockPrice = std::move(price); }
    bool autoPurchase() const { return m_autoPurchase; }
    void setAutoPurchase(bool autoPurchase) { m_autoPurchase = autoPurchase; }
    const std::string& appStoreIdentifier() const override { return m_appStoreIdentifier; }
    void setAppStoreIdentifier(std::string identifier) { m_appStoreIdentifier = std::move(identifier); }
    int32_t appStoreTier() const override { return m_appStoreTier; }
    void setAppStoreTier(int32_t tier) { m_appStoreTier = tier; }

private:
    std::string textWithContext(const char* keyFormat, const LStorePurchaseContext& context) const;

    std::string m_unlockProperty;
    int32_t m_unlockValue = 0;
    Ref<LStoreAmount> m_unlockPrice;
    bool m_autoPurchase = false;
    std::string m_appStoreIdentifier;
    int32_t m_appStoreTier = 0;
};
