// The player-level screens over the town: the queue of levels reached, one level-up
// screen after the other, the unlock frames centred where four would stand (four at
// most), the reward lines centred, the reward section moved up when a level unlocks
// nothing, the rating prompt only at its levels, and OK dropping the level's loot.

#include "../../town/TownScreenTestSupport.h"
#include "support/DeviceScreens.h"
#include "support/FrameColumn.h"

#include "game/model/definitions/LStringTable.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/rewards/LReward.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Layout.h"
#include "screens/panels/levels/QVLevelScreens.h"
#include "screens/panels/levels/QVLevelUpDisplayQueue.h"
#include "screens/panels/levels/QVLevelUpViewController.h"
#include "screens/panels/levels/QVPlayerLevelVC.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/states/QVIsoStateDefault.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/QVCycleView.h"

#include <gtest/gtest.h>

namespace {

// The fixture puts the two level layouts and a four-entry level curve under the town. Screens and
// notifications take a zero-based index into that curve, not the user_level: index 1 is the entry
// with user_level 2 and a one-line reward, index 2 the entry with user_level 3 and a two-line
// reward. Picking the index therefore picks the number of reward lines a test sees.
class LevelScreens : public TownScreenTest {
protected:
    void SetUp() override
    {
        // Registration and the queue reset run ahead of the base SetUp, so that levels queued by
        // an earlier test are gone before this test has its town.
        QVLevelScreens::registerScreens();
        QVLevelUpDisplayQueue::reset();
        TownScreenTest::SetUp();
        const std::filesystem::path layouts = std::filesystem::path(platform::Bundle::bundlePath()) / "layouts";
        // overwrite_existing matters when the target is already there: without it copy_file
        // reports an error instead of replacing the file, and SetUp would fail.
        for (const char* name : { "QVLevelUpView", "QVPlayerLevelView" })
            std::filesystem::copy_file(testsupport::layoutSourcePath(name), layouts / (std::string(name) + ".json"),
                std::filesystem::copy_options::overwrite_existing);
        // The xp_required values are running totals, not steps. 12 points pass the 10 of the
        // second entry but not the 30 of the third, which gives index 1; the popup test relies on
        // this.
        ModelWorld::loadDefinitions(R"([
          {"def_type": "LRewardDefaultDef", "def_identifier": "default", "xp_icon": "Loot_XP",
           "soft_currency_icon": "Loot_Coin", "hard_currency_icon": "Loot_Gem"},
          {"def_type": "LRewardDef", "def_identifier": "reward_one_line", "soft_currency": {"value": 25}},
          {"def_type": "LRewardDef", "def_identifier": "reward_two_lines", "soft_currency": {"value": 25},
           "hard_currency": {"value": 2}},
          {"def_type": "GameplayDefaultDef", "def_identifier": "default", "seconds_to_auto_persist": 5,
           "minutes_to_server_data_synch": 10, "appirater_level_base": 1, "appirater_level_increment": 2,
           "loot": {"num_bounces": 1, "bounce_duration": 0.2, "seconds_to_auto_collect": 60}},
          {"def_type": "LevelCurveDef", "def_identifier": "default_level_curve", "level_entries": [
             {"xp_required": 0, "user_level": 1, "soft_currency_purchase_rate": 1},
             {"xp_required": 10, "user_level": 2, "soft_currency_purchase_rate": 1, "level_up_reward": "reward_one_line"},
             {"xp_required": 30, "user_level": 3, "soft_currency_purchase_rate": 1, "level_up_reward": "reward_two_lines"},
             {"xp_required": 60, "user_level": 4, "soft_currency_purchase_rate": 1, "level_up_reward": "reward_one_line"}]}
        ])");
    }
    void TearDown() override
    {
        // The town goes first, while the queue and the registered screens are still in place. The
        // empty registrations then replace the ones made in SetUp, which would otherwise last into
        // the next test of the process.
        TownScreenTest::TearDown();
        QVLevelUpDisplayQueue::reset();
        for (const char* name : { "QVLevelUpViewController", "QVPlayerLevelVC" })
            QVHostedScreenServices::registerScreen(name, {});
    }

    // Gives the centres of the reward lines in tag order, leaving out tags that are absent, are no
    // LFrame or are hidden. The result can be empty, so a caller has to check its size before it
    // uses front() or back().
    static std::vector<float> centresX(LFrame& parent)
    {
        std::vector<float> xs;
        for (int64_t tag = 1; tag <= 3; ++tag)
            if (auto* line = dynamic_cast<LFrame*>(parent.viewWithTag(tag)); line && !line->isHidden())
                xs.push_back(line->center().x);
        return xs;
    }
};

TEST_F(LevelScreens, LevelsReachedQueueInOrderOnlyWhileTheTownExists)
{
    // The fixture's town is enough for the queue to exist; the second half of the test shows that
    // it goes away with the town.
    ASSERT_TRUE(QVLevelUpDisplayQueue::exists());
    for (uint32_t level : { 1u, 2u, 3u })
        QVGameNotifications::notifyLevelUp(level);
    // Reading also empties the queue, so the same call on the next line must come back with
    // nothing. A level can then not be shown twice.
    EXPECT_EQ(QVLevelUpQueueServices::shared()->getLevelUpQueueAndReset(), (std::vector<uint32_t> { 1, 2, 3 }));
    EXPECT_TRUE(QVLevelUpQueueServices::shared()->getLevelUpQueueAndReset().empty());

    // The fixture's pointer is cleared together with the dispose, so nothing later in the test or
    // in TearDown reaches the disposed town through it.
    town->dispose();
    town = nullptr;
    EXPECT_FALSE(QVLevelUpDisplayQueue::exists());
    // Without a queue the notification is dropped, not kept for later, and the service still
    // answers with an empty list that a caller can walk.
    QVGameNotifications::notifyLevelUp(4);
    EXPECT_TRUE(QVLevelUpQueueServices::shared()->getLevelUpQueueAndReset().empty());
}

TEST_F(LevelScreens, ATripleLevelUpShowsThreeScreensOneAfterTheOtherEachDroppingItsLoot)
{
    // The three levels are queued before the town enters its default state, so the screens have to
    // come out of the queue and not straight from the notifications.
    for (uint32_t level : { 1u, 2u, 3u })
        QVGameNotifications::notifyLevelUp(level);
    town->switchToDefaultState();
    runRefreshes(2);
    LLootLayer* loot = town->isoViewController()->lootLayer();
    std::vector<uint32_t> shown;
    for (int i = 0; i < 3; ++i) {
        // The layers are walked to the end, so the top screen of the last layer that has one is
        // kept. If no layer has a screen, menu stays null, the cast gives null as well, and the
        // assertion names the pass that failed.
        LViewController* menu = nullptr;
        for (const Ref<QVTownMenuViewController>& layer : town->townMenuVCs())
            if (!layer->menuStackVcArray().empty())
                menu = layer->menuStackVcArray().back().get();
        auto* screen = dynamic_cast<QVLevelUpViewController*>(menu);
        ASSERT_NE(screen, nullptr) << "screen " << i;
        shown.push_back(screen->level());
        // Loot of the earlier screens may still lie in the town, so the check compares with the
        // number just before OK and not with zero.
        const size_t lying = loot->loot().size();
        screen->okClicked();
        EXPECT_GT(loot->loot().size(), lying);
        // The next screen comes only after the current one has closed. These refreshes give it
        // that time, because the next pass looks for its screen at once.
        runRefreshes(60);
    }
    EXPECT_EQ(shown, (std::vector<uint32_t> { 1, 2, 3 }));
}

TEST_F(LevelScreens, RewardLinesStandCentredWhereThreeWouldStand)
{
    struct Case {
        uint32_t level;
        size_t lines;
    };
    for (Case c : { Case { 1, 1 }, Case { 2, 2 } }) {
        SCOPED_TRACE(c.level);
        Ref<QVLevelUpViewController> screen = QVLevelUpViewController::initWithLevel(c.level);
        // Asking for the view loads the layout and fills the outlets, so it has to come before
        // rewardFrame is used. The other tests here keep the same order.
        ASSERT_NE(screen->view(), nullptr);
        LFrame& frame = *screen->rewardFrame;
        const float w = frame.frame().size.width;
        std::vector<float> xs = centresX(frame);
        // The count is fatal because front() and back() on an empty vector are undefined. With one
        // line both are the same element, so the average below is simply that line's centre.
        ASSERT_EQ(xs.size(), c.lines);
        // A single line in the middle; two as a pair about the middle, a third apart.
        EXPECT_FLOAT_EQ((xs.front() + xs.back()) / 2, w / 2);
        // Worked example: in a frame 300 wide, two lines stand at 100 and 200. Their average is
        // 150, half the width, and they are 100 apart, a third of it.
        if (c.lines == 2)
            EXPECT_FLOAT_EQ(xs.back() - xs.front(), w / 3);
    }
}

TEST_F(LevelScreens, ALevelThatUnlocksNothingMovesTheRewardSectionUp)
{
    Ref<QVLevelUpViewController> screen = QVLevelUpViewController::initWithLevel(1);
    // The layout as drawn, for the distances.
    platform::Expected<platform::LoadedLayout> drawn = platform::LayoutLoader::loadNamed("QVLevelUpView", nullptr);
    ASSERT_TRUE(drawn);
    ASSERT_NE(screen->view(), nullptr);
    // Reads from the freshly loaded layout, because loading the screen's view has already moved
    // its own frames. An outlet name that the layout lacks makes at() throw and fails the test.
    auto y = [&](const char* outlet) { return drawn->outlets.at(outlet)->frame().origin.y; };
    // The shift is negative, since the first divider stands above the third. With the dividers at
    // 100 and 180 it is -80: a reward frame drawn at 200 ends at 120, and OK moves by the same 80.
    const float d = y("dividerFrame1") - y("dividerFrame3");
    EXPECT_LT(d, 0);
    EXPECT_TRUE(screen->unlockText->isHidden());
    EXPECT_TRUE(screen->dividerFrame1->isHidden());
    for (int64_t tag = 1; tag <= 4; ++tag)
        EXPECT_TRUE(screen->unlockFrame(tag)->isHidden());
    EXPECT_FLOAT_EQ(screen->rewardFrame->frame().origin.y, y("rewardFrame") + d);
    EXPECT_FLOAT_EQ(screen->okButton->frame().origin.y, y("okButton") + d);
    // The board loses as much height as its lower part moved up, so the space below the OK button
    // stays as drawn.
    EXPECT_FLOAT_EQ(
        screen->backgroundFrame->frame().size.height, drawn->outlets.at("backgroundFrame")->frame().size.height + d);
}

TEST_F(LevelScreens, TheWholeBoardIsOnThePhoneScreenOnceTheScrollingHasEnded)
{
    // The scrolling ends at the content's end; the board, its OK button included, must
    // then lie inside the 320 points of the screen, with or without the unlock section.
    platform::Expected<platform::LoadedLayout> drawn = platform::LayoutLoader::loadNamed("QVLevelUpView", nullptr);
    ASSERT_TRUE(drawn);
    const platform::Rect board = drawn->outlets.at("backgroundFrame")->frame();
    // This sum is the content height the test expects with the unlock section in place. Scrolled
    // to the end, a 320-point screen shows the stretch from content - 320 to content: with 500
    // points of content, 180 to 500. The board has to begin and end within it.
    const float content = board.size.height + drawn->outlets.at("bunnyBalloonImage")->frame().size.height + 25;
    EXPECT_GE(board.origin.y, content - 320) << "with unlocks";
    EXPECT_LE(board.origin.y + board.size.height, content) << "with unlocks";

    Ref<QVLevelUpViewController> screen = QVLevelUpViewController::initWithLevel(1);
    ASSERT_NE(screen->view(), nullptr);
    // Everything below is about the shortened board, so the test stops here if the unlock section
    // is showing after all.
    ASSERT_TRUE(screen->unlockText->isHidden());
    // The largest scroll offset: the content height less the height of the visible part. What is
    // seen at the end begins at this y.
    const float end = screen->scrollView->contentSize().height - screen->scrollView->bounds().size.height;
    const platform::Rect shown = screen->backgroundFrame->frame();
    const platform::Rect ok = screen->okButton->frame();
    // The button's origin is given in its parent's coordinates. It is converted to the scroll
    // view's, so that it can be compared with the board's frame.
    const platform::Point okInScroll
        = screen->okButton->superview()->convertPoint_toView(ok.origin, screen->scrollView.get());
    EXPECT_GE(shown.origin.y, end);
    EXPECT_LE(shown.origin.y + shown.size.height, end + 320);
    EXPECT_GE(okInScroll.y, shown.origin.y);
    EXPECT_LE(okInScroll.y + ok.size.height, shown.origin.y + shown.size.height);
}

TEST_F(LevelScreens, TheBoardsTextsFitTheirFramesAndNoFrameReachesIntoTheNext)
{
    // The title, the level number, the section headings and the dividers stack down the
    // board; a text taller than its frame or a frame over its neighbour makes them touch.
    LStringTable::sharedStrings()->setStrings(
        platform::Value::dictionary({ { "level.levelup", "Level Up!" }, { "level.youve.unlocked", "You've unlocked" },
            { "level.reward", "Your reward" }, { "global.okButton", "OK" } }));
    // The pet and the store data exist for this test alone. The lock opens at player level 2,
    // which is the user_level of index 1, so that index shows the unlock section while index 2
    // finds nothing new.
    ModelWorld::loadDefinitions(R"([{"def_type": "PetDef", "def_identifier": "pet_moon"}])");
    LStore::initSingletonWithData(
        platform::Value::array({ platform::Value::dictionary({ { "class", "lock" }, { "identifier", "moon_lock" },
                                     { "unlock_property", "player_level" }, { "unlock_value", 2 } }),
            platform::Value::dictionary({ { "class", "category" }, { "identifier", "pet" } }),
            platform::Value::dictionary({ { "class", "item" }, { "identifier", "pet_moon" }, { "category_name", "pet" },
                { "lock_id", "moon_lock" } }) }));
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        // The device is set before the screen is made and lasts for one pass of the loop, so both
        // levels are laid out for the same kind of device.
        testsupport::DeviceScreen device(tablet);
        // Level index 1 unlocks the pet (the whole column); index 2 unlocks nothing (the
        // reward section moved up under the level number).
        for (const uint32_t level : { 1u, 2u }) {
            SCOPED_TRACE(level);
            Ref<QVLevelUpViewController> screen = QVLevelUpViewController::initWithLevel(level);
            ASSERT_NE(screen->view(), nullptr);
            // Makes sure the two passes really cover the two arrangements; without it a broken
            // store setup would test the short column twice.
            ASSERT_EQ(screen->unlockText->isHidden(), level != 1);
            EXPECT_TRUE(testsupport::columnIsClear({ { "levelUpText", screen->levelUpText.get() },
                { "levelText", screen->levelText.get() }, { "dividerFrame1", screen->dividerFrame1.get() },
                { "unlockText", screen->unlockText.get() }, { "unlockFrame", screen->unlockFrameOutlet.get() },
                { "dividerFrame2", screen->dividerFrame2.get() }, { "dividerFrame3", screen->dividerFrame3.get() },
                { "rewardText", screen->rewardText.get() },
                { "rewardBackgroundFrame", screen->rewardBackgroundFrame.get() },
                { "dividerFrame4", screen->dividerFrame4.get() }, { "okButton", screen->okButton.get() } }));
        }
    }
    // The device profile and the store are shared by the process, so both are put back for the
    // tests that follow.
    platform::DeviceProfile::reset();
    LStore::purgeSharedStore();
}

TEST_F(LevelScreens, UnlockFramesStandCentredAndFourAtMost)
{
    // With the fixture's store this level unlocks nothing, so the four frames still stand where
    // the layout drew them. Their centres are noted before anything is displayed.
    Ref<QVLevelUpViewController> screen = QVLevelUpViewController::initWithLevel(1);
    ASSERT_NE(screen->view(), nullptr);
    std::vector<float> x0;
    for (int64_t tag = 1; tag <= 4; ++tag)
        x0.push_back(screen->unlockFrame(tag)->center().x);
    const float r1 = screen->unlockFrame(1)->frame().origin.x + screen->unlockFrame(1)->frame().size.width;
    const float r4 = screen->unlockFrame(4)->frame().origin.x + screen->unlockFrame(4)->frame().size.width;

    // Plain objects are enough here, because the test looks at how many frames show and where they
    // stand, not at what is in them.
    std::vector<Ref<platform::Object>> one { makeRef<platform::Object>() };
    screen->displayUnlockedStoreItems(one);
    EXPECT_FALSE(screen->unlockFrame(1)->isHidden());
    EXPECT_TRUE(screen->unlockFrame(2)->isHidden());
    // A single item moves by half the distance between the right edges of the first and fourth
    // frames, cut to whole points. With edges at 70 and 295 the half is 112.5 and the frame moves
    // by 112.
    EXPECT_FLOAT_EQ(screen->unlockFrame(1)->center().x, x0[0] + float(int32_t((r4 - r1) / 2)));

    // A second screen is needed because displaying the single item has already moved the first
    // frame of the other one.
    Ref<QVLevelUpViewController> other = QVLevelUpViewController::initWithLevel(1);
    ASSERT_NE(other->view(), nullptr);
    std::vector<Ref<platform::Object>> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(makeRef<platform::Object>());
    // The fifth item gets no frame. Four frames fill the row, so the shift is zero and the centres
    // equal the drawn ones.
    other->displayUnlockedStoreItems(five);
    for (int64_t tag = 1; tag <= 4; ++tag) {
        EXPECT_FALSE(other->unlockFrame(tag)->isHidden());
        EXPECT_FLOAT_EQ(other->unlockFrame(tag)->center().x, x0[size_t(tag - 1)]);
    }
}

TEST_F(LevelScreens, TheRatingPromptComesOnlyAtItsLevels)
{
    struct Case {
        int64_t level, base, step;
        bool prompts;
    };
    // The prompt comes at the base level and then at whole steps above it: 15 - 5 is one step of
    // 10, 6 - 5 is not. A step of 0 gives no prompt even at the base, and a negative step gives
    // none although 7 - 5 divides evenly by -2.
    for (Case c : { Case { 4, 5, 10, false }, Case { 5, 5, 10, true }, Case { 6, 5, 10, false },
             Case { 15, 5, 10, true }, Case { 25, 5, 10, true }, Case { 5, 5, 0, false }, Case { 7, 5, -2, false } })
        EXPECT_EQ(QVLevelUpViewController::levelPromptsForRating(c.level, c.base, c.step), c.prompts)
            << c.level << " from " << c.base << " every " << c.step;
}

TEST_F(LevelScreens, ThePopupShowsTheNextLevelAndTheExperienceItNeeds)
{
    // The texts are set here so that the expected strings follow from these two patterns and not
    // from the game's own wording.
    LStringTable::sharedStrings()->setStrings(platform::Value::dictionary(
        { { "player.level.title", "Level {next}" }, { "pet.levelscreen.happiness", "{currentXP} / {nextXP}" } }));
    // 12 points give index 1, which is user level 2. The title therefore names level 3, and the
    // label sets the 12 points held against the 30 that level 3 needs.
    QVPlayerModel::localPlayer()->grantXP(12); // level index 1
    Ref<QVPlayerLevelVC> popup = QVPlayerLevelVC::init();
    bool closed = false;
    popup->setCloseBlock([&closed] { closed = true; });
    ASSERT_NE(popup->view(), nullptr);
    popup->setupFrames();
    EXPECT_EQ(popup->contentFrame->text(), "Level 3");
    EXPECT_EQ(popup->levelInfoLabel->text(), "12 / 30");
    popup->buttonClicked();
    EXPECT_TRUE(closed);
}

} // namespace

namespace {

TEST_F(LevelScreens, ASecondOkDropsNothingMore)
{
    Ref<QVLevelUpViewController> screen = QVLevelUpViewController::initWithLevel(1);
    ASSERT_NE(screen->view(), nullptr);
    LLootLayer* loot = town->isoViewController()->lootLayer();
    screen->okClicked();
    // The number is taken after the first OK, so that the second press, as in a double tap, can be
    // held to adding nothing.
    const size_t lying = loot->loot().size();
    EXPECT_GT(lying, 0u);
    screen->okClicked();
    EXPECT_EQ(loot->loot().size(), lying);
}

} // namespace
