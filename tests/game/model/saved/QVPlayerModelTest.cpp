/*
 * Checks the player's record and its rules: money, experience and levels, purchases, tutorials,
 * direct messages, and the upgrade of old records. The fixture loads the standard definitions
 * before any player is made, then listens in on two outputs of a level-up, the analytics reports
 * and the notification, and keeps both in order for the tests to compare. Tests of stored players
 * build a record as a plain dictionary and pass it through the real loader; the didDeserialize
 * passes that follow a load are called by the test that needs them.
 */
#include "ModelTestFixture.h"

#include "game/model/saved/QVPlayerModel.h"

#include <optional>
#include <string>
#include <vector>

namespace {

class Model_PlayerModel : public ModelTestFixture {
protected:
    Model_PlayerModel()
    {
        loadStandardDefinitions();
        platform::Services::set<QVModelAnalyticsServices>(makeRef<RecordingModelAnalytics>(
            [this](const std::string& category, const std::string& action, const std::optional<std::string>& name,
                const std::optional<std::string>& value) {
                // One line per report, as category/action/name/value, with "-" for a name or value
                // that is absent.
                analytics.push_back(category + "/" + action + "/" + name.value_or("-") + "/" + value.value_or("-"));
            }));
        // The name is matched letter for letter, so it has to stay as spelled here. The handler
        // keeps the level from the user info, which shows the order of the level-ups too.
        m_levelUps = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock("qv_leve_up",
            nullptr, [this](platform::Notification& n) { levelUps.push_back(n.userInfo().get("level").intValue()); });
    }

    // Adds the class name that tells the loader what to create, so the records in the tests can
    // leave it out.
    static Ref<QVPlayerModel> load(platform::Value record)
    {
        record.set("__class__", "QVPlayerModel");
        platform::Expected<platform::Value> loaded = LPersistableObjectLoader::load(record);
        EXPECT_TRUE(loaded.hasValue());
        return loaded ? loaded.value().objectAs<QVPlayerModel>() : nullptr;
    }

    std::vector<std::string> analytics;
    std::vector<int> levelUps;
    Ref<platform::Object> m_levelUps;
};

} // namespace

TEST_F(Model_PlayerModel, ANewPlayerStartsFromThePlayerDefaultsAndIsNotDirty)
{
    Ref<QVPlayerModel> player = QVPlayerModel::createDefaultPlayer(42);
    EXPECT_EQ(player->softCash(), 500);
    EXPECT_EQ(player->hardCash(), 10);
    EXPECT_EQ(player->xp(), 0);
    EXPECT_EQ(player->level(), 0);
    EXPECT_EQ(player->playerId(), 42);
    EXPECT_TRUE(player->checkinData());
    EXPECT_TRUE(player->social());
    EXPECT_EQ(player->currentTutorialId(), "");
    EXPECT_FALSE(player->isDirty());

    // The setter compares first: 500 is already the balance, so no save is asked for. The change
    // by -20 then gives 480 and marks the player.
    player->setSoftCash(500);
    EXPECT_FALSE(player->isDirty()) << "setting the current value changes nothing";
    player->modifySoftCash(-20);
    EXPECT_EQ(player->softCash(), 480);
    EXPECT_TRUE(player->isDirty());
}

TEST_F(Model_PlayerModel, OneGrantCanRaiseSeveralLevelsWithAnEventAndReportsForEach)
{
    Ref<QVPlayerModel> player = QVPlayerModel::createDefaultPlayer(1);
    // The first level needs 10: after 5 the progress is 5 / 10 = 0.5 and 5 are still missing.
    player->grantXP(5);
    EXPECT_FLOAT_EQ(player->percentageProgressInLevel(), 0.5f);
    EXPECT_EQ(player->xpForNextLevel(), 5);
    EXPECT_FLOAT_EQ(player->softCurrencyPurchaseRate(), 1.0f) << "a rate below 1 counts as 1";

    // 5 + 30 = 35 passes both thresholds in one call. A notification goes out for level 1 and then
    // for level 2, so no level is skipped.
    player->grantXP(30);
    EXPECT_EQ(player->level(), 2);
    EXPECT_EQ(player->xp(), 35);
    EXPECT_EQ(levelUps, (std::vector<int> { 1, 2 }));
    // The reports count levels from 1, so reaching level 1 is reported as 2 and reaching level 2
    // as 3. A level gives a general report and one with the number in its action.
    EXPECT_EQ(analytics,
        (std::vector<std::string> { "Progression/LevelUp/-/2", "Progression/LevelUp_2/-/2", "Progression/LevelUp/-/3",
            "Progression/LevelUp_3/-/3" }));
    EXPECT_TRUE(player->atMaxLevel());
    EXPECT_FLOAT_EQ(player->percentageProgressInLevel(), 1.0f);
    EXPECT_EQ(player->xpForNextLevel(), 0);

    // 35 + 100 - 500 = -365: experience is not held at 0. The level stays at 2, and neither grant
    // posts another level-up.
    player->grantXP(100);
    player->grantXP(-500);
    EXPECT_EQ(player->level(), 2) << "experience changes, the level never goes back";
    EXPECT_EQ(player->xp(), -365);
    EXPECT_EQ(levelUps.size(), 2u);

    // Unlike a grant, setLevel can lower the level. The rate follows the level: 2.5 at level 1.
    player->setLevel(1);
    EXPECT_FLOAT_EQ(player->softCurrencyPurchaseRate(), 2.5f);
}

TEST_F(Model_PlayerModel, OnlyTheFirstPurchaseIsRecordedAndReported)
{
    struct Reports final : QVPurchaseReportServices {
        std::vector<std::string> lines;
        void reportPurchase(const std::string& id, double price, const std::string& currency) override
        {
            lines.push_back(id + " " + std::to_string(price) + " " + currency);
        }
    };
    Ref<Reports> reports = makeRef<Reports>();
    platform::Services::set<QVPurchaseReportServices>(reports);
    Ref<QVPlayerModel> player = QVPlayerModel::createDefaultPlayer(42);
    player->recordPurchase_tier(0.99, "USD", 1);
    player->recordPurchase_tier(4.99, "EUR", 3);
    EXPECT_EQ(player->firstPurchaseTier(), 1);
    EXPECT_EQ(reports->lines, (std::vector<std::string> { "42 0.990000 USD" }));
}

TEST_F(Model_PlayerModel, DirectMessageActivityCountsViewsAndClicks)
{
    Ref<QVPlayerModel> player = QVPlayerModel::createDefaultPlayer(1);
    // A click without a view before it creates the entry and counts as one showing, so timesShown
    // is 1 here and not 0.
    player->clickedDirectMessageAction("dm_welcome");
    player->viewedDirectMessage("dm_other");
    player->viewedDirectMessage("dm_other");
    EXPECT_EQ(player->directMessageActivity(),
        platform::Value::dictionary(
            { { "dm_welcome", platform::Value::dictionary({ { "timesShown", 1 }, { "actionClicked", true } }) },
                { "dm_other", platform::Value::dictionary({ { "timesShown", 2 }, { "actionClicked", false } }) } }));
}

TEST_F(Model_PlayerModel, TheRecordRoundTripsAndAnInterruptedTutorialCountsAsDoneAfterARestart)
{
    Ref<QVPlayerModel> player = QVPlayerModel::createDefaultPlayer(42);
    player->grantXP(12);
    player->startTutorialForKey("open_menu");
    player->viewedDirectMessage("dm_welcome");
    platform::Value record = LPersistableObjectArchiver::persist(platform::Value(player));
    for (const char* key : { "chkn", "xp", "level", "player_id", "soft_cash", "hard_cash", "tutCmplt", "tutId",
             "firstPurch", "dma_act_m3", "social_m3" })
        EXPECT_TRUE(record.contains(key)) << key;
    EXPECT_EQ(record.get("chkn").get("__class__").stringValue(), "RQPlayerCheckin");
    EXPECT_EQ(record.get("social_m3").get("__class__").stringValue(), "QVPlayerSocial");

    Ref<QVPlayerModel> loaded = load(record);
    ASSERT_TRUE(loaded);
    // Compared before the passes below, as they change the loaded player: until then it must
    // archive to the very same record.
    EXPECT_EQ(LPersistableObjectArchiver::persist(platform::Value(loaded)), record);
    EXPECT_FALSE(loaded->isDirty());
    // The passes run in order, 0 then 1. After them the tutorial has moved from current to
    // completed, stored with its name as both key and value, and the player is dirty so that the
    // change gets saved.
    loaded->didDeserialize(0);
    loaded->didDeserialize(1);
    EXPECT_EQ(loaded->currentTutorialId(), "");
    EXPECT_EQ(loaded->completedTutorials(), platform::Value::dictionary({ { "open_menu", "open_menu" } }));
    EXPECT_TRUE(loaded->isDirty());
}

TEST_F(Model_PlayerModel, ARecordWithoutSocialGetsANewOneAndIsMarkedDirty)
{
    // The record has chkn but no social_m3. The new social part exists in memory alone until a
    // save, which is why the player must be dirty.
    Ref<QVPlayerModel> player = load(platform::Value::dictionary(
        { { "__version__", 3 }, { "chkn", platform::Value::dictionary({ { "__class__", "RQPlayerCheckin" } }) } }));
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->social());
    EXPECT_TRUE(player->isDirty());
}

TEST_F(Model_PlayerModel, OldPlayerRecordsAreMigrated)
{
    const std::vector<std::string> tenTutorials
        = { "intro_tutorial_m3", "assign_pet_business", "train_intro", "train_journey", "open_menu", "delight",
              "decorate_dream", "move_in_dream", "expansion_dream", "collect_dream" };
    struct Case {
        const char* name;
        platform::Value record;
        bool newGameRequired;
        std::string tutorial;
        size_t completed;
    };
    // A record without __version__ is treated as version 0, where tstk decides: 17 keeps the game,
    // with ten tutorials marked as done, while 16 or no value demands a new game. In version 1 the
    // welcome tutorial becomes intro_tutorial_m3, whether under way or completed. Being inside the
    // intro tutorial demands a new game even at version 3.
    const Case cases[] = {
        { "v0 far into the old tutorial", platform::Value::dictionary({ { "tstk", 17 } }), false, "", 10 },
        { "v0 still in the old tutorial", platform::Value::dictionary({ { "tstk", 16 } }), true, "", 0 },
        { "v0 without tutorial progress", platform::Value::dictionary(), true, "", 0 },
        { "v1 in the welcome tutorial",
            platform::Value::dictionary({ { "__version__", 1 }, { "tutId", "welcome_tutorial" } }), true,
            "intro_tutorial_m3", 0 },
        { "v1 finished the welcome tutorial",
            platform::Value::dictionary({ { "__version__", 1 }, { "tutId", "" },
                { "tutCmplt",
                    platform::Value::dictionary(
                        { { "welcome_tutorial", "welcome_tutorial" }, { "delight", "delight" } }) } }),
            false, "", 2 },
        { "v3 inside the intro tutorial",
            platform::Value::dictionary({ { "__version__", 3 }, { "tutId", "intro_tutorial_m3" } }), true,
            "intro_tutorial_m3", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<QVPlayerModel> player = load(c.record);
        ASSERT_TRUE(player);
        EXPECT_EQ(player->newSaveGameRequired(), c.newGameRequired);
        EXPECT_EQ(player->currentTutorialId(), c.tutorial);
        EXPECT_EQ(player->completedTutorials().size(), c.completed);
    }
    Ref<QVPlayerModel> far = load(cases[0].record);
    for (const std::string& id : tenTutorials)
        EXPECT_EQ(far->completedTutorials().get(id).stringValue(), id);
    Ref<QVPlayerModel> finished = load(cases[4].record);
    // Two entries before, two after: the old name is replaced, not added to.
    EXPECT_TRUE(finished->completedTutorials().contains("intro_tutorial_m3"));
    EXPECT_FALSE(finished->completedTutorials().contains("welcome_tutorial"));
    // The old goal data travels to the model step as patch data.
    Ref<QVPlayerModel> withGoals
        = load(platform::Value::dictionary({ { "tstk", 20 }, { "glmn", platform::Value::dictionary() } }));
    EXPECT_TRUE(withGoals->hasModelPatchers());
}

TEST(Model_PlayerModelMigration, OldVacationGoalsCountAsCompletedWhenCompletedOrStarted)
{
    platform::Value goals = platform::Value::dictionary({
        { "compIds", platform::Value::dictionary({ { "done", true }, { "notDone", false } }) },
        { "actvGls",
            platform::Value::dictionary(
                { { "started", platform::Value::dictionary({ { "critProg", platform::Value::array({ 2 }) } }) },
                    { "zero", platform::Value::dictionary({ { "critProg", platform::Value::array({ 0 }) } }) },
                    { "empty", platform::Value::dictionary({ { "critProg", platform::Value::array() } }) } }) },
    });
    // A goal counts when compIds holds true for it or when its critProg has progress, such as 2. A
    // false entry, a progress of 0, an empty list and an unknown name do not count.
    EXPECT_TRUE(QVPlayerModel::wasDreamVacationCompletedInM0_dreamVacationGoalId(goals, "done"));
    EXPECT_TRUE(QVPlayerModel::wasDreamVacationCompletedInM0_dreamVacationGoalId(goals, "started"));
    EXPECT_FALSE(QVPlayerModel::wasDreamVacationCompletedInM0_dreamVacationGoalId(goals, "notDone"));
    EXPECT_FALSE(QVPlayerModel::wasDreamVacationCompletedInM0_dreamVacationGoalId(goals, "zero"));
    EXPECT_FALSE(QVPlayerModel::wasDreamVacationCompletedInM0_dreamVacationGoalId(goals, "empty"));
    EXPECT_FALSE(QVPlayerModel::wasDreamVacationCompletedInM0_dreamVacationGoalId(goals, "unknown"));
}
