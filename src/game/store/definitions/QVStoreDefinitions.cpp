/*
 * Enters the store's definition classes in the registry, leaving the reward classes to
 * QVStoreRewardServices, and clears the special badge cache on a reset. A new store definition
 * class belongs in the list in definitionSetup.
 */
#include "game/store/definitions/QVStoreDefinitions.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/store/definitions/QVStoreBadgeDef.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "game/store/definitions/QVStoreDefaultDef.h"
#include "game/store/services/QVStoreRewardServices.h"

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
    QVStoreBadgeDef::resetSpecialBadgeCache();
}
