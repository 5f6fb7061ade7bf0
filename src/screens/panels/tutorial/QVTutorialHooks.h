#pragma once

// The tutorial's hooks in the town (its screen, HUD, states, objects and edit mode), the
// game widgets (tool bars and alerts) and the shell's overlay calls. Each hook reads the
// tracker and decides whether a step is due here, then shows it with the overlay, ends
// it, advances the tutorial or bends the host's behaviour (a tap swallowed, a menu
// replaced, a HUD button held back).
//
//   QVTutorialHooks::registerServices();   // at start-up, after each data reset

#include "screens/town/QVTownServices.h"
#include "view/widgets/QVWidgetTutorialHooks.h"

#include "screens/panels/tutorial/QVTutorialOverlayServices.h"

#include "platform/foundation/Notification.h"

class CCNode;
class QVBusinessModel;
class QVHousingModel;
class QVPetModel;

namespace QVTutorialHooks {

// Fills the town's, the widgets' and the shell's tutorial seams.
void registerServices();
// The bouncing arrow that points at a town object.
Ref<CCNode> createWorldArrow();

} // namespace QVTutorialHooks

class QVTutorialTownHooks final : public QVTownTutorialServices {
public:
    void tutorialUpdateVisuals(QVBuildingIsoObject& building) override;
    Ref<CCNode> createTutorialArrow() override;

    void registerForTutorialNotification(QVTownViewController& town) override;
    void removeTutorialListeners(QVTownViewController& town) override;
    void updateTutorialState(QVTownViewController& town) override;
    void dismissTutorialDialog() override;
    void dismissTutorialOverlay() override;
    bool tutorialShouldMoneyHUDRespondToClicks() override;
    bool tutorialShouldLevelHUDRespondToClicks() override;
    void tutorialOnEnterState(QVIsoState& state) override;
    bool tutorialHoldsLevelUps() override;
    bool tutorialTapDetected(QVIsoState& state) override;
    bool tutorialHandledTap(QVIsoState& state) override;
    bool tutorialSetNewBusinessOwner(QVIsoState& state) override;
    Ref<CCNode> tutorialAddMenuAccessory(QVIsoState& state, QVIsoObject& object) override;
    Ref<QVIsoState> tutorialTearDownSwitchState(QVIsoState& state) override;
    void loadViewForTutorial(LViewController& editMode) override;

    // For steps that point at the town's first house, pet or business (this game's steps
    // name none of them): a town without one is a programming error.
    static Ref<QVHousingModel> getHouse();
    static Ref<QVPetModel> getPetForBio();
    static Ref<QVBusinessModel> getBusinessForTutorial();
    // The pet bio step went away with the old pet book: reaching it is a programming error.
    static void switchToTutorialPetBioState();

    // The town screen's observations.
    void tutorialStateChanged(platform::Notification& note);
    void handleTutorialComplete(platform::Notification& note);
    // The steps the town screen shows: none for the Began change.
    void updateTutorialStateWithChange(QVTownViewController& town, const std::string& change);
};

class QVTutorialWidgetHooks final : public QVWidgetTutorialHooks {
public:
    void toolBarAnimateOpen(QVToolBar& toolBar) override;
    void toolBarIgcComplete(QVToolBar& toolBar) override;
    void alertOkClicked() override;
};

class QVTutorialOverlayHooks final : public QVTutorialOverlayServices {
public:
    void reset() override;
    void resumeArrowAnimation() override;
};
