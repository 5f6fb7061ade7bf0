#pragma once

// Seams of the town toward what is not built yet. Each has neutral defaults (nothing
// happens, none is answered) and is registered with `platform::Services` by the code
// that replaces it.

// The defaults below return references: their types must be complete here.
#include "platform/foundation/Object.h"
#include "screens/town/ai/QVAIComponent.h"
#include "screens/town/states/QVIsoState.h"
#include "view/engine/nodes/CCNode.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class Image;
}

class CCNode;
class LViewController;
class QVIsoObject;
class QVIsoState;
class QVTownViewController;
class QVAIComponent;
class QVBuildingIsoObject;
class QVHousingIsoObject;

// The goals of houses: the root goal that gathers a crowd when a pet moves in.
class QVTownBrainServices : public platform::Object {
public:
    // The brain a house gets when it is put in the town; none: the house has no brain.
    virtual Ref<QVAIComponent> makeBuildingRootGoal(QVHousingIsoObject&) { return {}; }
    // Walkers gather in front of the house (its construction is almost done).
    virtual void startCrowd(QVHousingIsoObject&) { }
    // The pet reached its new house: the crowd celebrates and goes.
    virtual void celebrateAndDisperse(QVHousingIsoObject&) { }
};

// Sharing from the town (a pet's arrival): the tweet sheet of the shell. Until filled,
// nothing is offered.
class QVTownShareServices : public platform::Object {
public:
    virtual void displayTwitterUIWithText_image_reason(
        const std::string& /*text*/, const Ref<platform::Image>& /*image*/, const std::string& /*reason*/)
    {
    }
};

// The tutorial's hooks in the town's objects and world view.
class QVTownTutorialServices : public platform::Object {
public:
    // After a house's or business's visuals are redrawn.
    virtual void tutorialUpdateVisuals(QVBuildingIsoObject&) { }
    // The arrow the tutorial points with; none: no arrow.
    virtual Ref<CCNode> createTutorialArrow() { return {}; }

    // The town screen, its states and edit mode. Until filled, no step takes a tap, no
    // menu is replaced, the HUD buttons answer and a tutorial counts as complete when
    // the player model says so.
    static Ref<QVTownTutorialServices> shared();
    // Whether the player has finished the tutorial (the player model's record).
    virtual bool tutorialComplete(std::string_view identifier);
    virtual void registerForTutorialNotification(QVTownViewController&) { }
    virtual void removeTutorialListeners(QVTownViewController&) { }
    virtual void updateTutorialState(QVTownViewController&) { }
    virtual void dismissTutorialDialog() { }
    virtual void dismissTutorialOverlay() { }
    virtual bool tutorialShouldMoneyHUDRespondToClicks() { return true; }
    virtual bool tutorialShouldLevelHUDRespondToClicks() { return true; }
    virtual void tutorialOnEnterState(QVIsoState&) { }
    // True while a tutorial's steps hold the town's screen: a level-up board shown then
    // would stand under its overlay, which keeps the board's OK from the player.
    virtual bool tutorialHoldsLevelUps() { return false; }
    // True when the running step took the tap.
    virtual bool tutorialTapDetected(QVIsoState&) { return false; }
    virtual void tutorialHandleTapOnAirport(QVIsoState&) { }
    // A tap in a house's or business's focus or the owner picker that the running step
    // takes (and so nothing else does).
    virtual bool tutorialHandledTap(QVIsoState&) { return false; }
    // An owner chosen in the picker: true when the tutorial sends the town back to its
    // default state instead of the business's focus.
    virtual bool tutorialSetNewBusinessOwner(QVIsoState&) { return false; }
    // A menu to show over a building being placed instead of the placement menu, or none.
    virtual Ref<CCNode> tutorialAddMenuAccessory(QVIsoState&, QVIsoObject&) { return {}; }
    virtual void tutorialConfirmPurchase(QVIsoState&) { }
    // The state to go to when a placement ends; none: the default state.
    virtual Ref<QVIsoState> tutorialTearDownSwitchState(QVIsoState&) { return {}; }
    virtual void loadViewForTutorial(LViewController&) { }
};
