/*
 * Connects App Store product identifiers to the shared catalogue. Applying a purchase uses its
 * kind to choose which catalogue lookup to run, changes the local player or inventory, and reports
 * the tier and a description of what was granted. Describing a product only reads the catalogue.
 * Registration puts an instance into the platform services, through which callers reach both.
 */
#include "game/store/services/QVStoreAppStoreServices.h"

#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreCurrencyPack.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/catalogue/LStorePromotion.h"
#include "platform/foundation/Services.h"

void QVStoreAppStoreServices::registerServices()
{
    platform::Services::set<QVAppStorePurchaseServices>(makeRef<QVStoreAppStoreServices>());
}

// Each call grants the goods again, as repeats are not detected here, so it must be called once
// per purchase. The found flag is set only after something was granted; the early returns leave
// the player and inventory untouched.
QVAppStorePurchaseServices::Applied QVStoreAppStoreServices::applyPurchase(
    const std::string& kind, const std::string& productIdentifier)
{
    Ref<LStore> store = LStore::sharedStore();
    Ref<QVPlayerModel> player = QVSaveGame::localPlayer();
    Ref<QVPlayerInventoryModel> inventory = QVSaveGame::localInventory();
    // All three are required up front, whatever the kind, so a purchase is never applied halfway
    // for lack of a saved model.
    if (!store || !player || !inventory)
        return {};
    Applied applied;
    if (kind == ".currency") {
        Ref<LStoreCurrencyPack> pack = store->currencyPackForAppStoreIdentifier(productIdentifier);
        if (!pack)
            return {};
        // Both amounts are asked for this particular player, so they are worked out at the moment
        // of purchase.
        player->modifyHardCash(pack->hardCurrencyForQVPlayer(*player));
        player->modifySoftCash(pack->softCurrencyForQVPlayer(*player));
        applied.tier = pack->appStoreTier();
        // The "type" written here has no leading dot, unlike the kind passed in: ".currency" is
        // reported as "currency".
        applied.info = platform::Value::dictionary(
            { { "type", "currency" }, { "currencyPack", platform::Value(Ref<platform::Object>(pack)) } });
    } else if (kind == ".object" || kind == ".pet") {
        Ref<LStoreObject> object = store->storeObjectForAppStoreIdentifier(productIdentifier);
        if (!object)
            return {};
        // The inventory is given the catalogue identifier, not the App Store product identifier.
        inventory->addStoreObject(object->identifier());
        applied.tier = object->appStoreTier();
        applied.info = platform::Value::dictionary({ { "type", kind == ".pet" ? "pet" : "object" },
            { "storeObject", platform::Value(Ref<platform::Object>(object)) } });
        if (kind == ".pet")
            applied.info.set("pet", platform::Value(object->identifier()));
    } else if (kind == ".lock") {
        Ref<LStoreLock> lock = store->lockForAppStoreIdentifier(productIdentifier);
        if (!lock)
            return {};
        inventory->addStoreLock(lock->identifier());
        applied.tier = lock->appStoreTier();
        applied.info = platform::Value::dictionary(
            { { "type", "lock" }, { "lock", platform::Value(Ref<platform::Object>(lock)) } });
    } else {
        // An unknown kind grants nothing.
        return {};
    }
    applied.found = true;
    return applied;
}

QVAppStorePurchaseServices::Element QVStoreAppStoreServices::elementForProduct(const std::string& productIdentifier)
{
    Ref<LStore> store = LStore::sharedStore();
    Ref<LStoreElement> element = store ? store->objectForAppStoreIdentifier(productIdentifier) : Ref<LStoreElement>();
    Element fields;
    // The tier is read through the App Store interface, so it is also filled in for elements that
    // are not store objects, such as locks. An unknown product leaves the fields at their
    // defaults.
    if (auto* sold = dynamic_cast<LAppStoreObject*>(element.get()))
        fields.tier = sold->appStoreTier();
    if (Ref<LStoreObject> object = dynamicRefCast<LStoreObject>(element)) {
        if (Ref<LStorePromotion> promotion = object->promotion())
            fields.promotion = promotion->displayName();
        // Index 0 means not featured; any other index counts as featured.
        fields.featured = object->featuredIndex() != 0;
    }
    return fields;
}
