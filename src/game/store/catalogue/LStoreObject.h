#pragma once

// A purchasable element of the store: what it costs now (its price, a promotion's
// effect, a price expression), whether it is shown (time window, visibility
// expression, ownership), whether it is open (its lock or the purchase context),
// whether the player can afford it, and what buying it does. The player's side is
// asked through the catalogue's data service.

#include "base/core/expression/LXExpression.h"
#include "game/store/catalogue/LAppStoreObject.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreElement.h"

#include <optional>
#include <string>

class LStoreCategory;
class LStoreDataService;
class LStoreLock;
class LStorePromotion;
class LStorePurchaseContext;

class LStoreObject : public LStoreElement, public LAppStoreObject {
    QV_DECLARE_CLASS(LStoreObject)
public:
    LStoreObject();
    ~LStoreObject() override;
    const std::string& identifier() const override { return LStoreElement::identifier(); }

    // Price
    // The loaded price; without one, the shared zero amount of the default currency.
    Ref<LStoreAmount> originalPrice();
    // The price now: the first active promotion's effect applied to the base price.
    Ref<LStoreAmount> price();
    // The loaded price (none when the record had none).
    const Ref<LStoreAmount>& loadedPrice() const { return m_price; }
    void setPrice(Ref<LStoreAmount> price) { m_price = std::move(price); }
    const Ref<LXExpression>& priceExpression() const { return m_priceExpression; }
    void setPriceExpression(Ref<LXExpression> expression) { m_priceExpression = std::move(expression); }
    // With a price expression, replaces the loaded price by its value in the context
    // (the base value when it does not evaluate).
    void setPriceFromPriceExpressionWithContext(const LStorePurchaseContext& context);
    // The first promotion of the catalogue, in load order, that applies to this object.
    Ref<LStorePromotion> promotion();

    // Lock
    const std::string& lockId() const { return m_lockId; }
    void setLockId(std::string lockId);
    // The catalogue's lock of the lock identifier; none without one.
    Ref<LStoreLock> lock();
    bool isUnlockedWithContext(const LStorePurchaseContext& context);
    bool canPurchaseUnlock();
    // Buys the lock open with its unlock price; true when bought.
    bool purchaseUnlockWithContext(const LStorePurchaseContext& context);

    // Visibility
    bool isVisibleWithContext(const LStorePurchaseContext& context);

    // Purchase
    virtual bool fundsAvailableForPurchase();
    bool canPurchaseWithContext(const LStorePurchaseContext& context);
    // The game item bought, or none when refused (locked or not affordable).
    Ref<platform::Object> purchaseWithContext(const LStorePurchaseContext& context);
    Ref<platform::Object> purchaseWithContext_ignoringLock(const LStorePurchaseContext& context, bool ignoringLock);
    // Delivers the object; an automatic delivery charges nothing. The base delivers nothing.
    virtual Ref<platform::Object> purchase_automatically(const LStorePurchaseContext& context, bool automatically);
    // Sold for real money (through the in-app purchase layer).
    bool isDirectPurchase() const { return !m_appStoreIdentifier.empty(); }

    // Category
    std::string categoryName() const;
    // Finds the catalogue's category of that name or creates an empty one.
    void setCategoryName(const std::string& name);
    Ref<LStoreCategory> category() const;
    void setCategory(LStoreCategory* category);

    // The string table's "item.<identifier>.title"; none without that key.
    std::optional<std::string> localizedTitle() const;

    // Plain fields
    std::optional<platform::Date> creationDate() const { return m_creationDate; }
    void setCreationDate(std::optional<platform::Date> date) { m_creationDate = date; }
    int32_t sortIndex() const { return m_sortIndex; }
    void setSortIndex(int32_t index) { m_sortIndex = index; }
    int32_t featuredIndex() const { return m_featuredIndex; }
    void setFeaturedIndex(int32_t index) { m_featuredIndex = index; }
    const Ref<LXExpression>& visibleExpression() const { return m_visibleExpression; }
    void setVisibleExpression(Ref<LXExpression> expression) { m_visibleExpression = std::move(expression); }
    std::optional<platform::Date> startTime() const { return m_startTime; }
    void setStartTime(std::optional<platform::Date> date) { m_startTime = date; }
    std::optional<platform::Date> endTime() const { return m_endTime; }
    void setEndTime(std::optional<platform::Date> date) { m_endTime = date; }
    const std::string& appStoreIdentifier() const override { return m_appStoreIdentifier; }
    void setAppStoreIdentifier(std::string identifier) { m_appStoreIdentifier = std::move(identifier); }
    int32_t appStoreTier() const override { return m_appStoreTier; }
    void setAppStoreTier(int32_t tier) { m_appStoreTier = tier; }

    // A new object of the same class in the same catalogue, filed nowhere, priced at
    // the current price.
    virtual Ref<LStoreObject> copy();

protected:
    void didLoadArchiveInfo() override;
    // The copy's fields from this object.
    void copyFieldsTo(LStoreObject& copy);
    // The catalogue's data service; the neutral one once the catalogue is gone.
    Ref<LStoreDataService> dataService() const;
    // Balance of the amount's currency minus the amount, and the charge itself, in 64 bits.
    bool balanceCovers(const LStoreAmount& amount) const;
    void charge(const LStoreAmount& amount) const;

private:
    std::string m_categoryName;
    Weak<LStoreCategory> m_category;
    std::optional<platform::Date> m_creationDate;
    std::string m_lockId;
    Ref<LStoreLock> m_lock;
    int32_t m_sortIndex = 0;
    int32_t m_featuredIndex = 0;
    Ref<LXExpression> m_visibleExpression;
    std::optional<platform::Date> m_startTime;
    std::optional<platform::Date> m_endTime;
    Ref<LStoreAmount> m_price;
    Ref<LStoreAmount> m_zeroPrice;
    Ref<LXExpression> m_priceExpression;
    std::string m_appStoreIdentifier;
    int32_t m_appStoreTier = 0;
};
