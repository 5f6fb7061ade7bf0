#include "game/model/saved/QVTownServices.h"

#include "base/core/LLogMacro.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/model/saved/QVTownModel.h"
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

std::vector<Ref<QVBuildingModel>> QVTownServices::expansionsRevealedBy(QVTownModel& town, QVBuildingModel& cleared)
{
    std::vector<Ref<QVBuildingModel>> revealed;
    auto* clearedPlot = dynamic_cast<QVTownExpansion*>(&cleared);
    float s = clearedPlot ? float(clearedPlot->size()) : 0;
    platform::Point at = cleared.gridLocation();
    for (const Ref<QVTownExpansion>& plot : town.getAllBuildingsOfClass<QVTownExpansion>()) {
        platform::Point other = plot->gridLocation();
        float dx = other.x - at.x;
        float dy = other.y - at.y;
        if ((dy == 0 && (dx == s || dx == -s)) || (dx == 0 && (dy == s || dy == -s)))
            revealed.push_back(plot);
    }
    return revealed;
}
