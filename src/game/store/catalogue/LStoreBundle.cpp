/*
 * Decides whether the bundle shows by handing packIsVisible the bundle, the context and the
 * catalogue's data service, or a neutral service when there is no catalogue.
 */
#include "game/store/catalogue/LStoreBundle.h"

#include "game/store/catalogue/LStore.h"

QV_DEFINE_CLASS(LStoreBundle, LStoreGroup, builder)
{
    LStorePackFields::declareProperties(builder);
}

bool LStoreBundle::isVisibleWithContext(const LStorePurchaseContext& context)
{
    Ref<LStore> store = this->store();
    Ref<LStoreDataService> service
        = store ? Ref<LStoreDataService>(store->dataService()) : makeRef<LStoreDataService>();
    return packIsVisible(*service, this, context);
}
