/*
 * Decides whether a lock is open, whether it can be bought open, and what the player is told about
 * it. The data service's record of opened locks is asked first, then the value at the key path in
 * the purchase context. The same key path and threshold feed the texts and the progress. Nothing
 * is charged here; LStoreObject does that.
 */
#include "game/store/catalogue/LStoreLock.h"

#include "game/model/definitions/LStringTable.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "platform/foundation/Format.h"

QV_DEFINE_CLASS(LStoreLock, LStoreElement, builder)
{
    builder.property("unlockProperty", &LStoreLock::unlockProperty, &LStoreLock::setUnlockProperty);
    builder.property("unlockValue", &LStoreLock::unlockValue, &LStoreLock::setUnlockValue);
    builder.property("unlockPrice", &LStoreLock::unlockPrice, &LStoreLock::setUnlockPrice);
    builder.property("autoPurchase", &LStoreLock::autoPurchase, &LStoreLock::setAutoPurchase);
    builder.property("appStoreIdentifier", &LStoreLock::appStoreIdentifier, &LStoreLock::setAppStoreIdentifier);
    builder.property("appStoreTier", &LStoreLock::appStoreTier, &LStoreLock::setAppStoreTier);
}

bool LStoreLock::isUnlockedWithContext(const LStorePurchaseContext& context)
{
    Ref<LStore> store = this->store();
    if (store && store->dataService().hasLock(identifier()))
        return true;
    // Without a key path only the data service's record can open the lock, so the threshold
    // comparison is not reached.
    if (m_unlockProperty.empty())
        return false;
    return context.valueForKeyPath(m_unlockProperty).intValue() >= m_unlockValue;
}

bool LStoreLock::isPurchasable() const
{
    return m_unlockPrice && m_unlockPrice->amountValue() > 0;
}

bool LStoreLock::canPurchaseUnlock()
{
    if (!isPurchasable())
        return false;
    // isPurchasable has ruled out a missing price, so it can be dereferenced below. Without a
    // store the balance counts as 0, which cannot cover a price above 0.
    Ref<LStore> store = this->store();
    int64_t balance = store ? store->dataService().balanceForCurrency(m_unlockPrice->currencyIdentifier()) : 0;
    return balance >= static_cast<int64_t>(m_unlockPrice->amountValue());
}

std::string LStoreLock::textWithContext(const char* keyFormat, const LStorePurchaseContext& context) const
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    std::string key = platform::stringWithFormat(keyFormat, identifier());
    std::string text = strings ? strings->stringForKey(key) : key;
    if (m_unlockProperty.empty())
        return text;
    platform::Value current = context.valueForKeyPath(m_unlockProperty);
    // Both sides of the difference are widened before subtracting, so it cannot overflow 32 bits.
    // An unlock value of 5 with a current value of 3 gives "2"; with a current value of 8 it gives
    // "-3".
    platform::Value replacements = platform::Value::dictionary({
        { "currentValue", platform::Value(LStringTable::textForm(current)) },
        { "unlockValue", platform::Value(platform::stringWithFormat("%d", m_unlockValue)) },
        { "difference",
            platform::Value(platform::stringWithFormat(
                "%lld", static_cast<long long>(m_unlockValue) - static_cast<long long>(current.intValue()))) },
    });
    return LStringTable::fillPlaceholders(text, replacements);
}

std::string LStoreLock::requirementsWithContext(const LStorePurchaseContext& context) const
{
    return textWithContext("lock.%@.requirements", context);
}

std::string LStoreLock::explanationWithContext(const LStorePurchaseContext& context) const
{
    return textWithContext("lock.%@.explanation", context);
}

float LStoreLock::progressWithContext(const LStorePurchaseContext& context) const
{
    // The result is not clamped: 4 of 10 gives 0.4, and 12 of 10 gives 1.2.
    return context.valueForKeyPath(m_unlockProperty).floatValue() / static_cast<float>(m_unlockValue);
}
