/*
 * Looks up prices, store locks and pet data on each call, in the shared store or the local saved
 * game, and keeps no state of its own. Registering it also registers the train, app store and
 * check-in answers, so a single call at start-up sets up all four.
 */
#include "game/store/services/QVStoreCatalogueServices.h"

#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/services/QVStoreAppStoreServices.h"
#include "game/store/services/QVStoreCheckInServices.h"
#include "game/store/services/QVStoreTrainServices.h"

void QVStoreCatalogueServices::registerServices()
{
    platform::Services::set<QVStoreServices>(makeRef<QVStoreCatalogueServices>());
    QVStoreTrainServices::registerServices();
    QVStoreAppStoreServices::registerServices();
    QVStoreCheckInServices::registerServices();
}

std::optional<QVStorePrice> QVStoreCatalogueServices::priceForStoreObject(const std::string& identifier)
{
    Ref<LStore> store = LStore::sharedStore();
    Ref<LStoreObject> object = store ? store->storeObjectForIdentifier(identifier) : Ref<LStoreObject>();
    // A missing store and an unknown identifier end the same way, with no price, so a caller
    // cannot tell the two apart.
    if (!object)
        return std::nullopt;
    Ref<LStoreAmount> price = object->price();
    return QVStorePrice { price->amountValue(), price->currencyIdentifier() };
}

bool QVStoreCatalogueServices::hasStoreLock(const std::string& lockIdentifier)
{
    Ref<QVPlayerInventoryModel> inventory = QVSaveGame::localInventory();
    return inventory && inventory->hasStoreLock(lockIdentifier);
}

platform::Value QVStoreCatalogueServices::simplePetsDataSource()
{
    return QVSaveGame::simplePetsDataSource();
}
