/*
 * Answers both queries from the saved game that is local at the time of the call. Nothing is
 * cached, and without a stable or an inventory the answers are null and false.
 */
#include "game/model/saved/QVSaveGameUniqueDefSources.h"

#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"

Ref<platform::Object> QVSaveGameUniqueDefSources::delegateForGameDefType(std::string_view gameDefType) const
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!stable || stable->uniqueDefType() != gameDefType)
        return {};
    return stable;
}

bool QVSaveGameUniqueDefSources::holdsUnplacedStoreObject(std::string_view identifier) const
{
    Ref<QVPlayerInventoryModel> inventory = QVPlayerInventoryModel::localInventory();
    return inventory && inventory->hasStoreObject(identifier);
}
