/*
 * Chooses a road's sprite from the roads on its four sides and keeps the sprites in step while a
 * selected road is moved. The four sides become a bit mask, which the road skin turns into a node
 * key. Blocking and plain roads carry different collision flags, and neighbours are searched for
 * by the road's own flag. A move refreshes the neighbours at the old cell first and, on a cell
 * without such a road, those at the new one.
 */
#include "screens/town/objects/QVRoadIsoObject.h"

#include "game/model/definitions/QVAttachmentDef.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVRoadModel.h"
#include "game/model/saved/QVTownDecorationModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVTownServices.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVIsoAccessory.h"
#include "screens/town/objects/QVTrainStationIsoObject.h"
#include "screens/town/states/QVIsoState.h"
#include "screens/town/states/QVStateTransitionProtocol.h"
#include "view/world/objects/LGObjectAttachment.h"
#include "view/world/objects/LGWorld.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The road's own flag: its sprite has been chosen from its neighbours.
constexpr uint32_t kRoadSpriteChosen = 1;

} // namespace

void QVRoadIsoObject::initWithBuilding(const Ref<QVBuildingModel>& model)
{
    QVBuildingIsoObject::initWithBuilding(model);
    // Fresh flags mean that no sprite has been chosen yet, so the next updateVisuals() takes
    // effect.
    m_flags = makeRef<QVFlags>();
    auto definition = dynamicRefCast<QVRoadDef>(model->buildingDef());
    // Collision is set before the flags because the next line reads it back. The model must not be
    // null here; a definition that is not a road's counts as plain.
    setCollisionEnabled(definition && definition->isBlocking());
    setCollisionFlags(collisionEnabled() ? kQVCollisionBlockingRoad : kQVCollisionRoad);
    if (node())
        node()->setDrawingTag(kQVDrawingTagRoad);
}

uint32_t QVRoadIsoObject::roadFlag() const
{
    // Worked out from the definition and not from collisionEnabled(), which setGridLocation()
    // switches on for a while even for plain roads.
    auto definition = building() ? dynamicRefCast<QVRoadDef>(building()->buildingDef()) : Ref<QVRoadDef>();
    return definition && definition->isBlocking() ? kQVCollisionBlockingRoad : kQVCollisionRoad;
}

void QVRoadIsoObject::updateNodeKeyForRoad(QVRoadIsoObject* otherRoad)
{
    LGWorld* w = world();
    const CGPoint cell = gridLocation();
    const CGPoint neighbours[4] = {
        CGPointMake(cell.x - 1, cell.y),
        CGPointMake(cell.x, cell.y + 1),
        CGPointMake(cell.x + 1, cell.y),
        CGPointMake(cell.x, cell.y - 1),
    };
    const uint32_t flag = roadFlag();
    uint32_t mask = 0;
    // Bit i stands for neighbours[i], so x - 1 is 1, y + 1 is 2, x + 1 is 4 and y - 1 is 8. Roads
    // on both x sides give 1 + 4 = 5. The road passed in counts by its cell alone, even where the
    // world's flags do not show it.
    for (uint32_t i = 0; i < 4; ++i) {
        const bool isOther = otherRoad && otherRoad->gridLocation() == neighbours[i];
        if (isOther || (w && w->testFlagsAtGridPoint_incFlags_excFlags(neighbours[i], flag, 0)))
            mask |= 1u << i;
    }
    _updateNodeKeyWithRoadMatrix(mask);
}

void QVRoadIsoObject::_updateNodeKeyWithRoadMatrix(uint32_t mask)
{
    if (!m_flags)
        m_flags = makeRef<QVFlags>();
    // Marked even if no skin is found below, and from then on updateVisuals() leaves the sprite
    // alone.
    m_flags->set(kRoadSpriteChosen);
    QVBuildingModel* model = building();
    Ref<QVBuildingDef> definition = model ? model->buildingDef() : Ref<QVBuildingDef>();
    if (auto skin = definition ? dynamicRefCast<QVRoadSkinDef>(definition->skinDef()) : Ref<QVRoadSkinDef>())
        setNodeKey(skin->getNodeKeyWithRoadMatrix(mask));
}

void QVRoadIsoObject::updateNodeKeyForNeighborsIgnoringSelf(bool ignoringSelf)
{
    updateNodeKey();
    LGWorld* w = world();
    if (!w)
        return;
    const uint32_t flag = roadFlag();
    // Only the roads whose boxes meet this one's: the town is not repainted.
    for (const Ref<LGObject>& found : w->objectsInRect_incFlags_excFlags(worldBounds(), flag, 0)) {
        // The search may also return this road. Its own cell is none of its four neighbours, so
        // passing itself adds no bit.
        if (auto* road = dynamic_cast<QVRoadIsoObject*>(found.get()))
            road->updateNodeKeyForRoad(ignoringSelf ? nullptr : this);
    }
}

void QVRoadIsoObject::setGridLocation(CGPoint cell)
{
    // Only a selected road in a world refreshes its neighbours; any other move just sets the cell.
    if (!selected() || !world()) {
        QVBuildingIsoObject::setGridLocation(cell);
        return;
    }
    LGWorld& w = *world();
    if (w.objectAtGridPoint_incFlags_excFlags(cell, roadFlag(), 0)) {
        // Onto another road: the old neighbours let go; the new ones are left as they are.
        updateNodeKeyForNeighborsIgnoringSelf(true);
        QVBuildingIsoObject::setGridLocation(cell);
        return;
    }
    const bool collision = collisionEnabled();
    // Must run before the move, while the bounds and the cell still describe the old place.
    updateNodeKeyForNeighborsIgnoringSelf(true);
    QVBuildingIsoObject::setGridLocation(cell);
    // Collision is on only for the refresh at the new cell and is then put back, so a plain road
    // ends with it off again.
    setCollisionEnabled(true);
    updateNodeKeyForNeighborsIgnoringSelf(false);
    setCollisionEnabled(collision);
}

void QVRoadIsoObject::updateVisuals()
{
    // The general building sprite is applied at most once, so that later refreshes do not replace
    // the one chosen from the neighbours.
    if (m_flags && m_flags->test(kRoadSpriteChosen))
        return;
    if (!m_flags)
        m_flags = makeRef<QVFlags>();
    m_flags->set(kRoadSpriteChosen);
    updateBuildingVisuals();
}
