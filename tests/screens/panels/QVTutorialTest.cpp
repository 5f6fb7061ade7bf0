/*
 * Checks the tutorial definitions and the shared tutorial runner against a handful of JSON
 * records. The fixture loads the records, installs a save game whose player model keeps the
 * current tutorial's id, and counts completion notifications. The tests start tutorials by id and
 * step them by hand, then compare what the runner's static queries answer with what the player
 * model holds. Definitions, local save game, runner and user defaults are shared by the process,
 * so set-up puts each in a known state before a test body runs.
 */
#include "screens/panels/tutorial/QVTutorial.h"

#include "game/model/definitions/LGameDefinition.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVSaveGame.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// Tutorials of three, one and no steps, one switched off for every player.
constexpr const char* kTutorialRecords = R"([
  {"def_type": "TutorialDefaultDef", "def_identifier": "default", "highlight_color": 4278190335,
   "background_color": 128, "background_layer_opacity": 0.5},
  {"def_type": "TutorialStepDef", "def_identifier": "intro_tutorial_m3", "steps": [
    {"identifier": "welcome", "text_key": "tutorial.intro.welcome", "position": "Top_Left", "width": 240, "add_ok": true},
    {"identifier": "tap_house", "text_key": ""},
    {"identifier": "done", "text_key": "tutorial.intro.done", "position": "Sideways"}]},
  {"def_type": "TutorialStepDef", "def_identifier": "open_menu", "steps": [{"identifier": "menu"}]},
  {"def_type": "TutorialStepDef", "def_identifier": "empty", "steps": []},
  {"def_type": "TutorialStepDef", "def_identifier": "off", "enable_expression": "1 == 2", "steps": [{}]},
  {"def_type": "TutorialStepDef", "def_identifier": "unparsable", "enable_expression": "((", "steps": [{}]}
])";

class Screens_QVTutorial : public ::testing::Test {
protected:
    void SetUp() override
    {
        LGameDefinition::clearDefinitions();
        // The records name their class by def_type, so the classes are registered before the
        // records are loaded.
        LGameDefinition::registerClasses(
            { LGameDefinition::classEntry<QVTutorialDefaultDef>(), LGameDefinition::classEntry<QVTutorialDef>() });
        LGameDefinition::loadDefinitions(platform::parseJSON(kTutorialRecords).value());
        m_game = QVSaveGame::initWithPlayerId(1);
        m_player = makeRef<QVPlayerModel>();
        // The tests read m_player directly and expect the runner's writes there, so it has to be
        // the model that the local save game holds.
        m_game->setGameModel_forKey(m_player, "player");
        QVSaveGame::setLocalSaveGame(m_game);
        // Drops a tutorial left running by an earlier test, so that the current step starts at -1.
        QVTutorial::resetShared();
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey("disable_tutorials");
        // The null object lets completions of whichever tutorial through. The block captures this
        // fixture, so the token is kept for removing it in TearDown.
        m_observer = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
            QVTutorial::kTutorialCompletedNotification, nullptr, [this](platform::Notification&) { ++m_completions; });
    }
    void TearDown() override
    {
        // Removed before the resets below, so nothing they do can reach a block that points at
        // this fixture.
        platform::NotificationCenter::defaultCenter().removeObserver(*m_observer);
        QVSaveGame::setLocalSaveGame({});
        QVTutorial::resetShared();
        LGameDefinition::clearDefinitions();
    }

    Ref<QVSaveGame> m_game;
    Ref<QVPlayerModel> m_player;
    int m_completions = 0;
    Ref<platform::Object> m_observer;
};

} // namespace

TEST_F(Screens_QVTutorial, StepsReadTheirDefinitions)
{
    Ref<QVTutorialDef> intro = QVTutorialDef::tutorialDefForKey("intro_tutorial_m3");
    ASSERT_TRUE(intro);
    ASSERT_EQ(intro->steps().size(), 3u);
    Ref<QVTutorialStepDef> first = intro->tutorialDefForStep(0);
    EXPECT_EQ(first->definitionIdentifier(), "welcome");
    EXPECT_EQ(first->textKey(), "tutorial.intro.welcome");
    EXPECT_EQ(first->layoutType(), QVTutorialDialogLayoutTopLeft);
    EXPECT_EQ(first->dialogWidth(), 240);
    EXPECT_TRUE(first->includeOkButton());
    // The step points back to the very definition object it was read from, not to an equal one.
    EXPECT_EQ(first->parentTutorialDef(), intro.get());
    // No or an unknown position lays out in the centre; an empty text key shows no dialog.
    EXPECT_EQ(intro->tutorialDefForStep(1)->layoutType(), QVTutorialDialogLayoutCenter);
    EXPECT_EQ(intro->tutorialDefForStep(2)->layoutType(), QVTutorialDialogLayoutCenter);
    EXPECT_TRUE(intro->tutorialDefForStep(1)->textKey().empty());
    // Three steps have the indices 0 to 2; one past the end and a negative one both give null
    // instead of the nearest step.
    EXPECT_FALSE(intro->tutorialDefForStep(3));
    EXPECT_FALSE(intro->tutorialDefForStep(-1));
    EXPECT_EQ(QVTutorialDef::tutorialIdentifierFromTip("pets"), "tutorial_tip_pets");

    LDefinitionProxy<QVTutorialDefaultDef> look = QVTutorialDefaultDef::getDefault();
    // 4278190335 is 0xFF0000FF, read as red, green, blue and alpha from the top byte down: 255, 0,
    // 0, 255.
    EXPECT_FLOAT_EQ(look->highlightColor().red, 1.0f);
    EXPECT_FLOAT_EQ(look->highlightColor().alpha, 1.0f);
    EXPECT_FLOAT_EQ(look->highlightColor().green, 0.0f);
    // 128 is 0x00000080, so the alpha byte alone is set, which gives 128 / 255.
    EXPECT_FLOAT_EQ(look->backgroundColor().alpha, 128 / 255.0f);
    EXPECT_FLOAT_EQ(look->backgroundLayerOpacity(), 0.5f);
}

TEST_F(Screens_QVTutorial, RunsItsStepsInOrderAndCompletesOnce)
{
    EXPECT_EQ(QVTutorial::currentStepOfShared(), -1);
    EXPECT_FALSE(QVTutorial::isTutorialActive("intro_tutorial_m3"));
    // With nothing running, even the first step of a known tutorial may not run.
    EXPECT_FALSE(QVTutorial::canRunCurrentStepForTutorial_step("intro_tutorial_m3", 0));
    ASSERT_TRUE(QVTutorial::canStartNewTutorialForId("intro_tutorial_m3"));

    QVTutorial::startNewTutorialForId("intro_tutorial_m3");
    EXPECT_EQ(m_player->currentTutorialId(), "intro_tutorial_m3");
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 0);
    EXPECT_TRUE(QVTutorial::canRunCurrentStepForTutorial_step("intro_tutorial_m3", 0));
    EXPECT_FALSE(QVTutorial::canRunCurrentStepForTutorial_step("intro_tutorial_m3", 1));
    EXPECT_FALSE(QVTutorial::canRunCurrentStepForTutorial_step("open_menu", 0));
    // One at a time.
    EXPECT_FALSE(QVTutorial::canStartNewTutorialForId("open_menu"));
    // Not while the overlay shows a step, even the current one.
    QVTutorial::setOverlayShown(true);
    EXPECT_FALSE(QVTutorial::canRunCurrentStepForTutorial_step("intro_tutorial_m3", 0));
    QVTutorial::setOverlayShown(false);

    // Two increments go from step 0 over step 1, which has no text but still counts, to step 2.
    // That is the last of three, so completion takes a third.
    QVTutorial::incrementTutorialStep();
    QVTutorial::incrementTutorialStep();
    EXPECT_EQ(QVTutorial::currentStepOfShared(), 2);
    EXPECT_EQ(m_completions, 0);
    QVTutorial::incrementTutorialStep();
    EXPECT_EQ(m_completions, 1);
    EXPECT_EQ(QVTutorial::currentStepOfShared(), -1);
    EXPECT_FALSE(QVTutorial::isTutorialActive("intro_tutorial_m3"));
    EXPECT_TRUE(QVTutorial::tutorialComplete("intro_tutorial_m3"));
    EXPECT_EQ(m_player->currentTutorialId(), "");
    // Completed tutorials never start again.
    EXPECT_FALSE(QVTutorial::canStartNewTutorialForId("intro_tutorial_m3"));
    // The same tutorial was refused while the intro ran; completing the intro freed the place.
    EXPECT_TRUE(QVTutorial::canStartNewTutorialForId("open_menu"));
}

TEST_F(Screens_QVTutorial, StartingRulesAndEdgeTutorials)
{
    // Switched off by expression; an unparsable expression counts as enabled.
    EXPECT_FALSE(QVTutorial::canStartNewTutorialForId("off"));
    EXPECT_TRUE(QVTutorial::canStartNewTutorialForId("unparsable"));

    // A tutorial without steps completes as it starts.
    QVTutorial::startNewTutorialForId("empty");
    // No increment was called: with zero steps the start alone posts the notification and marks
    // the tutorial complete.
    EXPECT_EQ(m_completions, 1);
    EXPECT_TRUE(QVTutorial::tutorialComplete("empty"));

    // Starting over a running tutorial replaces it.
    QVTutorial::startNewTutorialForId("intro_tutorial_m3");
    // Starting does not apply the one-at-a-time rule that canStartNewTutorialForId answers, so a
    // caller has to ask first or lose the running tutorial.
    QVTutorial::startNewTutorialForId("open_menu");
    EXPECT_TRUE(QVTutorial::isTutorialActive("open_menu"));
    EXPECT_EQ(m_player->currentTutorialId(), "open_menu");

    // The switch blocks new tutorials; the running one goes on to its end.
    platform::UserDefaults::standardUserDefaults()->setBool_forKey(true, "disable_tutorials");
    // Here both the switch and the running tutorial forbid a start. The same question after
    // open_menu has completed leaves the switch as the sole reason.
    EXPECT_FALSE(QVTutorial::canStartNewTutorialForId("intro_tutorial_m3"));
    QVTutorial::incrementTutorialStep();
    EXPECT_TRUE(QVTutorial::tutorialComplete("open_menu"));
    EXPECT_FALSE(QVTutorial::canStartNewTutorialForId("intro_tutorial_m3"));
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("disable_tutorials");
    // The intro was replaced at its first step, not completed, so it may start again once the
    // switch is gone.
    EXPECT_TRUE(QVTutorial::canStartNewTutorialForId("intro_tutorial_m3"));
}
