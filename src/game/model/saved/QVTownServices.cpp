/*
 * Gives fixed answers to the town's questions about prices, houses and store objects: costs and
 * sell prices are 0, store objects count as unlocked and no house is picked. Callers reach the
 * registered instance through shared; adding to the inventory only writes a log line.
 */
#include "game/model/saved/QVTownServices.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"

Ref<QVTownServices> QVTownServices::shared()
{
    return platform::Services::get<QVTownServices>();
}

int32_t QVTownServices::sellPriceForBuildingDef(const LGameDefinitionProtocol&)
{
    return 0;
}

Ref<LGameDefinition> QVTownServices::pickRandomHouse()
{
    return {};
}

bool QVTownServices::isDefaultHousingDef(const LGameDefinitionProtocol&)
{
    return false;
}

int32_t QVTownServices::upgradeCostForStoreObject(const std::string&)
{
    return 0;
}

bool QVTownServices::isStoreObjectUnlocked(const std::string&)
{
    return true;
}

bool QVTownServices::unlockStoreObjectLock(const std::string&)
{
    return false;
}

void QVTownServices::addStoreObjectToInventory(const std::string& identifier)
{
    LLOG_INFO(LogGroup::Town, "No inventory service: %@ not added to the inventory", identifier);
}
