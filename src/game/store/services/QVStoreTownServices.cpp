/*
 * Answers the town's questions by finding the store object behind an identifier and reading its
 * price, lock or game item. Unlocking and adding objects write to the local player's inventory.
 * The store and the inventory are fetched anew on each call, so nothing is cached here. A price
 * asked for an unknown identifier is 0, and a question about its lock is answered with false.
 */
#include "game/store/services/QVStoreTownServices.h"

#include "base/core/LLogMacro.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "game/store/definitions/QVStoreDefaultDef.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"

namespace {

// Null stands for a missing store as well as an unknown identifier, so callers need one check.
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
    // The building's definition identifier doubles as its store identifier, so a building the
    // store does not know has nothing to work a price out from.
    Ref<LStoreObject> object = townStoreObject(buildingDef.definitionIdentifier());
    LDefinitionProxy<QVStoreDefaultDef> defaults = QVStoreDefaultDef::getDefault();
    // The defaults are tested before -> is used on them, so missing defaults lead to a price of 0.
    if (!object || !defaults.hasValidGameDefinition())
        return 0;
    return defaults->generateSellPrice(*object);
}

Ref<LGameDefinition> QVStoreTownServices::pickRandomHouse()
{
    Ref<LStoreItem> item = dynamicRefCast<LStoreItem>(QVStoreCategoryDef::pickRandomHouse());
    // Two casts can fail on the way, the picked object to a store item and its game item to a
    // definition; either failure gives null.
    return item ? dynamicRefCast<LGameDefinition>(item->createGameItem()) : nullptr;
}

bool QVStoreTownServices::isDefaultHousingDef(const LGameDefinitionProtocol& buildingDef)
{
    for (const Ref<platform::Object>& house : QVStoreCategoryDef::getAllDefaultHousingDefs()) {
        auto* definition = dynamic_cast<LGameDefinitionProtocol*>(house.get());
        // Houses are compared by type and identifier and not by address, so another object
        // standing for the same definition still matches. An equal identifier under a different
        // type does not.
        if (definition && definition->definitionType() == buildingDef.definitionType()
            && definition->definitionIdentifier() == buildingDef.definitionIdentifier())
            return true;
    }
    return false;
}

int32_t QVStoreTownServices::upgradeCostForStoreObject(const std::string& identifier)
{
    Ref<LStoreObject> object = townStoreObject(identifier);
    return object ? object->price()->amountValue() : 0;
}

bool QVStoreTownServices::isStoreObjectUnlocked(const std::string& identifier)
{
    Ref<LStoreObject> object = townStoreObject(identifier);
    return object && object->isUnlockedWithContext(LStorePurchaseContext(QVSaveGame::simplePetsDataSource()));
}

bool QVStoreTownServices::unlockStoreObjectLock(const std::string& identifier)
{
    Ref<LStoreObject> object = townStoreObject(identifier);
    Ref<LStoreLock> lock = object ? object->lock() : nullptr;
    // False means there was no lock to open.
    if (!lock)
        return false;
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    // Checking first means a lock the inventory already holds is not added again; the method
    // returns true then too.
    if (inventory && !inventory->hasStoreLock(lock->identifier()))
        inventory->addStoreLock(lock->identifier());
    return true;
}

void QVStoreTownServices::addStoreObjectToInventory(const std::string& identifier)
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    if (!inventory) {
        // The method returns nothing, so this log is the only sign that the object was not kept.
        LLOG_ERROR(LogGroup::Store, "No saved game: %@ not added to the inventory", identifier);
        return;
    }
    inventory->addStoreObject(identifier);
}
