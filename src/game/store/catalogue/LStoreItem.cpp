/*
 * Turns a loaded store record into a game item and sells it. Keys that no property takes gather in
 * the item info, from which createGameItem builds an object of the category's class. A purchase
 * builds that object, settles the payment and then hands the object to the data service.
 */
#include "game/store/catalogue/LStoreItem.h"

#include "base/core/KeyValueLoading.h"
#include "base/core/LTrace.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStorePurchaseContext.h"

QV_DEFINE_CLASS(LStoreItem, LStoreObject, builder)
{
    builder.property("count", &LStoreItem::count, &LStoreItem::setCount);
}

void LStoreItem::didSetIdentifier()
{
    // Keeps the item info's identifier in step with the store object's, since createGameItem
    // passes on only the item info.
    m_itemInfo.set("identifier", platform::Value(identifier()));
}

void LStoreItem::loadValue_forUndefinedKey(const platform::Value& value, const std::string& key)
{
    m_itemInfo.set(key, value);
}

Ref<platform::Object> LStoreItem::createGameItem()
{
    const platform::Class* cls = dataService()->classForCategoryName(categoryName());
    if (!cls)
        return {};
    std::optional<platform::Value> made = NSObject::objectWithArchiveInfo(*cls, m_itemInfo);
    if (!made || !made->isObject()) {
        LTrace("LStoreItem: \"%@\" of category \"%@\" made no %@", identifier(), categoryName(), cls->name());
        return {};
    }
    return made->objectValue();
}

bool LStoreItem::fundsAvailableForPurchase()
{
    if (dataService()->hasInventoryObject(*this))
        return true;
    return LStoreObject::fundsAvailableForPurchase();
}

Ref<platform::Object> LStoreItem::purchase_automatically(const LStorePurchaseContext& context, bool automatically)
{
    Ref<platform::Object> gameItem = createGameItem();
    Ref<LStoreDataService> service = dataService();
    // The automatic test comes first, so an automatic delivery neither uses up an owned copy nor
    // charges. Otherwise price() is charged only when no owned copy was taken.
    if (!automatically && !service->purchaseInventoryObject(*this))
        charge(*price());
    service->didPurchaseObject_forStoreObject_context(gameItem, *this, context);
    return gameItem;
}

Ref<LStoreObject> LStoreItem::copy()
{
    Ref<LStoreItem> copy = makeRef<LStoreItem>();
    copyFieldsTo(*copy);
    copy->m_count = m_count;
    copy->m_itemInfo = m_itemInfo;
    return copy;
}
