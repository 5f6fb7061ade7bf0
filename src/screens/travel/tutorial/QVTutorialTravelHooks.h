#pragma once

// The tutorial's hooks in the pet book, the train screen and its mission state, and the
// dream-complete screen: the intro's dream rows (steps 2, 7 and 8), its second dream
// collected (18) and the reward row (19) that hands over to the soulmate's tutorial; the
// train tutorials at the first train cell and the track a trip was booked on, with the
// trip's free hurry; the dream tutorials started where their dreams are.
//
//   QVTutorialTravelHooks::registerServices();   // at start-up, with the other hooks

#include "platform/ui/TableView.h"
#include "screens/town/QVScreenTutorialHooks.h"

class QVTutorialTravelHooks final : public QVTravelTutorialHooks {
public:
    static void registerServices();

    void tutorialViewDidAppear(QVTrainViewController& screen, bool missionToActivate) override;
    void igcComplete(QVTrainViewController& screen) override;

    void tutorialStartMissionClicked(QVMissionTrainState& state) override;
    void tutorialMissionGoClicked(QVMissionTrainState& state, QVTrackModel& track) override;
    void igcComplete(QVMissionTrainState& state, QVTrackModel& track) override;
    std::optional<std::string> replacementStringForString_context(
        QVMissionTrainState& state, const std::string& key, QVTrackModel& track) override;
    bool tutorialHurryForFree(QVMissionTrainState& state) override;
    void tutorialMissionReady(QVMissionTrainState& state) override;
    void tutorialCollectClicked(QVMissionTrainState& state) override;
    void tutorialMissionComplete(QVMissionTrainState& state) override;

    bool tutorialViewDidAppear(QVPetBookVC& book) override;
    void tutorialScrollViewDidEndScrollingAnimation(QVPetBookVC& book, platform::ScrollView& list) override;
    void tutorialHandleStartDreamClick(QVPetBookVC& book) override;
    void tutorialHandleDreamCollectionClick(QVPetBookVC& book) override;
    void tutorialMoveInSoulmateClicked(QVPetBookVC& book) override;
    bool tutorialHandleDreamCompleteClicked(QVPetBookVC& book) override;
    void startDecorTutorial(QVPetBookVC& book) override;
    void startMoveInTutorial(QVPetBookVC& book) override;
    void startExpansionTutorial(QVPetBookVC& book) override;
    void startCollectTutorial(QVPetBookVC& book) override;
    bool introTutorialRunning(QVPetBookVC& book) override;
    std::optional<std::string> replacementStringForString(QVPetBookVC& book, const std::string& key) override;

    std::optional<std::string> replacementStringForString(
        QVDreamCompleteViewController& screen, const std::string& key) override;

    // Whether the dream list shows the whole row at the index path.
    static bool isTutorialIndexPathFullyVisible(QVPetBookVC& book, platform::IndexPath indexPath);
};
