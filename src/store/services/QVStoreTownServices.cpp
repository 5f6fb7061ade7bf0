/*
 * Lets the town ask the store about prices, houses and locks, and add to the inventory, through
 * the QVTownServices interface. Calls about a store object find it by identifier through
 * townStoreObject, and a failed lookup gives 0 or false instead of an error. Unlocking and adding
 * write to the local player's inventory.
 */
#include "store/services/QVStoreTownServices.h"

#include "core/LLogMacro.h"
#include "model/saved/QVPlayerInventoryModel.h"
#include "model/saved/QVSaveGame.h"
#include "platform/foundation/Services.h"
#include "store/catalogue/LStore.h"
#include "store/catalogue/LStoreAmount.h"
#include "store/catalogue/LStoreItem.h"
#include "store/catalogue/LStoreLock.h"
#include "store/catalogue/LStorePurchaseContext.h"
#include "store/definitions/QVStoreCategoryDef.h"
#include "store/definitions/QVStoreDefaultDef.h"

namespace {

constexpr const char* kStoreTownLogGroup = "Store";

Ref<LStoreObject> townStoreObject(const std::string& identifier)
{
    Ref<LStore> store = LStore::sharedStore();
    return store ? store->storeObjectForIdentifier(identifier) : nullptr;
}

} // namespace

void QVStoreTownServices::registerShared()
{
    platform::Services::set<QVTownServices>(makeRef<QVStoreTownServices>());
}

int32_t QVStoreTownServices::sellPriceForBuildingDef(const LGameDefinitionProtocol& buildingDef)
{
    Ref<LStoreObject> object = townStoreObject(buildingDef.definitionIdentifier());
    LDefinitionProxy<QVStoreDefaultDef> defaults = QVStoreDefaultDef::getDefault();
    // The default store definition works out the sell price from the store object, so both are
    // needed; 0 is returned when either is missing.
    if (!object || !defaults.hasValidGameDefinition())
        return 0;
    return defaults->generateSellPrice(*object);
}

Ref<LGameDefinition> QVStoreTownServices::pickRandomHouse()
{
    // The picked object must be a store item before it can create a game item, and that item must
    // be a definition. A cast that fails at either step gives null.
    Ref<LStoreItem> item = dynamicRefCast<LStoreItem>(QVStoreCategoryDef::pickRandomHouse());
    return item ? dynamicRefCast<LGameDefinition>(item->createGameItem()) : nullptr;
}

bool QVStoreTownServices::isDefaultHousingDef(const LGameDefinitionProtocol& buildingDef)
{
    for (const Ref<platform::Object>& house : QVStoreCategoryDef::getAllDefaultHousingDefs()) {
        auto* definition = dynamic_cast<LGameDefinitionProtocol*>(house.get());
        // Compares type and identifier, not pointers, so another instance of the same definition
        // also counts as default housing.
        if (definition && definition->definitionType() == buildingDef.definitionType()
            && definition->definitionIdentifier() == buildingDef.definitionIdentifier())
            return true;
    }
    return false;
}

int32_t QVStoreTownServices::upgradeCostForStoreObject(const std::string& identifier)
{
    Ref<LStoreObject> object = townStoreObject(identifier);
    // 0 also stands for an object that was not found, so the caller can't tell that from a free
    // upgrade.
    return object ? object->price()->amountValue() : 0;
}

bool QVStoreTownServices::isStoreObjectUnlocked(const std::string& identifier)
{
    Ref<LStoreObject> object = townStoreObject(identifier);
    // The context is built anew for each call, so the lock is judged against the pets data the
    // save gives at that moment.
    return object && object->isUnlockedWithContext(LStorePurchaseContext(QVSaveGame::simplePetsDataSource()));
}

bool QVStoreTownServices::unlockStoreObjectLock(const std::string& identifier)
{
    Ref<LStoreObject> object = townStoreObject(identifier);
    Ref<LStoreLock> lock = object ? object->lock() : nullptr;
    // False means that the object was not found or that it has no lock.
    if (!lock)
        return false;
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    // A lock the inventory already holds is not added again, so repeating the call changes
    // nothing.
    if (inventory && !inventory->hasStoreLock(lock->identifier()))
        inventory->addStoreLock(lock->identifier());
    return true;
}

void QVStoreTownServices::addStoreObjectToInventory(const std::string& identifier)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    if (!inventory) {
        LLOG_ERROR(kStoreTownLogGroup, "No saved game: %@ not added to the inventory", identifier);
        return;
    }
    inventory->addStoreObject(identifier);
}
