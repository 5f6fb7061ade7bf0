#include "store/QVStoreDefinitions.h"

#include "model/definitions/LGameDefinition.h"
#include "store/QVStoreBadgeDef.h"
#include "store/QVStoreCategoryDef.h"
#include "store/QVStoreDefaultDef.h"

void QVStoreDefinitions::definitionSetup()
{
    LGameDefinition::registerClasses({
        LGameDefinition::classEntry<QVStoreCategoryDef>(),
        LGameDefinition::classEntry<QVStoreDefaultDef>(),
        LGameDefinition::classEntry<QVStoreBadgeDef>(),
    });
}

void QVStoreDefinitions::resetLoadedLists()
{
    QVStoreBadgeDef::resetSpecialBadgeCache();
}
