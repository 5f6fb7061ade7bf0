#pragma once

// The base of every town UI state. It records where the player last touched the town
// (only the first touch of a gesture, and not while a pan begins), picks the town
// object under that point (pets first, roads never), dispatches a tap by the object's
// kind to an overridable handler (completing a ready building task by default), keeps
// the town screen's modal-menu flag while the state shows a screen, and tells the town
// screen which HUD views it hides and whether the town pauses while it is current.

#include "screens/town/states/QVStateTransitionProtocol.h"
#include "view/world/director/LGUIState.h"
#include "view/world/objects/LGWorld.h"

#include <cstdint>

namespace platform {
class GestureRecognizer;
class Touch;
}
class QVBuildingIsoObject;
class QVHoplinIsoObject;
class QVIsoObject;
class QVPetIsoObject;

class QVIsoState : public LGUIState {
public:
    // Bound to the current town's world view controller (none without a town).
    QVIsoState();

    QVTownScreenProtocol* townVC() const;
    QVStateTransitionProtocol* stateMachine() const { return townVC(); }
    QVIsoMenuProtocol* isoMenus() const { return townVC(); }
    QVIsoViewController* isoVC() const;

    void switchToIsoState(const Ref<QVIsoState>& state);
    template <typename State> void switchToIsoStateClass() { switchToIsoState(makeRef<State>()); }
    void pushIsoStateMenu(const Ref<LViewController>& screen);
    // A push must be followed by exactly one pop.
    void pushTownModalMenuState(bool modal);
    void popTownModalMenuState();

    // Gestures, as the world view controller routes them.
    virtual bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer);
    virtual bool gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer& recognizer, platform::Touch& touch);
    // True when the tap was handled.
    virtual bool tapDetected(platform::GestureRecognizer& recognizer);
    virtual void panDetected(platform::GestureRecognizer& recognizer);
    virtual void longPressDetected(platform::GestureRecognizer& recognizer);
    // Every 0.1 s of game time.
    virtual void update(float seconds) { (void)seconds; }
    // A point handed on by another screen, treated as a tap.
    virtual bool handleManualForwardedTouch(CGPoint worldPoint);

    // Picking and dispatch
    virtual QVIsoObject* isoObjectForLastTouchPt();
    virtual bool handleTapOnIsoObject(QVIsoObject* object);
    virtual bool canSelectObject(QVIsoObject& object)
    {
        (void)object;
        return true;
    }
    virtual bool handleTapOnPet(QVPetIsoObject& pet)
    {
        (void)pet;
        return false;
    }
    virtual bool handleTapOnLandmark(QVBuildingIsoObject& landmark)
    {
        (void)landmark;
        return false;
    }
    virtual bool handleCityExpansionClicked(QVBuildingIsoObject& plot)
    {
        (void)plot;
        return false;
    }
    virtual bool handleTapOnStandardBuilding(QVBuildingIsoObject& building);
    virtual bool handleTapOnHoplin(QVHoplinIsoObject& hoplin)
    {
        (void)hoplin;
        return false;
    }
    LGWorld::Objects objectsInWorld_excFlags(uint32_t include, uint32_t exclude);
    QVIsoObject* objectAt_incFlags_excFlags(CGPoint worldPoint, uint32_t include, uint32_t exclude);

    // Recording the last touch
    void updateLastTouchLocation(platform::GestureRecognizer& recognizer);
    void updateLastTouchLocation_offset(platform::GestureRecognizer& recognizer, CGPoint offset);
    void updateLastTouchPoint_offset(CGPoint windowPoint, CGPoint offset);
    void updateLastWorldTouchPoint(CGPoint worldPoint);
    CGPoint lastTouchWorldPoint() const { return m_lastTouchWorldPoint; }
    CGPoint lastTouchGridPoint() const { return m_lastTouchGridPoint; }

    // The state's screen covers the phone's whole screen (and with it the HUD). The tablet
    // shows that screen at twice its size in the middle of its larger screen, so there the
    // town hides its HUD instead, rather than show its money bar beside the screen's own.
    virtual bool coversTheTown() const { return false; }
    uint32_t townHUDViewMaskToHideForState() const { return m_hudMask; }
    void setTownHUDViewMaskToHideForState(uint32_t mask) { m_hudMask = mask; }
    bool forwardUnhandledTouchToDefaultIsoState() const { return m_forwardUnhandled; }
    void setForwardUnhandledTouchToDefaultIsoState(bool forward) { m_forwardUnhandled = forward; }
    bool shouldPauseTownSimulation() const { return m_pauseSimulation; }
    void setShouldPauseTownSimulation(bool pause) { m_pauseSimulation = pause; }
    bool disableGestures() const { return m_disableGestures; }
    void setDisableGestures(bool disable) { m_disableGestures = disable; }

private:
    CGPoint m_lastTouchWorldPoint;
    CGPoint m_lastTouchGridPoint;
    uint32_t m_hudMask = 0;
    bool m_forwardUnhandled = false;
    bool m_pauseSimulation = false;
    bool m_disableGestures = false;
    bool m_ignoreTouches = false;
    bool m_touchRecorded = false;
    bool m_cachedModal = false;
    bool m_modalCached = false;
};
