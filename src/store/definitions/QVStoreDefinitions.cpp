/*
 * Registers the store's definition classes with the game definitions, and drops the special badge
 * cache when the loaded lists are reset.
 */
#include "store/definitions/QVStoreDefinitions.h"

#include "model/definitions/LGameDefinition.h"
#include "store/definitions/QVStoreBadgeDef.h"
#include "store/definitions/QVStoreCategoryDef.h"
#include "store/definitions/QVStoreDefaultDef.h"
#include "store/services/QVStoreRewardServices.h"

void QVStoreDefinitions::definitionSetup()
{
    LGameDefinition::registerClasses({
        LGameDefinition::classEntry<QVStoreCategoryDef>(),
        LGameDefinition::classEntry<QVStoreDefaultDef>(),
        LGameDefinition::classEntry<QVStoreBadgeDef>(),
    });
    // Reward definition classes are registered by their own service, after the store's own.
    QVStoreRewardServices::registerDefinitionClasses();
}

void QVStoreDefinitions::resetLoadedLists()
{
    QVStoreBadgeDef::resetSpecialBadgeCache();
}
