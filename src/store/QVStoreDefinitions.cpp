/*
 * Registers the store's three definition classes, has QVStoreRewardServices register the reward
 * ones in the same setup, and offers a separate reset for the cached badge list.
 */
#include "store/QVStoreDefinitions.h"

#include "model/definitions/LGameDefinition.h"
#include "store/QVStoreBadgeDef.h"
#include "store/QVStoreCategoryDef.h"
#include "store/QVStoreDefaultDef.h"
#include "store/QVStoreRewardServices.h"

void QVStoreDefinitions::definitionSetup()
{
    LGameDefinition::registerClasses({
        LGameDefinition::classEntry<QVStoreCategoryDef>(),
        LGameDefinition::classEntry<QVStoreDefaultDef>(),
        LGameDefinition::classEntry<QVStoreBadgeDef>(),
    });
    QVStoreRewardServices::registerDefinitionClasses();
}

void QVStoreDefinitions::resetLoadedLists()
{
    // Clears what QVStoreBadgeDef has cached; the class registrations above are not touched.
    QVStoreBadgeDef::resetSpecialBadgeCache();
}
