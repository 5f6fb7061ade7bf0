#pragma once

// The tutorial's hooks in the game screens shown over the town: the building detail
// screens and the owner picker, the pet delight screen and the expansion popups, the train
// screen, its mission state and popup board, the pet book and the dream-complete screen.
// (The store's hooks are declared beside the store screens.) Each host calls its hooks
// at the moments named below, from the start: until the tutorial fills these seams the
// neutral instances do nothing, allow every button and make nothing free. Hooks keep no state; they read the tutorial
// tracker and the host's own fields.
//
//   QVDetailTutorialHooks::shared()->tutorialRun(*this);
//
// A host that the tutorial shows a step "with the screen as target" also derives from
// QVTutorialIGCProtocol (widgets/QVTutorialIGCProtocol.h) and forwards its
// `igcComplete` and `replacementStringForString` to the hooks of the same name here.
// Screens with no hooks of their own (check-in, messages, gifting, settings, sell popups)
// ask only whether the intro is done: `QVTownTutorialServices::shared()->tutorialComplete`.
//
// Two seams, one per group of hosts, so that each can be filled beside its hosts.

#include "platform/foundation/Object.h"

#include <optional>
#include <string>

namespace platform {
class ScrollView;
}

class QVBuildingDetailViewController;
class QVHousingDetailViewController;
class QVBusinessDetailViewController;
class QVAssignBusinessOwnerViewController;
class QVPetDelightViewController;
class QVExpansionConfirmVC;
class QVTrainViewController;
class QVMissionTrainState;
class QVTrackModel;
class QVPopupBoardViewController;
class QVPetBookVC;
class QVDreamCompleteViewController;

// The building detail screens (house, business, expansion), the owner picker, the pet
// delight screen and the expansion confirmation popup.
class QVDetailTutorialHooks : public platform::Object {
public:
    static Ref<QVDetailTutorialHooks> shared(); // platform::Services::get

    // Any detail screen: a finished task was collected.
    virtual void tutorialCompleteBuildingTask(QVBuildingDetailViewController&) { }
    // Any detail screen: whether pressing the owner's head does anything.
    virtual bool tutorialShouldAllowPetOwnerClick(QVBuildingDetailViewController&) { return true; }
    // Any detail screen: before switching to the owner's bio.
    virtual void tutorialPetOwnerClicked(QVBuildingDetailViewController&) { }
    // Any detail screen but the house's and business's own rules below: whether the task
    // button may hurry.
    virtual bool tutorialShouldAllowTaskBoost(QVBuildingDetailViewController&) { return true; }

    // House screen.
    virtual void tutorialInit(QVHousingDetailViewController&) { }
    virtual void tutorialViewWillLoad(QVHousingDetailViewController&) { }
    // True while hurrying and the dream-house upgrade cost nothing.
    virtual bool isHurryTutorialActive(QVHousingDetailViewController&) { return false; }
    virtual void tutorialViewDidAppear(QVHousingDetailViewController&) { }
    // After every refresh.
    virtual void tutorialRefreshAll(QVHousingDetailViewController&) { }
    // First thing when the task button is pressed.
    virtual void tutorialTaskBoostRequested(QVHousingDetailViewController&) { }
    // The task button has nothing left to do: whether the screen closes.
    virtual bool tutorialCanCloseHousingDetailView(QVHousingDetailViewController&) { return true; }
    virtual void tutorialUpgradeToDreamHouse(QVHousingDetailViewController&) { }
    // As the step's target.
    virtual void igcComplete(QVHousingDetailViewController&) { }
    virtual std::optional<std::string> replacementStringForString(QVHousingDetailViewController&, const std::string&)
    {
        return std::nullopt;
    }

    // Business screen.
    virtual void tutorialInit(QVBusinessDetailViewController&) { }
    virtual void tutorialViewDidAppear(QVBusinessDetailViewController&) { }
    virtual void tutorialRefreshAll(QVBusinessDetailViewController&) { }
    virtual bool isHurryTutorialActive(QVBusinessDetailViewController&) { return false; }
    virtual bool tutorialShouldAllowBusinessToBoostTask(QVBusinessDetailViewController&) { return true; }
    virtual void tutorialTaskBoostRequested(QVBusinessDetailViewController&) { }
    // Whether the change-owner button is shown.
    virtual bool tutorialShouldHandleChangeOwnerClick(QVBusinessDetailViewController&) { return true; }
    // After the change-owner click went to the delegate.
    virtual void tutorialChangeOwnerClicked(QVBusinessDetailViewController&) { }
    virtual bool tutorialCanCloseBusinessDetailView(QVBusinessDetailViewController&) { return true; }

    // Owner picker: after it appeared; as the step's target.
    virtual void tutorialRun(QVAssignBusinessOwnerViewController&) { }
    virtual void igcComplete(QVAssignBusinessOwnerViewController&) { }
    virtual std::optional<std::string> replacementStringForString(
        QVAssignBusinessOwnerViewController&, const std::string&)
    {
        return std::nullopt;
    }

    // Pet delight screen and expansion confirmation popup: after they appeared.
    virtual void tutorialViewDidAppear(QVPetDelightViewController&) { }
    virtual void tutorialViewDidAppear(QVExpansionConfirmVC&) { }
};

// The train screen, its mission state and popup board, the pet book and the
// dream-complete screen.
class QVTravelTutorialHooks : public platform::Object {
public:
    static Ref<QVTravelTutorialHooks> shared(); // platform::Services::get

    // Train screen: end of loading its view; after it appeared, before a pending mission
    // is executed (with whether one is to be activated); as the step's target.
    virtual void tutorialViewDidLoad(QVTrainViewController&) { }
    virtual void tutorialViewDidAppear(QVTrainViewController&, bool /*missionToActivate*/) { }
    virtual void igcComplete(QVTrainViewController&) { }

    // Mission state: a track's start-mission button, before the mission picker opens.
    virtual void tutorialStartMissionClicked(QVMissionTrainState&) { }
    // Mission state: a mission was scheduled on the track.
    virtual void tutorialMissionGoClicked(QVMissionTrainState&, QVTrackModel&) { }
    // Mission state as the step's target, with the track as context.
    virtual void igcComplete(QVMissionTrainState&, QVTrackModel&) { }
    virtual std::optional<std::string> replacementStringForString_context(
        QVMissionTrainState&, const std::string&, QVTrackModel&)
    {
        return std::nullopt;
    }
    // Whether hurrying the active mission costs nothing.
    virtual bool tutorialHurryForFree(QVMissionTrainState&) { return false; }
    // A trip on the shown station has ended (hurried, or its time is up).
    virtual void tutorialMissionReady(QVMissionTrainState&) { }
    // A finished mission's collect, before the mission-complete screen opens.
    virtual void tutorialCollectClicked(QVMissionTrainState&) { }
    // After the mission-complete screen was closed.
    virtual void tutorialMissionComplete(QVMissionTrainState&) { }

    // Popup board: end of loading its view.
    virtual void tutorialViewDidLoad(QVPopupBoardViewController&) { }

    // Pet book: after it appeared; true when the hook scrolled the dream list itself.
    virtual bool tutorialViewDidAppear(QVPetBookVC&) { return false; }
    // A scroll animation of one of the book's lists ended.
    virtual void tutorialScrollViewDidEndScrollingAnimation(QVPetBookVC&, platform::ScrollView&) { }
    // An unfinished dream pressed, before its action.
    virtual void tutorialHandleStartDreamClick(QVPetBookVC&) { }
    // After a dream awaiting collection was collected.
    virtual void tutorialHandleDreamCollectionClick(QVPetBookVC&) { }
    // After the reward row was pressed.
    virtual void tutorialMoveInSoulmateClicked(QVPetBookVC&) { }
    // The dream-complete screen was closed; true when the hook handled it (the book stays).
    virtual bool tutorialHandleDreamCompleteClicked(QVPetBookVC&) { return false; }
    // A decoration, move-in, expansion or collection dream was started.
    virtual void startDecorTutorial(QVPetBookVC&) { }
    virtual void startMoveInTutorial(QVPetBookVC&) { }
    virtual void startExpansionTutorial(QVPetBookVC&) { }
    virtual void startCollectTutorial(QVPetBookVC&) { }
    // Whether the intro runs (the book then hides its close button, skips the location
    // prompt and leaves out the row after its pet list).
    virtual bool introTutorialRunning(QVPetBookVC&) { return false; }
    virtual std::optional<std::string> replacementStringForString(QVPetBookVC&, const std::string&)
    {
        return std::nullopt;
    }

    // Dream-complete screen as a target.
    virtual std::optional<std::string> replacementStringForString(QVDreamCompleteViewController&, const std::string&)
    {
        return std::nullopt;
    }
    virtual void igcComplete(QVDreamCompleteViewController&) { }
};
