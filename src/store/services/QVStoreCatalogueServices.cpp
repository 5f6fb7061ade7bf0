/*
 * Answers questions about prices, store locks and pets from the shared store and the local save,
 * behind the QVStoreServices interface. Its registration step also registers the train, app store
 * and check-in services, so one call sets up all four.
 */
#include "store/services/QVStoreCatalogueServices.h"

#include "model/saved/QVPlayerInventoryModel.h"
#include "model/saved/QVSaveGame.h"
#include "store/catalogue/LStore.h"
#include "store/catalogue/LStoreObject.h"
#include "store/services/QVStoreAppStoreServices.h"
#include "store/services/QVStoreCheckInServices.h"
#include "store/services/QVStoreTrainServices.h"

void QVStoreCatalogueServices::registerServices()
{
    // Registered under QVStoreServices, so callers look it up by the interface and not by this
    // class.
    platform::Services::set<QVStoreServices>(makeRef<QVStoreCatalogueServices>());
    QVStoreTrainServices::registerServices();
    QVStoreAppStoreServices::registerServices();
    QVStoreCheckInServices::registerServices();
}

std::optional<QVStorePrice> QVStoreCatalogueServices::priceForStoreObject(const std::string& identifier)
{
    Ref<LStore> store = LStore::sharedStore();
    Ref<LStoreObject> object = store ? store->storeObjectForIdentifier(identifier) : Ref<LStoreObject>();
    // A missing store and a failed lookup both give nullopt, which keeps them apart from a price
    // of 0.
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
