/*
 * Finds the object that shows a saved building by a linear walk over the world's placed objects.
 */
#include "screens/town/objects/QVWorldLookup.h"

#include "game/model/saved/QVBuildingModel.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "view/world/objects/LGWorld.h"

QVBuildingIsoObject* LGWorldTown::buildingIsoForModel(LGWorld& world, const QVBuildingModel& model)
{
    for (const Ref<LGObject>& object : world.objectsInWorldWithIncFlags_excFlags(1, 0)) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        // Ids are compared, not addresses, so a different model instance with the same id still
        // matches.
        if (building && building->building() && building->building()->buildingId() == model.buildingId())
            return building;
    }
    return nullptr;
}
