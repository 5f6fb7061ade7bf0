/*
 * Tells a model which buildings stand within the bounds of the object at a grid cell: it finds the
 * object in the world of the town on screen, then queries that object's rectangle.
 */
#include "screens/town/QVIsoWorldServices.h"

#include "game/model/saved/QVBuildingModel.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/states/QVStateTransitionProtocol.h"
#include "view/world/objects/LGWorld.h"

void QVIsoWorldServices::registerServices()
{
    platform::Services::set<QVTownWorldServices>(makeRef<QVIsoWorldServices>());
}

std::vector<Ref<QVBuildingModel>> QVIsoWorldServices::buildingsWithinBoundsOfObjectAtGridPoint_incFlags_excFlags(
    platform::Point cell, uint32_t include, uint32_t exclude)
{
    QVTownScreenProtocol* town = QVTownScreenProtocol::current();
    QVIsoViewController* view = town ? town->isoViewController() : nullptr;
    LGWorld* world = view ? view->world() : nullptr;
    if (!world)
        return {};
    Ref<LGObject> found = world->objectAtGridPoint_incFlags_excFlags(CGPointMake(cell.x, cell.y), include, exclude);
    if (!found)
        return {};
    std::vector<Ref<QVBuildingModel>> buildings;
    // Both lookups use the same flags. The rectangle can hold other kinds of objects, so the cast
    // drops what is not a building, and a building object without a model is passed over too.
    for (const Ref<LGObject>& object : world->objectsInRect_incFlags_excFlags(found->worldBounds(), include, exclude)) {
        auto* building = dynamic_cast<QVBuildingIsoObject*>(object.get());
        if (building && building->building())
            buildings.emplace_back(*building->building());
    }
    return buildings;
}
