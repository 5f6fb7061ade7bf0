// The settings screen, the developer screens behind it and the gifting screens, on a real
// town screen: the settings' sections on a production and a QA server, the sound switches
// muting at once and kept across a restart, the notification switches told to the
// notification service on close, the developer flags and cheats, the language picker's
// override and game reset, the friend list's rows and blurb, the received gifts granted
// once, and the town's gift alert hidden before the intro and during the cool-down.

#include "../../town/TownScreenTestSupport.h"
#include "support/FrameColumn.h"

#include "base/core/LAudioSystem.h"
#include "base/core/LPersistableObjectLoader.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/LMessage.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDefinitionsGameUtilitiesProvider.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVFriendsList.h"
#include "game/model/saved/QVPlayerGiftTracker.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVPlayerSocial.h"
#include "game/model/saved/QVSaveGame.h"
#include "game/model/saved/QVUserDefaults.h"
#include "game/social/notifications/QVAppleNotificationService.h"
#include "game/social/notifications/QVNotificationDefinitions.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/CloudStore.h"
#include "platform/services/LocalPlayer.h"
#include "platform/services/StandInFiles.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Colors.h"
#include "screens/panels/debug/QVDebugSettings.h"
#include "screens/panels/debug/QVDebugSettingsViewController.h"
#include "screens/panels/debug/QVDebugToolsServices.h"
#include "screens/panels/debug/QVTestEngineViewController.h"
#include "screens/panels/settings/QVGameSettingsVC.h"
#include "screens/panels/social/QVGiftingViewController.h"
#include "screens/panels/social/QVSocialScreens.h"
#include "screens/town/QVGiftAlertView.h"
#include "screens/town/QVHostedScreenServices.h"
#include "view/engine/director/CCDirector.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LTableCells.h"

#include <gtest/gtest.h>

namespace {

// SetUp copies just these names into the bundle, so the layout of a screen newly shown by a test
// here has to be added to the list.
constexpr const char* kSocialLayouts[] = { "QVGameSettingsView", "QVDebugSettings", "QVGifting", "QVApplyGifts",
    "QVFriendTableCell", "QVNoFriendsTableCell" };

// Changes the one answer about the server and keeps the base class's answers for the rest, so a QA
// test differs from a production one in nothing else.
class QAProvider final : public QVDefinitionsGameUtilitiesProvider {
public:
    bool isRunningQAServer() const override { return true; }
};

// Counts the resets asked for instead of carrying them out, which lets the language test see when
// the request arrives and how many there were.
class ResetCounter final : public QVDebugToolsServices {
public:
    void forceRelogon() override { ++resets; }
    int resets = 0;
};

// Collects the controls below root, depth first, each control ahead of those inside it. The root
// itself is not included, even if it is a control. The pointers own nothing and hold only while
// the view tree stands.
std::vector<platform::Control*> controlsIn(platform::View& root)
{
    std::vector<platform::Control*> found;
    for (const Ref<platform::View>& child : root.subviews()) {
        if (auto* control = dynamic_cast<platform::Control*>(child.get()))
            found.push_back(control);
        for (platform::Control* inner : controlsIn(*child))
            found.push_back(inner);
    }
    return found;
}

// Shows the screens on a real town with fresh settings, a fresh audio system and the English
// strings of the source tree, so that texts and switches do not depend on which tests ran before.
class Screens_Social : public TownScreenTest {
protected:
    void SetUp() override
    {
        TownScreenTest::SetUp();
        QVSocialScreens::registerScreens();
        const std::filesystem::path layouts = std::filesystem::path(platform::Bundle::bundlePath()) / "layouts";
        for (const char* name : kSocialLayouts)
            std::filesystem::copy_file(testsupport::layoutSourcePath(name), layouts / (std::string(name) + ".json"),
                std::filesystem::copy_options::overwrite_existing);
        QVNotificationDefinitions::definitionSetup();
        // Several tests count on these numbers: a single gift may be sent, its slot comes back
        // after 100 seconds, and the gift alert stays away for 60 seconds after a grant. Changing
        // one means changing the clock steps in those tests.
        ModelWorld::loadDefinitions(R"([
          {"def_type": "GiftingDefaultDef", "def_identifier": "default", "max_gifts_to_grant": 1,
           "gift_recharge_time": 100, "gift_reward_def_id": "reward_gift",
           "max_received_gifts_to_apply_per_session": 5, "gift_badge_alert_cooldown_time": 60},
          {"def_type": "LRewardDef", "def_identifier": "reward_gift", "soft_currency": {"value": 25}},
          {"def_type": "NotificationDefaultDef", "def_identifier": "default", "min_seconds_before_notification": 60,
           "engagement": "n_engagement", "pet_checkin": "n_checkin", "pet_arrival": "n_arrival",
           "checkins_full": "n_full", "pet_courier_mission": "n_courier", "building_appointment": "n_product",
           "building_construction": "n_construction"},
          {"def_type": "NotificationDef", "def_identifier": "n_checkin", "section": "a", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_full", "section": "b", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_product", "section": "c", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_construction", "section": "d", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_engagement", "section": "e", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_courier", "section": "f", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_arrival", "section": "g", "enabled_by_default": false}
        ])");
        platform::Expected<std::string> text
            = platform::readTextFile(std::string(testsupport::sourceTreePath("content/strings/EN/settings.json")));
        // A fatal failure in SetUp keeps the test body from running, so missing or broken strings
        // are reported here and not as wrong texts later.
        ASSERT_TRUE(text.hasValue());
        platform::Expected<platform::Value> strings = platform::parseJSON(*text);
        ASSERT_TRUE(strings.hasValue());
        LStringTable::setSharedStrings(LStringTable::initWithStrings(*strings));
        LAudioSystem::resetSharedSystem();
        // No copy of another test's settings, on the device or in the cloud.
        QVUserDefaults::setSettingsInfo(platform::Value());
        // Both copies have to be gone before the settings are built on the next line, since a copy
        // found in either place would replace the defaults.
        platform::CloudStore::shared()->removeObject(QVGameSettingsVC::cloudSettingsKey());
        QVGameSettingsVC::initializeSettings();
        // The notification service is one for the process: it learns these fresh settings, not
        // what an earlier test of the process switched off.
        QVGameSettingsVC::applyUserGameSettings();
    }
    void TearDown() override
    {
        // The language override survives a reset of the shared slots, as the language test shows,
        // so it has to be cleared by name or the next test would run in French.
        QVGameUtilities::setDebugLanguageOverride(std::nullopt);
        for (const char* name : { "QVGameSettingsVC", "QVGiftingViewController", "QVApplyGiftsViewController" })
            QVHostedScreenServices::registerScreen(name, {});
        TownScreenTest::TearDown();
        LAudioSystem::resetSharedSystem();
    }

    // The provider stays in place until another one is set. Tests call this before they make the
    // screen that should see a QA server.
    static void useQAServer() { platform::Services::set<QVGameUtilitiesProvider>(makeRef<QAProvider>()); }

    // The screen's view loaded and shown on the town's first menu layer.
    template <typename T> void show(T& screen)
    {
        // The failed assertion in the next line leaves only this helper, not the calling test.
        // Pushing comes first, so the screen is on the menu stack when its view is asked for.
        town->townMenuVCs().front()->pushMenuViewController_animated(screen, false);
        ASSERT_NE(screen.view(), nullptr);
    }

    // Puts a friend's gift into the tracker as if its message had arrived. The reward can be
    // chosen so that a test can also send one without a definition.
    static void cacheGift(int64_t id, int64_t from, const std::string& alias, const std::string& reward = "reward_gift")
    {
        // The body is JSON held as text inside the message, and the sender's id stands both there
        // and in fromUserId. The alias goes in as it is, so one with a quotation mark would break
        // the text.
        Ref<LMessage> gift = makeRef<LMessage>();
        gift->initWithDict(platform::Value::dictionary(
            { { "id", id }, { "fromUserId", from }, { "toUserId", 1 }, { "messageType", "GrantFriendGift" },
                { "body",
                    platform::stringWithFormat(
                        R"({"als":"%@","uid":%lld,"rwd":"%@"})", alias, (long long)from, reward) } }));
        QVPlayerGiftTracker::giftTracker()->cachePendingGift(*gift);
    }
};

TEST_F(Screens_Social, EveryLayoutDeclaresOnlyItsOwnersOutlets)
{
    // The classes that the layouts name have to be registered before the layouts are checked
    // against their owners.
    QVSocialScreens::registerLayoutClasses();
    struct Case {
        const char* layout;
        const platform::Class* owner;
    };
    // The town's own layout is in the table too, with the town as its owner. The last check of the
    // test then looks at the gift alert the town made from it.
    const Case cases[] = { { "QVGameSettingsView", QVGameSettingsVC::staticClass() },
        { "QVDebugSettings", QVDebugSettingsViewController::staticClass() },
        { "QVGifting", QVGiftingViewController::staticClass() },
        { "QVApplyGifts", QVApplyGiftsViewController::staticClass() },
        { "QVFriendTableCell", QVFriendTableCell::staticClass() },
        { "QVNoFriendsTableCell", QVNoFriendsTableCell::staticClass() },
        { "QVTown", QVTownViewController::staticClass() } };
    for (const Case& c : cases) {
        // A successful check carries no value, and its error is read for the message only when the
        // check failed.
        platform::Expected<void> checked
            = platform::LayoutLoader::validate(testsupport::layoutSourcePath(c.layout), *c.owner);
        EXPECT_TRUE(checked.hasValue()) << c.layout << ": "
                                        << (checked ? std::string() : checked.error().localizedDescription());
    }
    ASSERT_NE(dynamic_cast<QVGiftAlertView*>(town->giftAlertView()), nullptr) << "the town's gift alert";
}

TEST_F(Screens_Social, OnlyAQAServerShowsAndOpensTheDebugRow)
{
    // Production comes first, because the QA provider is not taken back within the test.
    for (bool qa : { false, true }) {
        SCOPED_TRACE(qa ? "QA" : "production");
        if (qa)
            useQAServer();
        Ref<QVGameSettingsVC> screen = QVGameSettingsVC::init();
        show(*screen);
        platform::TableView& table = *screen->tableView;
        EXPECT_EQ(table.numberOfSections(), qa ? 7 : 6);
        EXPECT_EQ(table.numberOfRowsInSection(QVGameSettingsVC::kNotificationSection), 6);
        // Selecting where the debug row would be opens the developer menu only on QA.
        screen->tableView_didSelectRowAtIndexPath(table, { QVGameSettingsVC::kDebugSection, 0 });
        // The opened menu stands on the settings screen's own stack, hence one entry on QA and
        // none in production. In production the developer flags are checked as well, so that the
        // selection has changed nothing out of sight.
        ASSERT_EQ(screen->menuStackVcArray().size(), qa ? 1u : 0u);
        if (qa)
            EXPECT_NE(dynamic_cast<QVDebugSettingsViewController*>(screen->menuStackVcArray().back().get()), nullptr);
        else
            for (int32_t flag = 0; flag < 8; ++flag)
                EXPECT_FALSE(QVDebugSettings::instance()->test(flag)) << flag;
    }
}

// Each notification kind's name, in every language of the sample pack, ends before its row's
// switch with room to spare.
TEST_F(Screens_Social, EveryNotificationNameEndsBeforeItsSwitch)
{
    // The names come from the string files and not from the table on screen, because the screen
    // shows one language at a time.
    std::vector<std::string> names;
    // The outer loop goes over the language folders, the inner one over the files in each. Keys of
    // the form NotificationDef.<id>.setting_name are collected whichever file they are in.
    for (const std::filesystem::directory_entry& language :
        std::filesystem::directory_iterator(testsupport::sourceTreePath("content/strings")))
        for (const std::filesystem::directory_entry& file : std::filesystem::directory_iterator(language.path())) {
            platform::Expected<std::string> text = platform::readTextFile(file.path());
            ASSERT_TRUE(text.hasValue()) << file.path();
            platform::Expected<platform::Value> table = platform::parseJSON(*text);
            ASSERT_TRUE(table.hasValue()) << file.path();
            for (const std::string& key : table->keys())
                if (key.starts_with("NotificationDef.") && key.ends_with(".setting_name"))
                    names.push_back((*table)[key].stringValue());
        }
    // Without this, a renamed key or an empty folder would leave nothing to measure and the test
    // would pass without checking a name.
    ASSERT_FALSE(names.empty());
    Ref<QVGameSettingsVC> screen = QVGameSettingsVC::init();
    show(*screen);
    platform::TableView& table = *screen->tableView;
    // Each row is measured against the whole list of names, not just its own, so the result holds
    // whatever order the rows are in.
    for (int32_t row = 0; row < table.numberOfRowsInSection(QVGameSettingsVC::kNotificationSection); ++row) {
        Ref<platform::TableViewCell> cell
            = screen->tableView_cellForRowAtIndexPath(table, { QVGameSettingsVC::kNotificationSection, row });
        auto* frameCell = dynamic_cast<LFrameTableViewCell*>(cell.get());
        ASSERT_TRUE(frameCell && frameCell->contentFrame());
        LFrame& frame = *frameCell->contentFrame();
        // The switch is the button that is a direct child of the content frame. Its x is therefore
        // in that frame's coordinates, as the text's inset is, and the two can be compared.
        const platform::View* toggle = nullptr;
        for (const Ref<platform::View>& view : frame.subviews())
            if (dynamic_cast<const platform::Button*>(view.get()))
                toggle = view.get();
        ASSERT_TRUE(toggle) << "row " << row;
        for (const std::string& name : names) {
            // The name is measured in the row's own font, as it would be drawn there.
            const float width = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
                name, *frame.getFont(), platform::Size {}, platform::LineBreakMode::Clip)
                                    .width;
            // The text begins at the inset, and 8 points have to stay free behind it. With an
            // inset of 10 and a name 150 wide, the switch may begin at 168 or further right.
            EXPECT_LE(float(frame.textHorizontalInset) + width + 8, toggle->frame().origin.x)
                << "\"" << name << "\" (" << width << " points) in row " << row;
        }
    }
}

TEST_F(Screens_Social, SoundSwitchesMuteAtOnceAndAreKeptAfterARestart)
{
    Ref<QVGameSettingsVC> screen = QVGameSettingsVC::init();
    show(*screen);
    Ref<LAudioSystem> audio = LAudioSystem::sharedSystem();
    // Toggling turns the current value round. SetUp left both switches on, so the first press of
    // each one mutes.
    screen->soundToggled();
    EXPECT_TRUE(audio->soundsMuted()) << "the interface sounds go silent";
    EXPECT_FALSE(QVGameSettingsVC::getBooleanSettingForKey("soundfx"));
    screen->musicToggled();
    EXPECT_TRUE(audio->backgroundMusicMuted()) << "the music stops";
    // Reads the device's stored copy, not the settings in memory, because only the stored copy is
    // there after a restart.
    EXPECT_FALSE(QVUserDefaults::settingsInfo()["music"].boolValue()) << "written at once";

    // A new start reads what was kept and applies it.
    LAudioSystem::resetSharedSystem();
    // Building the settings again from the stored copy and applying them to the new audio system
    // stands for the restart. The order matters, since applying uses the settings just built.
    QVGameSettingsVC::initializeSettings();
    QVGameSettingsVC::applyUserGameSettings();
    // The system is asked for again because audio still refers to the one from before the reset,
    // which would be muted in any case.
    EXPECT_TRUE(LAudioSystem::sharedSystem()->soundsMuted());
    EXPECT_TRUE(LAudioSystem::sharedSystem()->backgroundMusicMuted());

    // The screen was made before the reset and still works on the current settings and the current
    // audio system, so this press switches the sound back on.
    screen->soundToggled();
    EXPECT_FALSE(LAudioSystem::sharedSystem()->soundsMuted());
    EXPECT_TRUE(QVGameSettingsVC::getBooleanSettingForKey("soundfx"));
}

TEST_F(Screens_Social, NotificationSwitchesReachTheServiceWhenTheScreenCloses)
{
    Ref<QVGameSettingsVC> screen = QVGameSettingsVC::init();
    bool closed = false;
    screen->setCloseBlock([&closed] { closed = true; });
    show(*screen);
    platform::TableView& table = *screen->tableView;
    // The switch of the first notification row (engagement).
    table.layoutIfNeeded();
    // The cell is looked up after the layout pass, because a table has no cell for a row it has
    // not laid out yet.
    platform::TableViewCell* cell = table.cellForRowAtIndexPath({ QVGameSettingsVC::kNotificationSection, 0 });
    ASSERT_NE(cell, nullptr);
    platform::Control* toggle = nullptr;
    // The map goes from a control's address, written as text, to its setting's key. Formatting the
    // address of each control in the cell the same way finds the switch that belongs to
    // engagement.
    for (const auto& [address, key] : screen->switchMap())
        if (key == "notifications.engagement")
            for (platform::Control* control : controlsIn(*cell))
                if (platform::stringWithFormat("%p", static_cast<const void*>(control)) == address)
                    toggle = control;
    ASSERT_NE(toggle, nullptr) << "the engagement row's switch is in the switch map";
    // Sending the touch event takes the same way as a tap and so also checks that the switch is
    // connected to the screen.
    toggle->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(QVGameSettingsVC::getBooleanSettingForKey("notifications.engagement"));
    // The setting is already off, yet the service still has the old value. Closing the screen is
    // what passes it on.
    EXPECT_TRUE(QVAppleNotificationService::instance()->typeEnabled(QVNotificationTypeEngagement))
        << "learnt only on close";
    screen->closeClicked();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(QVAppleNotificationService::instance()->typeEnabled(QVNotificationTypeEngagement));
    // The snapshot has to follow the settings at closing; if it kept the old value, the next close
    // would see a change that has already been passed on.
    EXPECT_FALSE(screen->snapshot()["notifications.engagement"].boolValue()) << "the next close compares with this";
}

TEST_F(Screens_Social, DeveloperMenuTogglesFlagsAndGrantsALevelTwiceWithTheScreenOpen)
{
    useQAServer();
    Ref<QVDebugSettingsViewController> debug = QVDebugSettingsViewController::init();
    show(*debug);
    platform::TableView& table = *debug->tableView;
    EXPECT_EQ(table.numberOfRowsInSection(0), 9);
    EXPECT_EQ(table.numberOfRowsInSection(1), 8);
    // The row's text ends in the flag's present state, 0 or 1, so reading it again after a tap
    // shows whether the flag turned.
    EXPECT_EQ(QVDebugSettingsViewController::textForRow({ 1, 7 }), "Synchronize to server every 1 minutes: 0");
    debug->tableView_didSelectRowAtIndexPath(table, { 1, 7 });
    EXPECT_TRUE(QVDebugSettings::instance()->test(QVDebugFlagFrequentServerSynch));
    EXPECT_EQ(QVDebugSettingsViewController::textForRow({ 1, 7 }), "Synchronize to server every 1 minutes: 1");
    debug->tableView_didSelectRowAtIndexPath(table, { 1, 7 });
    EXPECT_FALSE(QVDebugSettings::instance()->test(QVDebugFlagFrequentServerSynch));

    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    const int32_t level = player->level();
    // Two grants without leaving the screen show that the second starts from the level the first
    // one reached and not from the one the screen opened with.
    for (int i = 1; i <= 2; ++i) {
        debug->tableView_didSelectRowAtIndexPath(table, { 0, QVDebugSettingsViewController::GrantLevelRow });
        EXPECT_EQ(player->level(), level + i);
    }
    EXPECT_NE(debug->menuStackVc(), nullptr) << "the screen stays";

    // The balances are read after the level grants, so that anything those paid is not counted
    // with the cash row.
    const int64_t soft = player->softCash(), hard = player->hardCash();
    debug->tableView_didSelectRowAtIndexPath(table, { 0, QVDebugSettingsViewController::GrantCashRow });
    EXPECT_EQ(player->softCash(), soft + 100000);
    EXPECT_EQ(player->hardCash(), hard + 10000);
}

TEST_F(Screens_Social, PickingALanguageOverridesItOnQAAndResetsTheGame)
{
    useQAServer();
    Ref<ResetCounter> resets = makeRef<ResetCounter>();
    // The counter has to be in place before a language is picked, since the pick leads to a reset
    // request.
    platform::Services::set<QVDebugToolsServices>(resets);
    Ref<QVDebugPickLanguageViewController> picker = QVDebugPickLanguageViewController::init(480, 320);
    show(*picker);
    platform::TableView& table = *picker->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 8);
    // Row 6 clears the override instead of setting one and names the override in force, which at
    // this point is none.
    EXPECT_EQ(QVDebugPickLanguageViewController::rowTexts()[6], "Clear override (current: none)");

    picker->tableView_didSelectRowAtIndexPath(table, { 0, 1 });
    EXPECT_EQ(QVGameUtilities::debugLanguageOverride(), "FR");
    EXPECT_EQ(QVGameUtilities::language(), "FR");
    // The reset is left to the run loop and does not happen inside the selection call. The count
    // is still 0 here and becomes 1 once the loop has run.
    EXPECT_EQ(resets->resets, 0) << "after the tap has been handled";
    platform::RunLoop::main().runFor(0.01);
    EXPECT_EQ(resets->resets, 1);
    // The game's reset keeps the developer's language.
    platform::SharedSlots::resetAll();
    // Resetting the shared slots is part of starting the game anew. If the override went with
    // them, the picked language would be lost in the very reset that should bring it in.
    EXPECT_EQ(QVGameUtilities::debugLanguageOverride(), "FR");

    // Clearing the override changes the language as well, so it too asks for a reset and the count
    // goes to 2.
    picker->tableView_didSelectRowAtIndexPath(table, { 0, 6 });
    EXPECT_EQ(QVGameUtilities::debugLanguageOverride(), std::nullopt);
    platform::RunLoop::main().runFor(0.01);
    EXPECT_EQ(resets->resets, 2);
}

TEST_F(Screens_Social, TheFriendListShowsTheNoFriendsRowAndCountsDownToTheNextSlot)
{
    // Time moves only when the test moves it. The clock is declared before the override, so the
    // override is undone first and never refers to a clock that is gone.
    platform::ManualClock clock { 1000 };
    platform::Clock::ScopedOverride useClock { clock };
    Ref<QVGiftingViewController> screen = QVGiftingViewController::init();
    show(*screen);
    platform::TableView& table = *screen->friendsTableView;
    // Section 0 holds the friends and section 1 the row shown in their place when there are none.
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    ASSERT_EQ(table.numberOfRowsInSection(1), 1);
    table.layoutIfNeeded();
    auto* noFriends = dynamic_cast<QVNoFriendsTableCell*>(table.cellForRowAtIndexPath({ 1, 0 }));
    ASSERT_NE(noFriends, nullptr);
    EXPECT_EQ(noFriends->friendNameFrame->text(), LStringTable::sharedStrings()->stringForKey("gifting.noFriends"));
    // One gift may be sent at a time under the fixture's definitions and none has been sent yet,
    // so the badge starts at 1.
    EXPECT_EQ(screen->availableGiftsFrame->text(), "1");

    // The one slot taken: the blurb counts down every second, then the slot is free again.
    QVPlayerGiftTracker::giftTracker()->recordGiftEvent(77);
    // The timer is fired by hand, since the screen's texts follow the tracker only when it fires.
    screen->timerFired(1);
    EXPECT_EQ(screen->availableGiftsFrame->text(), "0");
    const std::string waiting = screen->blurbLabel->text();
    // 30 of the 100 seconds have passed: the slot is still taken, but the remaining time in the
    // text has to be different.
    clock.advance(30);
    screen->timerFired(1);
    EXPECT_NE(screen->blurbLabel->text(), waiting) << "the time to the next gift moves on";
    // 30 and 71 make 101 seconds, just past the 100 the slot needs.
    clock.advance(71);
    // The tracker's timer goes first and frees the slot; the screen's timer then reads the new
    // number. The other way round the screen would still show 0.
    QVPlayerGiftTracker::giftTracker()->timerFired(1);
    screen->timerFired(1);
    EXPECT_EQ(screen->availableGiftsFrame->text(), "1");
    EXPECT_EQ(screen->blurbLabel->text(), LStringTable::sharedStrings()->stringForKey("gifting.giftsAvailable"));
}

// The saved game again with the friends list's mapping of network ids to server accounts.
platform::Value withFriendMapping(const platform::Value& record, const platform::Value& mapping)
{
    // The recursion ends at anything that is not a dictionary. An array is handed back as it is,
    // so a friends list inside one would not be reached.
    if (!record.isDictionary())
        return record;
    // Builds a new dictionary and leaves the record that was passed in unchanged.
    platform::Value copy = platform::Value::dictionary();
    for (const platform::Value::Entry& entry : record.dictionaryEntries())
        copy.set(entry.key, withFriendMapping(entry.value, mapping));
    // Set after the entries have been copied, so the new mapping takes the place of one that the
    // record already had.
    if (record.get("__class__").stringValue() == "QVFriendsList")
        copy.set("uidmap", mapping);
    return copy;
}

// The badge counting the gifts left to send holds its number: the number's line (text style
// 12, 20 points) inside the badge's white rim, and the badge within the blurb it sits on.
TEST_F(Screens_Social, TheAvailableGiftsBadgeHoldsItsNumber)
{
    Ref<QVGiftingViewController> screen = QVGiftingViewController::init();
    show(*screen);
    LFrame& badge = *screen->availableGiftsFrame;
    // A single digit is what the badge shows under these definitions, and the size check below is
    // made with that text in place.
    ASSERT_EQ(badge.text(), "1");
    const platform::Rect frame = badge.frame(), blurb = screen->blurbFrame->frame();
    // The rim takes its width at the top and at the bottom. A badge 26 high with a rim of 3 leaves
    // 20 points, just enough for a line of 20.
    EXPECT_LE(testsupport::textLineHeight(badge), frame.size.height - 2 * badge.borderWidth);
    EXPECT_GE(frame.origin.y, blurb.origin.y);
    EXPECT_LE(frame.origin.y + frame.size.height, blurb.origin.y + blurb.size.height);
    // The badge has to begin where the blurb's label ends or further right, so that it does not
    // cover the text.
    EXPECT_GE(frame.origin.x, screen->blurbLabel->frame().origin.x + screen->blurbLabel->frame().size.width);
}

TEST_F(Screens_Social, AFriendWithoutAServerAccountIsSentNothing)
{
    // Two friends play: G:9 has no server account (user id 0), G:7 is user 77. (Nothing
    // here answers a request: one sent would fail the test.)
    platform::Expected<platform::Value> loaded
        = LPersistableObjectLoader::load(withFriendMapping(QVSaveGame::localSaveGame()->archive(),
            platform::Value::dictionary({ { "0", platform::Value::dictionary({ { "G:9", 0 }, { "G:7", 77 } }) } })));
    // The running game is archived, given the mapping and loaded again as a new object. This gives
    // the friends their server accounts without asking a server.
    ASSERT_TRUE(loaded.hasValue());
    Ref<QVSaveGame> game = loaded->objectAs<QVSaveGame>();
    ASSERT_TRUE(game);
    // The loaded game becomes the local one before it is finalized, and the friends are added to
    // the local player's list only after that.
    QVSaveGame::setLocalSaveGame(game);
    game->finalizeSaveGame(false);
    // The folder may not exist yet, and the identity file cannot be written without it. The file
    // has to be there before the player signs in below.
    std::filesystem::create_directories(platform::standin::deviceFolder());
    ASSERT_TRUE(platform::writeFileAtomically(platform::standin::devicePath("identity.json"),
        R"({"playerID": "G:1", "alias": "Me", "friends": [{"playerID": "G:9", "alias": "Nobody"},
            {"playerID": "G:7", "alias": "Mira"}]})"));
    Ref<platform::LocalPlayer> me = makeRef<platform::LocalPlayer>();
    platform::Services::set<platform::LocalPlayer>(me);
    // Removes the player service on any way out of the test, including the early return of a
    // failed assertion, so that later tests do not find a signed-in player.
    struct SignOut {
        ~SignOut() { platform::Services::remove<platform::LocalPlayer>(); }
    } signOut;
    bool signedIn = false;
    me->authenticate([&signedIn](const platform::Error*) { signedIn = true; });
    // Signing in finishes through the callback while refreshes run. The loop stops as soon as that
    // happens, and its limit turns a callback that never comes into a failure instead of a hang.
    for (int i = 0; i < 100 && !signedIn; ++i)
        runRefreshes(6);
    ASSERT_TRUE(me->isAuthenticated());
    QVPlayerModel::localPlayer()->social()->friendsList()->addGKPlayersToCache(
        { { { "G:9", "Nobody" }, { "G:7", "Mira" } }, "G:1" });

    Ref<QVGiftingViewController> screen = QVGiftingViewController::init();
    show(*screen);
    Ref<QVPlayerGiftTracker> tracker = QVPlayerGiftTracker::giftTracker();
    // Finds the row by player id, because the test does not rely on the order of the friends. An
    // unknown id would give the number of friends, one past the last row; the size check below
    // guards against a short list.
    auto rowOf = [&](const std::string& id) {
        const std::vector<platform::GamePlayer>& friends = screen->gameCenterFriends();
        auto found = std::find_if(
            friends.begin(), friends.end(), [&](const platform::GamePlayer& p) { return p.playerID == id; });
        return int32_t(found - friends.begin());
    };
    ASSERT_EQ(screen->gameCenterFriends().size(), 2u);
    // A free slot is needed for the test to mean something: without one nothing would be sent in
    // any case.
    ASSERT_TRUE(tracker->canGiveGift());

    screen->tableView_didSelectRowAtIndexPath(*screen->friendsTableView, { 0, rowOf("G:9") });
    // The friend is in the list but has user id 0, so the tap must end before a request goes out.
    // Neither is a gift noted for id 0, nor is the slot used up.
    EXPECT_FALSE(screen->sendingGift());
    EXPECT_FALSE(tracker->hasGivenGiftToFriend(0));
    EXPECT_TRUE(tracker->canGiveGift()) << "the slot is still free";
}

TEST_F(Screens_Social, OkGrantsEachReceivedGiftOnceAndEmptiesTheTracker)
{
    cacheGift(5001, 77, "Mira");
    cacheGift(5002, 78, "Tobin");
    // Kept by an older game that did not check the reward on arrival: applied, never granted.
    cacheGift(5003, 79, "Mallory", "no_such_reward");
    // The gifts are cached before this call, since with nothing to apply it returns null, as the
    // end of the test shows.
    Ref<QVApplyGiftsViewController> screen = QVApplyGiftsViewController::createApplyVC();
    ASSERT_NE(screen, nullptr);
    int grants = 0, teardowns = 0, ranGrant = 0;
    // Counts the grants where the rest of the game would hear of them. The block refers to a local
    // counter, so the observer has to be removed before the test ends.
    Ref<platform::Object> observer = platform::NotificationCenter::defaultCenter().addObserverForName_object_usingBlock(
        QVGameEvent::kGrantReward, nullptr, [&grants](platform::Notification&) { ++grants; });
    screen->setTeardownBlock([&teardowns] { ++teardowns; });
    screen->setRanGiftGrantBlock([&ranGrant] { ++ranGrant; });
    show(*screen);
    platform::TableView& table = *screen->friendsTableView;
    // The gift with the unknown reward is listed like the others; it differs only when the gifts
    // are granted.
    ASSERT_EQ(table.numberOfRowsInSection(0), 3);
    table.layoutIfNeeded();
    auto* first = dynamic_cast<QVFriendTableCell*>(table.cellForRowAtIndexPath({ 0, 0 }));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->friendNameFrame->text(), "Mira");
    EXPECT_TRUE(first->blurbFrame->isHidden());

    screen->buttonClicked(*screen->closeButtonFrame);
    // The second press comes after the tracker has been emptied and must neither grant again nor
    // run the two blocks a second time.
    screen->buttonClicked(*screen->closeButtonFrame);
    // Three gifts less the one whose reward has no definition make two grants.
    EXPECT_EQ(grants, 2) << "each gift of the gift reward once, however often OK is pressed";
    EXPECT_EQ(ranGrant, 1);
    EXPECT_EQ(teardowns, 1);
    // The gift that granted nothing is gone as well. If it stayed, the screen would offer it again
    // every time.
    EXPECT_EQ(QVPlayerGiftTracker::giftTracker()->numCachedGiftsToApply("GrantFriendGift"), 0);
    EXPECT_EQ(QVApplyGiftsViewController::createApplyVC(), nullptr) << "nothing left to apply";
    platform::NotificationCenter::defaultCenter().removeObserver(*observer);
}

TEST_F(Screens_Social, TheGiftAlertWaitsForTheIntroAndTheCooldown)
{
    platform::ManualClock clock { 5000 };
    platform::Clock::ScopedOverride useClock { clock };
    auto* alert = dynamic_cast<QVGiftAlertView*>(town->giftAlertView());
    ASSERT_NE(alert, nullptr);
    cacheGift(5001, 77, "Mira");
    cacheGift(5002, 78, "Tobin");
    alert->refreshAlertView();
    // Two gifts are already waiting, so the intro is the only thing that keeps the alert hidden
    // here.
    EXPECT_TRUE(alert->giftView()->isHidden()) << "the intro is not complete";

    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    // Starting the tutorial and completing it at once marks the intro as done without playing
    // through it.
    player->startTutorialForKey(QVPlayerModel::kIntroTutorialId);
    player->completeCurrentTutorial();
    alert->refreshAlertView();
    EXPECT_FALSE(alert->giftView()->isHidden());
    EXPECT_FALSE(alert->badgeFrame()->isHidden());
    EXPECT_EQ(alert->badgeFrame()->text(), "2");
    EXPECT_TRUE(alert->isUserInteractionEnabled());

    // Starts the cool-down as the gift screen does after a grant. The two gifts are left in the
    // tracker on purpose, so it is the waiting time and not an empty tracker that hides the alert.
    town->ranGiftGrant();
    EXPECT_TRUE(alert->giftView()->isHidden()) << "the cool-down";
    EXPECT_FALSE(alert->isUserInteractionEnabled());
    // The cool-down is 60 seconds. After 59 the alert is still hidden, and one second more, at
    // exactly 60, brings it back.
    clock.advance(59);
    alert->timerFired(1);
    EXPECT_TRUE(alert->giftView()->isHidden());
    clock.advance(1);
    alert->timerFired(1);
    EXPECT_FALSE(alert->giftView()->isHidden());
}

} // namespace

namespace {

TEST_F(Screens_Social, TheTestSceneScreenRunsItsSceneWhileItShows)
{
    Ref<QVTestEngineViewController> screen = makeRef<QVTestEngineViewController>();
    // Asking for the view also makes the GL view and the scene, which is why both can be checked
    // before the screen appears.
    ASSERT_NE(screen->view(), nullptr);
    EXPECT_EQ(screen->view()->backgroundColor(), platform::blackColor());
    ASSERT_NE(screen->glView(), nullptr);
    ASSERT_NE(screen->scene(), nullptr);
    EXPECT_EQ(screen->scene()->contentSize().width, screen->viewFrame().size.width);
    // Appearing hands the screen's GL view to the shared director at once. The scene becomes the
    // running one only after the run loop has turned, so it is checked after the short run.
    screen->viewWillAppear(false);
    CCDirector* director = CCDirector::sharedDirector();
    EXPECT_EQ(director->openGLView(), screen->glView());
    platform::RunLoop::main().runFor(0.1);
    EXPECT_EQ(director->runningScene(), screen->scene());
    // Ends what viewWillAppear began. The director is shared by the process and lives longer than
    // this screen.
    screen->viewDidDisappear(false);
}

} // namespace
