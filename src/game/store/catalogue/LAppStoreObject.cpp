/*
 * Finds an element's loaded store product; an empty identifier is never looked up.
 */
#include "game/store/catalogue/LAppStoreObject.h"

#include "base/core/LAppStore.h"

std::optional<platform::StoreProduct> LAppStoreObject::appStoreProduct() const
{
    if (appStoreIdentifier().empty())
        return std::nullopt;
    return LAppStore::sharedStore()->productForIdentifier(appStoreIdentifier());
}
