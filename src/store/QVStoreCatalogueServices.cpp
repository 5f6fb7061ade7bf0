/*
 * Answers questions about the store for code that knows only QVStoreServices: prices come from
 * LStore, locks and pets from the save game. registerServices has to run before the answers can
 * come from here.
 */
#include "store/QVStoreCatalogueServices.h"

#include "model/saved/QVPlayerInventoryModel.h"
#include "model/saved/QVSaveGame.h"
#include "store/LStore.h"
#include "store/LStoreObject.h"

#include <algorithm>

namespace {

// The inventory answers for its own locks once it reads them; until then its record
// keeps them, saved as "locks", an array of lock identifiers.
template <typename Inventory> bool inventoryHoldsStoreLock(Inventory& inventory, const std::string& lockIdentifier)
{
    // The check depends on the template parameter, so the branch that does not fit the inventory
    // type is discarded and a missing hasStoreLock is no compile error.
    if constexpr (requires { inventory.hasStoreLock(lockIdentifier); }) {
        return inventory.hasStoreLock(lockIdentifier);
    } else {
        const std::vector<platform::Value>& locks = inventory.keptRecord().entries()["locks"].arrayItems();
        // Entries that are not strings are passed over, and the identifier must match exactly.
        return std::any_of(locks.begin(), locks.end(),
            [&](const platform::Value& lock) { return lock.isString() && lock.stringValue() == lockIdentifier; });
    }
}

} // namespace

void QVStoreCatalogueServices::registerServices()
{
    platform::Services::set<QVStoreServices>(makeRef<QVStoreCatalogueServices>());
}

std::optional<QVStorePrice> QVStoreCatalogueServices::priceForStoreObject(const std::string& identifier)
{
    // No store and no such object give the same answer, an empty optional, so a caller cannot tell
    // them apart.
    Ref<LStore> store = LStore::sharedStore();
    Ref<LStoreObject> object = store ? store->storeObjectForIdentifier(identifier) : Ref<LStoreObject>();
    if (!object)
        return std::nullopt;
    Ref<LStoreAmount> price = object->price();
    return QVStorePrice { price->amountValue(), price->currencyIdentifier() };
}

bool QVStoreCatalogueServices::hasStoreLock(const std::string& lockIdentifier)
{
    Ref<QVPlayerInventoryModel> inventory = QVSaveGame::localInventory();
    // Without a local inventory no lock counts as held.
    return inventory && inventoryHoldsStoreLock(*inventory, lockIdentifier);
}

platform::Value QVStoreCatalogueServices::simplePetsDataSource()
{
    return QVSaveGame::simplePetsDataSource();
}
