/*
 * Works out what a store object costs and whether it is shown, open and affordable, and runs its
 * purchase. A purchase passes the lock test, then the funds test, and ends in
 * purchase_automatically, which subclasses override to charge and deliver. Locks, categories and
 * promotions are looked up in the store, which may be absent, while balances, ownership and the
 * time come from dataService. Once a record is loaded, didLoadArchiveInfo files the object in the
 * store's lists, so the store must be set by then.
 */
#include "game/store/catalogue/LStoreObject.h"

#include "base/core/LTrace.h"
#include "game/model/definitions/LStringTable.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStorePromotion.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "platform/foundation/Format.h"

QV_DEFINE_CLASS(LStoreObject, LStoreElement, builder)
{
    builder.property("categoryName", &LStoreObject::categoryName, &LStoreObject::setCategoryName);
    builder.property("lockId", &LStoreObject::lockId, &LStoreObject::setLockId);
    // Bound to the loaded price rather than price(), so reading the property shows neither a
    // promotion's effect nor the zero fallback.
    builder.property("price", &LStoreObject::loadedPrice, &LStoreObject::setPrice);
    builder.property("priceExpression", &LStoreObject::priceExpression, &LStoreObject::setPriceExpression);
    builder.property("visibleExpression", &LStoreObject::visibleExpression, &LStoreObject::setVisibleExpression);
    builder.property("startTime", &LStoreObject::startTime, &LStoreObject::setStartTime);
    builder.property("endTime", &LStoreObject::endTime, &LStoreObject::setEndTime);
    builder.property("sortIndex", &LStoreObject::sortIndex, &LStoreObject::setSortIndex);
    builder.property("featuredIndex", &LStoreObject::featuredIndex, &LStoreObject::setFeaturedIndex);
    builder.property("creationDate", &LStoreObject::creationDate, &LStoreObject::setCreationDate);
    builder.property("appStoreIdentifier", &LStoreObject::appStoreIdentifier, &LStoreObject::setAppStoreIdentifier);
    builder.property("appStoreTier", &LStoreObject::appStoreTier, &LStoreObject::setAppStoreTier);
}

LStoreObject::LStoreObject() = default;
LStoreObject::~LStoreObject() = default;

Ref<LStoreDataService> LStoreObject::dataService() const
{
    if (Ref<LStore> store = this->store())
        return Ref<LStoreDataService>(store->dataService());
    // One fallback service, made on first use, serves the store objects that have no store, so
    // callers need no null check.
    static LStoreDataService* neutral = new LStoreDataService;
    return Ref<LStoreDataService>(*neutral);
}

bool LStoreObject::balanceCovers(const LStoreAmount& amount) const
{
    int64_t balance = dataService()->balanceForCurrency(amount.currencyIdentifier());
    return balance >= static_cast<int64_t>(amount.amountValue());
}

void LStoreObject::charge(const LStoreAmount& amount) const
{
    Ref<LStoreDataService> service = dataService();
    const std::string currency = amount.currencyIdentifier();
    // Does not test the balance; the caller must have checked the funds. A balance of 100 and an
    // amount of 30 leave 70.
    service->setBalance_forCurrency(
        service->balanceForCurrency(currency) - static_cast<int64_t>(amount.amountValue()), currency);
}

// ---- Price ------------------------------------------------------------------------------

Ref<LStoreAmount> LStoreObject::originalPrice()
{
    if (m_price)
        return m_price;
    // Kept apart from m_price, so loadedPrice still tells that the record had no price.
    if (!m_zeroPrice)
        m_zeroPrice = LStoreAmount::zeroAmountWithCurrency(LStoreCurrency::defaultCurrency());
    return m_zeroPrice;
}

Ref<LStoreAmount> LStoreObject::price()
{
    Ref<LStoreAmount> base = originalPrice();
    Ref<LStorePromotion> promotion = this->promotion();
    if (!promotion)
        return base;
    const Ref<LStorePromotionEffect>& effect = promotion->effect();
    if (!effect || effect->key() != "price" || !effect->expression())
        return base;
    // A promotion whose effect does not evaluate leaves the price as it is rather
    // than giving the object away.
    platform::Value variables = platform::Value::dictionary({ { "price", platform::Value(base->amountValue()) } });
    // The expression sees the base amount as "price": a base of 100 and an expression that halves
    // it give 50. The result is a new amount in the base currency and m_price stays untouched, so
    // the base price returns once the promotion no longer applies.
    int32_t value = effect->expression()->integerValueWithDefault_dataSource(base->amountValue(), variables);
    return makeRef<LStoreAmount>(value, base->currency());
}

void LStoreObject::setPriceFromPriceExpressionWithContext(const LStorePurchaseContext& context)
{
    if (!m_priceExpression)
        return;
    Ref<LStoreAmount> base = originalPrice();
    // The base amount is the fallback, so a price of 40 stays 40 when the expression does not
    // evaluate. The result becomes the loaded price, and price() still applies a promotion on top
    // of it.
    int32_t value = m_priceExpression->integerValueWithDefault_dataSource(base->amountValue(), context.dataSource());
    m_price = makeRef<LStoreAmount>(value, base->currency());
}

Ref<LStorePromotion> LStoreObject::promotion()
{
    Ref<LStore> store = this->store();
    if (!store)
        return {};
    // The first match wins, so promotions do not stack and their order in the store decides
    // between them.
    for (const Ref<LStorePromotion>& promotion : store->promotions()) {
        if (promotion->appliesToStoreObject(*this))
            return promotion;
    }
    return {};
}

// ---- Lock -------------------------------------------------------------------------------

void LStoreObject::setLockId(std::string lockId)
{
    m_lockId = std::move(lockId);
    // Drops the cached lock, so the next lock() looks up the new identifier instead of returning
    // the old lock.
    m_lock = {};
}

Ref<LStoreLock> LStoreObject::lock()
{
    if (m_lock || m_lockId.empty())
        return m_lock;
    // A lookup that finds nothing leaves m_lock empty, so a later call tries again.
    if (Ref<LStore> store = this->store())
        m_lock = store->lockForIdentifier(m_lockId);
    return m_lock;
}

bool LStoreObject::isUnlockedWithContext(const LStorePurchaseContext& context)
{
    // When the context brings its own test, that answer is final and the lock is not consulted.
    if (context.isObjectUnlocked)
        return context.isObjectUnlocked(identifier());
    Ref<LStoreLock> lock = this->lock();
    return !lock || lock->isUnlockedWithContext(context);
}

bool LStoreObject::canPurchaseUnlock()
{
    Ref<LStoreLock> lock = this->lock();
    return lock && lock->canPurchaseUnlock();
}

bool LStoreObject::purchaseUnlockWithContext(const LStorePurchaseContext& context)
{
    // Passing this test means that the lock and its unlock price exist and that the balance covers
    // the price, which the dereferences below rely on.
    if (!canPurchaseUnlock())
        return false;
    Ref<LStoreLock> lock = this->lock();
    Ref<LStoreDataService> service = dataService();
    // A lock already bought or recorded open is not sold again.
    if (service->hasLock(lock->identifier())) {
        LTrace("LStoreObject: the lock \"%@\" of \"%@\" is open already; not charged again", lock->identifier(),
            identifier());
        return false;
    }
    charge(*lock->unlockPrice());
    service->didPurchaseUnlock_forStoreObject_context(*lock, *this, context);
    // Passing true delivers the object without a second charge, so the unlock price is all the
    // player pays. The result is still true when nothing was delivered, as it speaks for the lock
    // alone.
    if (lock->autoPurchase())
        purchase_automatically(context, true);
    return true;
}

// ---- Visibility -------------------------------------------------------------------------

bool LStoreObject::isVisibleWithContext(const LStorePurchaseContext& context)
{
    Ref<LStoreDataService> service = dataService();
    const double now = service->currentTime().secondsSince1970;
    // Both bounds are exclusive, and a missing bound does not limit. With a start of 100 and an
    // end of 200 the object is hidden at 100, can be shown at 150 and is hidden again at 200.
    if (m_startTime && !(now > m_startTime->secondsSince1970))
        return false;
    if (m_endTime && !(now < m_endTime->secondsSince1970))
        return false;
    if (!m_visibleExpression)
        return true;
    // An object already bought stays visible whatever the expression says, but only inside the
    // time window tested above.
    if (service->countForPurchasedObject(*this) > 0)
        return true;
    // Copies share the expression object, so self must be set again before each evaluation. An
    // expression that does not evaluate hides the object.
    m_visibleExpression->setSelfObject(this);
    return m_visibleExpression->boolValueWithDefault_dataSource(false, context.dataSource());
}

// ---- Purchase ---------------------------------------------------------------------------

bool LStoreObject::fundsAvailableForPurchase()
{
    Ref<LStoreAmount> price = this->price();
    // A negative price would pay the player for buying; it is damaged data.
    if (price->amountValue() < 0) {
        LTrace("LStoreObject: \"%@\" has a negative price %@; it cannot be bought", identifier(), price->description());
        return false;
    }
    return balanceCovers(*price);
}

bool LStoreObject::canPurchaseWithContext(const LStorePurchaseContext& context)
{
    return isUnlockedWithContext(context) && fundsAvailableForPurchase();
}

Ref<platform::Object> LStoreObject::purchaseWithContext(const LStorePurchaseContext& context)
{
    return purchaseWithContext_ignoringLock(context, false);
}

Ref<platform::Object> LStoreObject::purchaseWithContext_ignoringLock(
    const LStorePurchaseContext& context, bool ignoringLock)
{
    // ignoringLock skips the lock test only; the funds must still suffice, and the purchase is not
    // automatic, so it is charged.
    if (!ignoringLock && !isUnlockedWithContext(context))
        return {};
    if (!fundsAvailableForPurchase())
        return {};
    return purchase_automatically(context, false);
}

Ref<platform::Object> LStoreObject::purchase_automatically(const LStorePurchaseContext&, bool)
{
    // Charges nothing either: an override has to take the payment itself when automatically is
    // false.
    return {};
}

// ---- Category, texts, copy --------------------------------------------------------------

std::string LStoreObject::categoryName() const
{
    // The live category's identifier wins; the stored name answers when there is no category or it
    // is gone.
    if (Ref<LStoreCategory> category = m_category.lock())
        return category->identifier();
    return m_categoryName;
}

void LStoreObject::setCategoryName(const std::string& name)
{
    m_categoryName = name;
    Ref<LStore> store = this->store();
    // Without a store only the name is kept and no category is linked, so the store has to be set
    // before the category name.
    if (!store || name.empty()) {
        m_category = {};
        return;
    }
    Ref<LStoreCategory> category = store->categoryForIdentifier(name);
    if (!category) {
        category = makeRef<LStoreCategory>();
        // The new category gets its store and identifier before it is added, so the store never
        // receives a nameless one.
        category->setStore(store.get());
        category->setIdentifier(name);
        store->addCategory(*category);
    }
    // The reference is weak because a category holds its members strongly, and a strong one here
    // would keep both alive. The store has to keep the category.
    m_category = Weak<LStoreCategory>(category);
}

Ref<LStoreCategory> LStoreObject::category() const
{
    return m_category.lock();
}

void LStoreObject::setCategory(LStoreCategory* category)
{
    // Sets the link only and does not add the object to the category's members. Passing null
    // leaves the stored name, which categoryName() then returns.
    m_category = Weak<LStoreCategory>(category);
    if (category)
        m_categoryName = category->identifier();
}

std::optional<std::string> LStoreObject::localizedTitle() const
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    std::string key = platform::stringWithFormat("item.%@.title", identifier());
    if (!strings || !strings->hasKey(key))
        return std::nullopt;
    return strings->stringForKey(key);
}

void LStoreObject::didLoadArchiveInfo()
{
    Ref<LStore> store = this->store();
    if (!store)
        return;
    if (Ref<LStoreCategory> category = m_category.lock())
        category->addStoreObject(*this);
    // A featured index of 0 means not featured. The App Store call below is made for every loaded
    // object, with or without an App Store identifier.
    if (m_featuredIndex != 0)
        store->addFeaturedObject(*this);
    store->addAppStoreObject(*this);
}

void LStoreObject::copyFieldsTo(LStoreObject& copy)
{
    // The store goes first because setCategoryName looks the category up in it. That links the
    // copy to the category without making it a member.
    copy.setStore(store().get());
    copy.setIdentifier(identifier());
    copy.setCategoryName(categoryName());
    copy.m_creationDate = m_creationDate;
    copy.m_lockId = m_lockId;
    copy.m_sortIndex = m_sortIndex;
    copy.m_featuredIndex = m_featuredIndex;
    copy.m_visibleExpression = m_visibleExpression;
    copy.m_startTime = m_startTime;
    copy.m_endTime = m_endTime;
    copy.m_priceExpression = m_priceExpression;
    copy.m_appStoreIdentifier = m_appStoreIdentifier;
    copy.m_appStoreTier = m_appStoreTier;
    // Takes the current price, promotion included, as an amount of the copy's own, so the two
    // objects do not share one.
    copy.m_price = price()->copy();
}

Ref<LStoreObject> LStoreObject::copy()
{
    Ref<LStoreObject> copy = makeRef<LStoreObject>();
    copyFieldsTo(*copy);
    return copy;
}
