/*
 * Turns touches into a remembered point and taps into handler calls. A touch arrives in window
 * coordinates, is converted to a world point and from that to a grid point; picking then reads the
 * stored world point, so the recording has to come first. tapDetected() and
 * handleManualForwardedTouch() share this path and differ in how the point arrives and in what
 * happens to an unhandled tap. The town screen is looked up on each use, and the helpers do
 * nothing, or return an empty result, when there is no town or world.
 */
#include "screens/town/states/QVIsoState.h"

#include "base/core/LAudioSystem.h"
#include "game/model/saved/QVBuildingModel.h"
#include "platform/foundation/Assert.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVExpansionBuildingIsoObject.h"
#include "screens/town/objects/QVLandmarkIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"

namespace {

// The interface sound of a building finished by a tap.
constexpr QVUISound kConstructionCompleteSound = 7;

} // namespace

QVIsoState::QVIsoState()
{
    QVTownScreenProtocol* town = QVTownScreenProtocol::current();
    initWithVC(town ? town->isoViewController() : nullptr);
}

QVTownScreenProtocol* QVIsoState::townVC() const
{
    return QVTownScreenProtocol::current();
}

QVIsoViewController* QVIsoState::isoVC() const
{
    // Null when the state is bound to no controller or to one of another kind; callers check for
    // it.
    return dynamic_cast<QVIsoViewController*>(viewController());
}

void QVIsoState::switchToIsoState(const Ref<QVIsoState>& state)
{
    if (QVTownScreenProtocol* town = townVC())
        town->switchToIsoState(state);
}

void QVIsoState::pushIsoStateMenu(const Ref<LViewController>& screen)
{
    if (QVTownScreenProtocol* town = townVC())
        town->pushIsoMenu(screen);
}

void QVIsoState::pushTownModalMenuState(bool modal)
{
    // There is one slot for the old value, so a second push before the pop would overwrite what
    // has to be restored.
    QV_ASSERT(!m_modalCached, "Already set modal menu state in IsoState");
    QVTownScreenProtocol* town = townVC();
    // Read before the flag is changed. If it was true and the state pushes false, the pop sets
    // true again; without a town, false is remembered.
    m_cachedModal = town && town->getIsoModalMenuState();
    m_modalCached = true;
    if (town)
        town->setIsoModalMenuState(modal);
}

void QVIsoState::popTownModalMenuState()
{
    QV_ASSERT(m_modalCached, "Modal menu state was not cached!");
    if (QVTownScreenProtocol* town = townVC())
        town->setIsoModalMenuState(m_cachedModal);
    // Cleared even when the town is gone, so that a later push passes its assertion.
    m_cachedModal = false;
    m_modalCached = false;
}

// Gestures

bool QVIsoState::gestureRecognizerShouldBegin(platform::GestureRecognizer&)
{
    if (m_disableGestures)
        return false;
    // Makes the next gesture's first touch count again.
    m_touchRecorded = false;
    return true;
}

bool QVIsoState::gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer&, platform::Touch& touch)
{
    // No touch is refused here. The mark only keeps a second finger from moving the recorded
    // point.
    if (m_touchRecorded)
        return true;
    updateLastTouchPoint_offset(touch.locationInView(nullptr), CGPointZero);
    m_touchRecorded = true;
    return true;
}

bool QVIsoState::tapDetected(platform::GestureRecognizer& recognizer)
{
    updateLastTouchLocation(recognizer);
    QVIsoViewController* controller = isoVC();
    // While the loot layer takes the touches, the tap counts as handled, so nothing under the loot
    // reacts and the tap is not forwarded.
    if (controller && controller->lootLayer() && controller->lootLayer()->isEatingTouches())
        return true;
    if (handleTapOnIsoObject(isoObjectForLastTouchPt()))
        return true;
    // Reached only when no handler took the tap. The default state is given the world point, so it
    // can act on the same spot.
    if (m_forwardUnhandled) {
        if (QVTownScreenProtocol* town = townVC())
            town->switchToDefaultState(m_lastTouchWorldPoint);
        return true;
    }
    return false;
}

void QVIsoState::panDetected(platform::GestureRecognizer& recognizer)
{
    // Set before the update below, which therefore skips the location of the pan's first event.
    // The next pan event in another state clears the flag and records again.
    m_ignoreTouches = recognizer.state() == platform::GestureRecognizerState::Began;
    updateLastTouchLocation(recognizer);
}

void QVIsoState::longPressDetected(platform::GestureRecognizer& recognizer)
{
    updateLastTouchLocation(recognizer);
}

bool QVIsoState::handleManualForwardedTouch(CGPoint worldPoint)
{
    // The point is already in world coordinates, so no window conversion is made. Unlike
    // tapDetected(), an unhandled point is reported as false and not forwarded.
    updateLastWorldTouchPoint(worldPoint);
    QVIsoViewController* controller = isoVC();
    if (controller && controller->lootLayer() && controller->lootLayer()->isEatingTouches())
        return true;
    return handleTapOnIsoObject(isoObjectForLastTouchPt());
}

// Picking and dispatch

QVIsoObject* QVIsoState::isoObjectForLastTouchPt()
{
    LGWorld* w = world();
    if (!w)
        return nullptr;
    // Pets stand in front of what they walk past: they are tried first.
    if (Ref<LGWorldCollisionResult> pets
        = w->collisionAtWorldPoint_incFlags_excFlags(m_lastTouchWorldPoint, kQVCollisionPet, 0)) {
        // Takes the first hit that is a town object and skips other collision objects; if none is
        // found, the search goes on below.
        for (const Ref<LGCollisionObject>& found : pets->allIntersectingObjects()) {
            if (auto* object = dynamic_cast<QVIsoObject*>(found.get()))
                return object;
        }
    }
    // Roads are never picked.
    Ref<LGWorldCollisionResult> others
        = w->collisionAtWorldPoint_incFlags_excFlags(m_lastTouchWorldPoint, 0, kQVCollisionRoad);
    if (!others)
        return nullptr;
    return dynamic_cast<QVIsoObject*>(others->bestIntersectingObject().get());
}

bool QVIsoState::handleTapOnIsoObject(QVIsoObject* object)
{
    // The veto of canSelectObject() comes before the dispatch, so an overriding state can exclude
    // objects without touching the handlers.
    if (!object || !canSelectObject(*object))
        return false;
    // Landmarks and expansion plots are buildings too: the order matters.
    if (auto* pet = dynamic_cast<QVPetIsoObject*>(object))
        return handleTapOnPet(*pet);
    if (auto* landmark = dynamic_cast<QVLandmarkIsoObject*>(object))
        return handleTapOnLandmark(*landmark);
    if (auto* plot = dynamic_cast<QVExpansionBuildingIsoObject*>(object))
        return handleCityExpansionClicked(*plot);
    if (auto* building = dynamic_cast<QVBuildingIsoObject*>(object))
        return handleTapOnStandardBuilding(*building);
    if (auto* hoplin = dynamic_cast<QVHoplinIsoObject*>(object))
        return handleTapOnHoplin(*hoplin);
    return false;
}

bool QVIsoState::handleTapOnStandardBuilding(QVBuildingIsoObject& building)
{
    // The reference keeps the model alive while its task completes.
    Ref<QVBuildingModel> model(building.building());
    if (!model || !model->isTaskReadyToComplete())
        return false;
    // Asked before completeTask(), because the sound depends on the state the tap found.
    if (model->isUnderConstruction())
        LAudioSystem::sharedSystem()->playUISound(kConstructionCompleteSound);
    model->completeTask();
    return true;
}

LGWorld::Objects QVIsoState::objectsInWorld_excFlags(uint32_t include, uint32_t exclude)
{
    LGWorld* w = world();
    return w ? w->objectsInWorldWithIncFlags_excFlags(include, exclude) : LGWorld::Objects {};
}

QVIsoObject* QVIsoState::objectAt_incFlags_excFlags(CGPoint worldPoint, uint32_t include, uint32_t exclude)
{
    LGWorld* w = world();
    if (!w)
        return nullptr;
    Ref<LGObject> found = w->objectAtWorldPoint_incFlags_excFlags(worldPoint, include, exclude);
    if (!found)
        return nullptr;
    auto* object = dynamic_cast<QVIsoObject*>(found.get());
    // The caller's flags must select town objects only; finding nothing is allowed and returns
    // null above.
    QV_ASSERT(object, "Unexpected class type!");
    return object;
}

// Recording the last touch

void QVIsoState::updateLastTouchLocation(platform::GestureRecognizer& recognizer)
{
    updateLastTouchLocation_offset(recognizer, CGPointZero);
}

void QVIsoState::updateLastTouchLocation_offset(platform::GestureRecognizer& recognizer, CGPoint offset)
{
    // An event without touches keeps the last recorded point instead of resetting it.
    if (m_ignoreTouches || recognizer.numberOfTouches() == 0)
        return;
    updateLastTouchPoint_offset(recognizer.touches().front()->locationInView(nullptr), offset);
}

void QVIsoState::updateLastTouchPoint_offset(CGPoint windowPoint, CGPoint offset)
{
    LGWorld* w = world();
    // The offset is taken off in window units, before the conversion: (300, 200) with offset (0,
    // 40) is looked up as (300, 160).
    const CGPoint point = CGPointMake(windowPoint.x - offset.x, windowPoint.y - offset.y);
    updateLastWorldTouchPoint(w ? w->worldPointForWindowPoint(point) : CGPointZero);
}

void QVIsoState::updateLastWorldTouchPoint(CGPoint worldPoint)
{
    m_lastTouchWorldPoint = worldPoint;
    LGWorld* w = world();
    // Both points are written only here, so the grid point always belongs to the stored world
    // point.
    m_lastTouchGridPoint = w ? w->gridPointFromWorldPoint(worldPoint) : CGPointZero;
}
