// The tutorial's hooks in the town screen, its states, the HUD and the widgets, against a
// real town screen: the intro starting once and walking its first steps, the HUD held back
// while a tutorial runs, taps swallowed at the intro's steps, an alert's OK, and the menu
// tutorial on the tool bar.
#include "../../town/TownScreenTestSupport.h"

#include "screens/panels/tutorial/QVTutorial.h"
#include "screens/panels/tutorial/QVTutorialHooks.h"
#include "screens/panels/tutorial/QVTutorialIGCController.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownModel.h"
#include "screens/town/states/QVIsoStateDefault.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "view/widgets/QVToolBar.h"
#include "view/widgets/QVViewExtensions.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <functional>
#include <string>

namespace {

// An intro of twenty steps (0, 5, 8 and 15 with OK) and the menu tutorial's three.
std::string tutorialRecords()
{
    // Joins the twenty step objects into the inside of a JSON array. The comma goes before each
    // object except the first, so i = 0 gives {"identifier": "intro_0", ... "add_ok": true} and i
    // = 1 gives ,{"identifier": "intro_1", ... "add_ok": false}. Each identifier ends in its step
    // number, which is what the tests compare against.
    std::string steps;
    for (int i = 0; i < 20; ++i) {
        bool ok = i == 0 || i == 5 || i == 8 || i == 15;
        steps += std::string(i ? "," : "") + R"({"identifier": "intro_)" + std::to_string(i)
            + R"(", "text_key": "tutorial.intro.)" + std::to_string(i) + R"(", "width": 240, "add_ok": )"
            + (ok ? "true" : "false") + "}";
    }
    return R"([{"def_type": "TutorialDefaultDef", "def_identifier": "default", "highlight_color": 4291559679,
                "background_color": 255, "background_layer_opacity": 0.6},
               {"def_type": "TutorialStepDef", "def_identifier": "intro_tutorial_m3", "steps": [)"
        + steps + R"(]},
               {"def_type": "TutorialStepDef", "def_identifier": "open_menu", "steps": [
                 {"identifier": "bar", "text_key": "tutorial.bar", "position": "Top_Center", "width": 240,
                  "add_ok": true},
                 {"identifier": "store", "text_key": "tutorial.store"},
                 {"identifier": "browse", "text_key": "tutorial.browse", "add_ok": true}]}])";
}

// Puts the hooks to work on the base fixture's town. Tutorial progress, the overlay and the
// disable flag are held outside the fixture and would outlast a test, so they are cleared in
// TearDown, and progress and the flag in SetUp too.
class TutorialHooks : public TownScreenTest {
protected:
    void SetUp() override
    {
        // The base goes first because the town it provides is needed for the registration at the
        // end; the services are registered before the shared instance is asked for.
        TownScreenTest::SetUp();
        QVTutorialHooks::registerServices();
        LGameDefinition::loadDefinitions(platform::parseJSON(tutorialRecords()).value());
        QVTutorial::resetShared();
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey("disable_tutorials");
        hooks = QVTownTutorialServices::shared();
        hooks->registerForTutorialNotification(*town);
    }
    void TearDown() override
    {
        // The listeners come off while the town still exists, which is why the base TearDown runs
        // last.
        hooks->removeTutorialListeners(*town);
        QVTutorialIGCController::reset();
        QVTutorial::resetShared();
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey("disable_tutorials");
        TownScreenTest::TearDown();
    }

    // Moves the intro's counter forward to the given step without asking for an overlay. It cannot
    // go back, so a test that has already walked further must call resetTutorial first, and the
    // step has to be one the intro reaches, 0 to 19, because the loop ends only when the counter
    // gets there.
    static void startIntroAt(int32_t step)
    {
        QVTutorial::startNewTutorialForId(QVTutorial::kIntroTutorialId);
        while (QVTutorial::currentStepOfShared() < step)
            QVTutorial::incrementTutorialStep();
    }
    static std::string shownStep()
    {
        // The answer is the definition of the overlay on show, not the tutorial's counter, and the
        // two can differ. With no overlay the controller is null and the answer is "none".
        QVTutorialIGCController* shown = QVTutorialIGCController::sharedControler();
        return shown ? shown->tutorialDef()->definitionIdentifier() : "none";
    }

    Ref<QVTownTutorialServices> hooks;
};

} // namespace

TEST_F(TutorialHooks, TheTownStartsTheIntroOnceAndPointsAtThePetBookWhenTheWelcomeEnds)
{
    hooks->updateTutorialState(*town);
    EXPECT_TRUE(QVTutorial::isTutorialActive(QVTutorial::kIntroTutorialId));
    EXPECT_EQ(shownStep(), "intro_0");
    // The welcome is a dialog only: no hole.
    EXPECT_TRUE(QVTutorialIGCController::sharedControler()->backgroundView()->clipRect().isEmpty());
    EXPECT_TRUE(QVTutorialIGCController::sharedControler()->arrowImageView()->isHidden());

    // Its OK ends it; the Ended change brings step 1 around the goal-check button.
    QVTutorialIGCController::sharedControler()->dialogView()->okClicked();
    // The OK moves the counter from 0 to 1, and the next overlay follows with no further call from
    // the test.
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 1);
    EXPECT_EQ(shownStep(), "intro_1");
    ASSERT_NE(town->goalCheckButton(), nullptr);
    // The hole is held in the overlay's coordinates, so the button goes through the same
    // conversion before the two are compared.
    EXPECT_EQ(QVTutorialIGCController::sharedControler()->backgroundView()->clipRect(),
        QVViewExtensions::convertToTutorialRect(town->goalCheckButton()));
    EXPECT_FALSE(QVTutorialIGCController::sharedControler()->arrowImageView()->isHidden());

    // The HUD's dream-book action ends it.
    town->petDreamsButtonClicked();
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 2);

    // Finished, the intro never starts again.
    QVTutorialIGCController::reset();
    // With the overlay gone, the counter is walked from 2 through 19. The increment after step 19
    // completes the intro, which makes it inactive and ends the loop.
    while (QVTutorial::isTutorialActive(QVTutorial::kIntroTutorialId))
        QVTutorial::incrementTutorialStep();
    EXPECT_TRUE(QVTutorial::tutorialComplete(QVTutorial::kIntroTutorialId));
    hooks->updateTutorialState(*town);
    EXPECT_FALSE(QVTutorialIGCController::isRunning());
    EXPECT_FALSE(QVTutorial::currentTutorialOfShared());
}

TEST_F(TutorialHooks, TheHUDButtonsAnswerOnlyWhileNoTutorialRuns)
{
    // The flag keeps updateTutorialState from starting the intro, which gives the state without a
    // tutorial that the first two answers need. It is removed again before the intro is started on
    // purpose.
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, "disable_tutorials");
    hooks->updateTutorialState(*town);
    EXPECT_FALSE(QVTutorial::currentTutorialOfShared());
    EXPECT_TRUE(hooks->tutorialShouldMoneyHUDRespondToClicks());
    EXPECT_TRUE(hooks->tutorialShouldLevelHUDRespondToClicks());

    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("disable_tutorials");
    startIntroAt(3);
    EXPECT_FALSE(hooks->tutorialShouldMoneyHUDRespondToClicks());
    EXPECT_FALSE(hooks->tutorialShouldLevelHUDRespondToClicks());
    // The same state object must still be current after both clicks; a click that opened another
    // state would replace it.
    QVIsoState* before = town->currentState();
    town->addMoneyButtonClicked();
    town->levelInfoClicked();
    EXPECT_EQ(town->currentState(), before);
}

// The town's first house, pet and business for steps that point at them; a town
// without one, or the pet bio step, is a programming error with its own message.
TEST_F(TutorialHooks, TheFirstHousePetAndBusinessAreFoundOrTheirAbsenceIsAnError)
{
    // Turns an assertion into its message so that the text can be checked. A call that returns
    // normally gives "no failure", which contains none of the expected texts, so a missing
    // assertion fails the test too.
    auto failure = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const platform::AssertionFailedException& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    auto says = [](const std::string& message, const char* text) { return message.find(text) != std::string::npos; };
    Ref<QVTownModel> townModel = QVTownModel::localTown();
    ASSERT_TRUE(townModel);
    // The loop runs over a copy of the list because each removal changes the town's own, and the
    // copy's references keep every building alive while it is being removed.
    for (const Ref<QVBuildingModel>& building : std::vector<Ref<QVBuildingModel>>(townModel->buildings()))
        townModel->removeBuildingFromCity(*building);
    EXPECT_TRUE(says(
        failure([] { QVTutorialTownHooks::getHouse(); }), "Should be able to find a house! in construction tutorial!"));
    EXPECT_TRUE(says(failure([] { QVTutorialTownHooks::getBusinessForTutorial(); }),
        "Should be able to find a Buiness for the tutorial!"));
    EXPECT_TRUE(says(failure([] { QVTutorialTownHooks::switchToTutorialPetBioState(); }), "Pet bio no longer exists"));

    LGameDefinition::loadDefinitions(platform::parseJSON(R"([
        {"def_type": "HousingDef", "def_identifier": "house_hook"},
        {"def_type": "BusinessDef", "def_identifier": "biz_hook"},
        {"def_type": "PetDef", "def_identifier": "pet_hook"}])")
                                         .value());
    Ref<QVBuildingModel> house
        = QVBuildingModel::createForBuildingDef(LGameDefinition::definition_withType("house_hook", "HousingDef"));
    Ref<QVBuildingModel> bakery
        = QVBuildingModel::createForBuildingDef(LGameDefinition::definition_withType("biz_hook", "BusinessDef"));
    ASSERT_TRUE(house && bakery);
    townModel->addBuildingToCity(*house);
    townModel->addBuildingToCity(*bakery);
    // The house was added before the bakery, so the business lookup has to choose by kind and not
    // simply take the first building. Both checks compare identity: the very objects added above
    // must come back.
    EXPECT_EQ(Ref<QVBuildingModel>(QVTutorialTownHooks::getHouse()), house);
    EXPECT_EQ(Ref<QVBuildingModel>(QVTutorialTownHooks::getBusinessForTutorial()), bakery);
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    ASSERT_TRUE(stable);
    // A stable that already has pets is left as it is, and its first pet is the expected one. The
    // assertion below guards front(), which is undefined on an empty list.
    if (stable->pets().empty())
        stable->addNewPet(LGameDefinition::definition_withType("pet_hook", "PetDef"));
    ASSERT_FALSE(stable->pets().empty());
    EXPECT_EQ(QVTutorialTownHooks::getPetForBio(), stable->pets().front());
}

TEST_F(TutorialHooks, FocusStatesSwallowTapsAtTheIntroStepsTheyServe)
{
    auto house = makeRef<QVHousingModel>();
    auto business = makeRef<QVBusinessModel>();
    auto houseFocus = makeRef<QVIsoStateHousingFocus>(*house);
    auto businessFocus = makeRef<QVIsoStateBusinessFocus>(*business);
    auto owner = makeRef<QVIsoStateAssignBusinessOwner>(*business);
    struct Case {
        // Not owning: the references declared above keep the three states alive for the whole
        // loop.
        QVIsoState* state;
        const char* name;
        std::vector<int32_t> swallowing;
    };
    // Each state is tried at all twenty steps, so the steps where a tap must pass are checked as
    // well. The business focus, for example, swallows at 14, lets 15 through and swallows at 16, a
    // step it shares with the owner state.
    for (const Case& c : { Case { houseFocus.get(), "house", { 3, 4, 5, 6 } },
             Case { businessFocus.get(), "business", { 13, 14, 16 } }, Case { owner.get(), "owner", { 16 } } }) {
        EXPECT_FALSE(hooks->tutorialHandledTap(*c.state)) << c.name << " without a tutorial";
        for (int32_t step = 0; step < 20; ++step) {
            // Needed on every pass, since startIntroAt only moves forward from wherever the
            // counter stands.
            QVTutorial::resetTutorial();
            startIntroAt(step);
            bool expected = std::find(c.swallowing.begin(), c.swallowing.end(), step) != c.swallowing.end();
            EXPECT_EQ(hooks->tutorialHandledTap(*c.state), expected) << c.name << " at " << step;
        }
        // Leaves no tutorial running, which the next case's first check depends on.
        QVTutorial::resetTutorial();
    }

    // Choosing the owner during the intro ends the step and sends the town home.
    startIntroAt(16);
    // The step has to be on show here, because choosing the owner ends the shown step and so takes
    // the counter from 16 to 17.
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep(16));
    EXPECT_TRUE(hooks->tutorialSetNewBusinessOwner(*owner));
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 17);
    QVTutorial::resetTutorial();
    // Without a tutorial the hook reports that it did not handle the choice.
    EXPECT_FALSE(hooks->tutorialSetNewBusinessOwner(*owner));
}

TEST_F(TutorialHooks, EnteringTheDefaultStateAtSixOrSeventeenPointsAtThePetBookAgain)
{
    auto state = makeRef<QVIsoStateDefault>();
    // Step 5 is the counterexample, where entering the state shows nothing. At 6 and 17 the
    // overlay is the one defined for step 1, although the counter stays where it was put.
    for (int32_t step : { 5, 6, 17 }) {
        QVTutorial::resetTutorial();
        startIntroAt(step);
        hooks->tutorialOnEnterState(*state);
        EXPECT_EQ(shownStep(), step == 5 ? "none" : "intro_1") << step;
        // Only one overlay can show at a time, so this one must be gone before the next pass.
        QVTutorialIGCController::reset();
    }
}

TEST_F(TutorialHooks, AnAlertsOkEndsTheShownStepWhateverTheAlert)
{
    startIntroAt(8);
    ASSERT_TRUE(QVTutorialIGCController::runTutorialForStep(8));
    platform::Services::get<QVWidgetTutorialHooks>()->alertOkClicked();
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 9);
    // With nothing shown it changes nothing.
    platform::Services::get<QVWidgetTutorialHooks>()->alertOkClicked();
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 9);
}

// The menu's first step has neither hole nor arrow but speaks of the menu: its dialog
// stands beside the buttons where they open to, not at the top of the screen far from them.
TEST_F(TutorialHooks, TheMenuTutorialSpeaksBesideTheOpenMenu)
{
    auto bar = makeRef<QVToolBar>(platform::Rect::make(0, 0, 480, 320));
    // The first argument decides whether the menu tutorial applies: the last test shows that a bar
    // set up with 1 starts it and one set up with 4 does not.
    bar->oneTimeInit_toggleVis(1, false);
    town->view()->addSubview(*bar);
    // Two buttons starting below the screen, opening to the bottom-left corner.
    for (float x : { 60.0f, 120.0f }) {
        auto button = makeRef<platform::View>(platform::Rect::make(x, 330, 50, 50));
        bar->addSubview(*button);
        // The offset is added to the button's starting place: from y = 330, below the 320-point
        // screen, it opens to 330 - 70 = 260.
        bar->addItem_offsetOverride(*button, { 0, -70 });
    }
    // The area both open buttons cover: x from 60 to 120 + 50 = 170 and y from 260 to 310, hence
    // 110 by 50.
    const platform::Rect menu = platform::Rect::make(60, 260, 110, 50);
    platform::Services::get<QVWidgetTutorialHooks>()->toolBarAnimateOpen(*bar);
    ASSERT_EQ(shownStep(), "bar");
    const platform::Rect dialog = QVTutorialIGCController::sharedControler()->dialogView()->frame();
    const platform::Rect screen = QVTutorialIGCController::applicationFrame();
    EXPECT_FALSE(dialog.intersects(menu));
    EXPECT_TRUE(dialog.minX() >= 0 && dialog.minY() >= 0 && dialog.maxX() <= screen.size.width
        && dialog.maxY() <= screen.size.height);
    // The gap between the two rectangles along each axis, 0 where they overlap on it. A dialog
    // above the menu ending at y = 240 gives dy = 260 - 240 = 20, and with dx = 0 the distance is
    // 20, within the 60 allowed.
    const float dx = std::max({ 0.0f, dialog.minX() - menu.maxX(), menu.minX() - dialog.maxX() });
    const float dy = std::max({ 0.0f, dialog.minY() - menu.maxY(), menu.minY() - dialog.maxY() });
    EXPECT_LE(std::hypot(dx, dy), 60) << dialog.minX() << "," << dialog.minY();
    bar->removeFromSuperview();
}

TEST_F(TutorialHooks, TheMenuTutorialStartsOnTheHUDToolBarAndPointsAtTheStore)
{
    // The sideways bar is opened first, while no tutorial is active; once the other bar has
    // started one, the check that this bar starts nothing would prove nothing.
    auto sideways = makeRef<QVToolBar>();
    sideways->oneTimeInit_toggleVis(4, false);
    auto bar = makeRef<QVToolBar>();
    bar->oneTimeInit_toggleVis(1, false);
    Ref<QVWidgetTutorialHooks> widgets = platform::Services::get<QVWidgetTutorialHooks>();

    widgets->toolBarAnimateOpen(*sideways);
    EXPECT_FALSE(QVTutorial::currentTutorialOfShared());
    widgets->toolBarAnimateOpen(*bar);
    EXPECT_TRUE(QVTutorial::isTutorialActive("open_menu"));
    EXPECT_EQ(shownStep(), "bar");
    // Its end tells the tool bar, which brings step 1 around the store button.
    QVTutorialIGCController::dismiss();
    // Dismissing the first step is enough to bring up the second; the test does not open the bar
    // again.
    EXPECT_EQ(shownStep(), "store");
    EXPECT_EQ(QVTutorialIGCController::sharedControler()->backgroundView()->clipRect(),
        QVViewExtensions::convertToTutorialRect(town->storeButtonView()));
}
