/*
 * Finds the town object of a building model by scanning the world's objects in turn. Building ids
 * are compared, not pointers, so another model instance with the same id matches too; null when
 * none does.
 */
#include "town/objects/QVWorldLookup.h"

#include "model/saved/QVBuildingModel.h"
#include "town/objects/QVBuildingIsoObject.h"
#include "world/objects/LGWorld.h"

QVBuildingIsoObject* LGWorldTown::buildingIsoForModel(LGWorld& world, const QVBuildingModel& model)
{
    for (const Ref<LGObject>& object : world.objectsInWorldWithIncFlags_excFlags(1, 0)) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        if (building && building->building() && building->building()->buildingId() == model.buildingId())
            return building;
    }
    return nullptr;
}
