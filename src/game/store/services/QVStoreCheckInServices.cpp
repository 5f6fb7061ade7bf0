/*
 * Draws a random object from a category of the shared store and hands it back only when it is an
 * LStoreItem.
 */
#include "game/store/services/QVStoreCheckInServices.h"

#include "base/core/LLogMacro.h"
#include "base/core/NSArrayGameUtilities.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStoreItem.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"

void QVStoreCheckInServices::registerServices()
{
    platform::Services::set<QVCheckInStoreServices>(makeRef<QVStoreCheckInServices>());
}

Ref<platform::Object> QVStoreCheckInServices::randomStoreItemOfCategory(const std::string& category)
{
    Ref<LStore> store = LStore::sharedStore();
    Ref<LStoreCategory> found = store ? store->categoryForIdentifier(category) : Ref<LStoreCategory>();
    // An empty category is turned away together with a missing one, so the draw below has at least
    // one object to choose from. Neither case is logged.
    if (!found || found->storeObjects().empty())
        return {};
    Ref<LStoreObject> picked = NSArray::randomObject(found->storeObjects());
    // A wrong member ends the call with null and is not followed by a second draw.
    if (!dynamicRefCast<LStoreItem>(picked)) {
        LLOG_ERROR(LogGroup::Store, "Unexpected class type! (%@ in %@)", picked ? picked->identifier() : std::string(),
            category);
        return {};
    }
    return picked;
}
