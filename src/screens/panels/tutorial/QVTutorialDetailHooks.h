#pragma once

// The tutorial's hooks in the detail panels over the town (house, business, expansion),
// the owner picker, the pet delight screen and the expansion popup: the intro's steps 3 to
// 6 on the house's panel, 13 and 14 on the business's, 15 and 16 in the owner picker; the
// intro's free hurries; the delight and expansion tutorials where they start.
//
//   QVTutorialDetailHooks::registerServices();   // with the other tutorial hooks

#include "screens/town/QVScreenTutorialHooks.h"

class QVTutorialDetailHooks final : public QVDetailTutorialHooks {
public:
    static void registerServices();

    void tutorialCompleteBuildingTask(QVBuildingDetailViewController& panel) override;
    bool tutorialShouldAllowPetOwnerClick(QVBuildingDetailViewController& panel) override;
    void tutorialPetOwnerClicked(QVBuildingDetailViewController& panel) override;
    bool tutorialShouldAllowTaskBoost(QVBuildingDetailViewController& panel) override;

    bool isHurryTutorialActive(QVHousingDetailViewController& panel) override;
    void tutorialViewDidAppear(QVHousingDetailViewController& panel) override;
    void tutorialRefreshAll(QVHousingDetailViewController& panel) override;
    void tutorialTaskBoostRequested(QVHousingDetailViewController& panel) override;
    bool tutorialCanCloseHousingDetailView(QVHousingDetailViewController& panel) override;
    void tutorialUpgradeToDreamHouse(QVHousingDetailViewController& panel) override;
    void igcComplete(QVHousingDetailViewController& panel) override;
    std::optional<std::string> replacementStringForString(
        QVHousingDetailViewController& panel, const std::string& key) override;
    // The house's steps: 3 and 4 at the task button, 5 as a dialog, then home at 6.
    void playHousingDetailTutorial(QVHousingDetailViewController& panel);

    void tutorialViewDidAppear(QVBusinessDetailViewController& panel) override;
    void tutorialRefreshAll(QVBusinessDetailViewController& panel) override;
    bool isHurryTutorialActive(QVBusinessDetailViewController& panel) override;
    void tutorialTaskBoostRequested(QVBusinessDetailViewController& panel) override;
    bool tutorialShouldHandleChangeOwnerClick(QVBusinessDetailViewController& panel) override;
    void tutorialChangeOwnerClicked(QVBusinessDetailViewController& panel) override;
    bool tutorialCanCloseBusinessDetailView(QVBusinessDetailViewController& panel) override;
    // Intro step 14 may run, or the intro is at 13.
    static bool isInAppropriateTutorialHousingState();
    void playBusinessDetailTutorial(QVBusinessDetailViewController& panel);

    void tutorialRun(QVAssignBusinessOwnerViewController& picker) override;
    void igcComplete(QVAssignBusinessOwnerViewController& picker) override;
    std::optional<std::string> replacementStringForString(
        QVAssignBusinessOwnerViewController& picker, const std::string& key) override;
    // Step 16 full screen with the arrow on the dream owner's head.
    void highlightDreamPet(QVAssignBusinessOwnerViewController& picker);

    void tutorialViewDidAppear(QVPetDelightViewController& screen) override;
    void tutorialViewDidAppear(QVExpansionConfirmVC& popup) override;
};
