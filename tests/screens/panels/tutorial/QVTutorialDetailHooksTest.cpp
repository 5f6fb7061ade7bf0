// The tutorial's hooks in the detail panels on a new game of the sample content: the
// intro's house steps (the hole around the panel, the free hurry ending the step, the panel
// kept open at step 3), the business panel's change-owner button held back until step 14 is
// past, and the owner picker's steps.
#include "../../../game/store/StoreGameFixture.h"
#include "support/LayoutFiles.h"
#include "support/ScopedEnvironment.h"

#include "screens/panels/detail/QVAssignBusinessOwnerViewController.h"
#include "screens/panels/detail/QVBuildingDetailViewController.h"
#include "screens/panels/detail/QVTaskProgressBarView.h"
#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/panels/tutorial/QVTutorialDetailHooks.h"
#include "screens/panels/tutorial/QVTutorialIGCController.h"

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownModel.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVViewExtensions.h"

#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Puts the shared tutorial at a chosen intro step, hands a detail panel to the shared hooks and
// reads back their answers or the step now on display. The tutorial and its on-screen controller
// are shared by the whole process, so the fixture resets the tutorial before each test and both of
// them after it. The host stands in for the panel's owner and only records the calls it gets.
// Answers depend on the step at the time of asking, so a test has to set the step before it asks.
class Host final : public platform::Object, public QVBusinessDetailVCDelegate {
public:
    void switchToDefaultState() override { calls.push_back("default"); }
    void switchToAddMoneyState() override { calls.push_back("add money"); }
    void changeOwnerClicked() override { calls.push_back("change owner"); }
    std::vector<std::string> calls;
};

class TutorialDetailHooks : public StoreGameFixture {
protected:
    // m_bundle is already built when this body runs, although it is declared last. The layouts
    // directory has to exist before the copies, since copy_file creates no parent directories and
    // throws on failure.
    TutorialDetailHooks()
    {
        std::filesystem::create_directories(m_bundle.path() / "layouts");
        for (const char* name : { "QVBuildingDetail", "QVAssignBusinessOwner", "QVPetHeadCellView" })
            std::filesystem::copy_file(
                testsupport::layoutSourcePath(name), m_bundle.path() / "layouts" / (std::string(name) + ".json"));
        newStoreGame();
        // A value left in the user defaults could otherwise carry over into these tests.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey("disable_tutorials");
        QVTutorial::resetShared();
        QVTutorialDetailHooks::registerServices();
    }
    // This body runs before m_bundle is destroyed, so the controller on display is dropped while
    // the bundle still exists.
    ~TutorialDetailHooks() override
    {
        QVTutorialIGCController::reset();
        QVTutorial::resetShared();
    }

    // Starts the intro afresh on each call, because the loop can only move forward: going from 14
    // to 15 replays the intro from its start. The step has to be one the intro can reach, as
    // nothing else ends the loop.
    static void introAt(int32_t step)
    {
        QVTutorial::resetTutorial();
        QVTutorial::startNewTutorialForId(QVTutorial::kIntroTutorialId);
        while (QVTutorial::currentStepOfShared() < step)
            QVTutorial::incrementTutorialStep();
    }
    // Gives the definition identifier of the step on display, or "none" when there is no
    // controller, so that tests can compare plain strings.
    static std::string shownStep()
    {
        QVTutorialIGCController* shown = QVTutorialIGCController::sharedControler();
        return shown ? shown->tutorialDef()->definitionIdentifier() : "none";
    }

    testsupport::ScopedBundle m_bundle { "tutorial-detail-bundle" };
};

} // namespace

TEST_F(TutorialDetailHooks, TheHousePanelShowsTheIntrosHouseStepsWithAFreeHurry)
{
    Ref<QVBuildingModel> home = QVBuildingModel::createForBuildingDef(
        LGameDefinitionProxy::proxyForType_andIdentifier("HousingDef", "house_cottage"));
    QVTownModel::localTown()->addBuildingToCity(*home);
    // The construction task is what the panel's hurry acts on later in this test.
    home->startConstructionTask();
    ASSERT_TRUE(home->activeTask()) << "a new house is being built";
    Ref<QVHousingDetailViewController> panel = QVHousingDetailViewController::initWithBuilding(home.get());
    Host host;
    panel->setDelegate(&host);
    Ref<QVDetailTutorialHooks> hooks = QVDetailTutorialHooks::shared();

    // Without a tutorial the panel is left alone and nothing is free.
    EXPECT_FALSE(hooks->isHurryTutorialActive(*panel));
    EXPECT_TRUE(hooks->tutorialCanCloseHousingDetailView(*panel));

    introAt(3);
    EXPECT_TRUE(hooks->isHurryTutorialActive(*panel));
    EXPECT_FALSE(hooks->tutorialShouldAllowPetOwnerClick(*panel));
    EXPECT_FALSE(hooks->tutorialCanCloseHousingDetailView(*panel));
    // Nothing presents the panel here, so the test builds its view and reports its appearance by
    // hand.
    panel->view();
    panel->viewDidAppear(false);
    EXPECT_EQ(shownStep(), "intro_hurry_house");
    // The panel's image view is converted to the tutorial's coordinates first, so both rectangles
    // are in the same space.
    EXPECT_EQ(QVTutorialIGCController::sharedControler()->backgroundView()->clipRect(),
        QVViewExtensions::convertToTutorialRect(panel->woodPanelImageView.get()));

    // The free hurry ends step 3; step 4 shows at once in its place.
    const int64_t carrots = QVPlayerModel::localPlayer()->hardCash();
    panel->taskBoostRequested();
    EXPECT_EQ(QVPlayerModel::localPlayer()->hardCash(), carrots);
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 4);
    EXPECT_EQ(shownStep(), "intro_finish_house");
    EXPECT_TRUE(hooks->tutorialCanCloseHousingDetailView(*panel));
    // The host is declared after the panel and so is destroyed first; clearing the delegate keeps
    // the panel from holding a dangling pointer.
    panel->setDelegate(nullptr);
}

TEST_F(TutorialDetailHooks, TheBusinessPanelHoldsItsChangeOwnerButtonUntilStepFourteenIsPast)
{
    Ref<QVBuildingModel> bakery = QVBuildingModel::createForBuildingDef(
        LGameDefinitionProxy::proxyForType_andIdentifier("BusinessDef", "biz_bakery"));
    QVTownModel::localTown()->addBuildingToCity(*bakery);
    Ref<QVBusinessDetailViewController> panel = QVBusinessDetailViewController::initWithBuilding(bakery.get());
    Ref<QVDetailTutorialHooks> hooks = QVDetailTutorialHooks::shared();
    // One row per situation: the step to set and the two answers expected from the hooks. In these
    // rows both answers change together, refused at 13 and 14 and allowed at 15.
    struct Case {
        int32_t step; // -1: no tutorial
        bool changeOwner;
        bool canClose;
    };
    // The same panel serves all four rows, so the hooks have to look at the current step each
    // time.
    for (const Case& c :
        { Case { -1, true, true }, Case { 13, false, false }, Case { 14, false, false }, Case { 15, true, true } }) {
        if (c.step < 0)
            QVTutorial::resetTutorial();
        else
            introAt(c.step);
        EXPECT_EQ(hooks->tutorialShouldHandleChangeOwnerClick(*panel), c.changeOwner) << c.step;
        EXPECT_EQ(hooks->tutorialCanCloseBusinessDetailView(*panel), c.canClose) << c.step;
        // The hurry answer needs no column of its own: it is false for -1 and true for 13, 14 and
        // 15, even where the other two answers already allow everything.
        EXPECT_EQ(hooks->isHurryTutorialActive(*panel), c.step >= 0) << c.step;
    }
}

TEST_F(TutorialDetailHooks, TheOwnerPickerShowsItsDialogThenPointsAtTheDreamOwner)
{
    Ref<QVBuildingModel> bakery = QVBuildingModel::createForBuildingDef(
        LGameDefinitionProxy::proxyForType_andIdentifier("BusinessDef", "biz_bakery"));
    QVTownModel::localTown()->addBuildingToCity(*bakery);
    // The factory returns the general building type while the picker takes a business, so the cast
    // is checked before it is dereferenced.
    auto* business = dynamic_cast<QVBusinessModel*>(bakery.get());
    ASSERT_TRUE(business);
    Ref<QVAssignBusinessOwnerViewController> picker = QVAssignBusinessOwnerViewController::initWithBusiness(*business);
    picker->view();
    Ref<QVDetailTutorialHooks> hooks = QVDetailTutorialHooks::shared();

    // One step too early the hooks leave the picker alone, which also shows that the dialog seen
    // below comes from step 15.
    introAt(14);
    hooks->tutorialRun(*picker);
    EXPECT_EQ(shownStep(), "none");

    introAt(15);
    hooks->tutorialRun(*picker);
    EXPECT_EQ(shownStep(), "intro_owner_dream");
    // Its OK tells the picker, which shows step 16 full screen: every touch reaches the picker.
    QVTutorialIGCController::sharedControler()->dialogView()->okClicked();
    // No second tutorialRun is made here: the OK click alone moves the tutorial on and brings up
    // the next step.
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 16);
    EXPECT_EQ(shownStep(), "intro_pick_owner");
    EXPECT_EQ(QVTutorialIGCController::sharedControler()->backgroundView()->clipRect(),
        QVTutorialIGCController::applicationFrame());
}
