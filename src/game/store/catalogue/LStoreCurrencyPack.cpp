/*
 * Decides whether a currency pack shows by passing its context to packIsVisible with the
 * catalogue's data service; without a catalogue, a plain LStoreDataService gives the neutral
 * answers instead.
 */
#include "game/store/catalogue/LStoreCurrencyPack.h"

#include "game/store/catalogue/LStore.h"

QV_DEFINE_CLASS(LStoreCurrencyPack, LStoreElement, builder)
{
    LStorePackFields::declareProperties(builder);
}

bool LStoreCurrencyPack::isVisibleWithContext(const LStorePurchaseContext& context)
{
    Ref<LStore> store = this->store();
    Ref<LStoreDataService> service
        = store ? Ref<LStoreDataService>(store->dataService()) : makeRef<LStoreDataService>();
    // The pack's expression sees the context alone, not the pack.
    return packIsVisible(*service, nullptr, context);
}
