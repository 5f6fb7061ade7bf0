/*
 * Checks how the game settings are built, stored and applied, and that the settings list fits its
 * board. Settings start from defaults, part of them read from the notification definitions, and
 * are overlaid with the device's copy or the cloud's, whichever changed last. Building them writes
 * nothing; a change stamps the time and writes the merged result back. Applying is a separate step
 * that passes the switches on to the audio system and the notification service, and it needs
 * settings that were built before. The stored copies, the audio system and the offered cloud store
 * are shared by the process, so the tests clear what they can and depend on order for the rest.
 */
#include "screens/panels/settings/QVGameSettingsVC.h"

#include "base/core/LAudioSystem.h"
#include "base/core/QVGameUtilities.h"
#include "game/model/saved/ModelTestFixture.h"
#include "game/model/saved/QVUserDefaults.h"
#include "game/social/notifications/QVAppleNotificationService.h"
#include "game/social/notifications/QVNotificationDefinitions.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/CloudStore.h"
#include "support/DeviceScreens.h"
#include "support/LayoutFiles.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// Starts a test with no stored copy on the device or in the cloud, and with one definition for
// each of seven notification kinds. Two kinds are off by default and five on, so a test can tell a
// default that was read from one that was merely assumed to be on.
class Screens_QVGameSettingsVC : public ModelTestFixture {
protected:
    Screens_QVGameSettingsVC()
    {
        // Whatever earlier tests left in the shared slots is dropped first: the applying test
        // expects a throw because no settings have been built yet.
        platform::SharedSlots::resetAll();
        LAudioSystem::resetSharedSystem();
        QVNotificationDefinitions::definitionSetup();
        loadDefinitions(R"([
          {"def_type": "NotificationDefaultDef", "def_identifier": "default", "min_seconds_before_notification": 60,
           "engagement": "n_engagement", "pet_checkin": "n_checkin", "pet_arrival": "n_arrival",
           "checkins_full": "n_full", "pet_courier_mission": "n_courier", "building_appointment": "n_product",
           "building_construction": "n_construction"},
          {"def_type": "NotificationDef", "def_identifier": "n_checkin", "section": "a", "enabled_by_default": false},
          {"def_type": "NotificationDef", "def_identifier": "n_full", "section": "b", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_product", "section": "c", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_construction", "section": "d", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_engagement", "section": "e", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_courier", "section": "f", "enabled_by_default": true},
          {"def_type": "NotificationDef", "def_identifier": "n_arrival", "section": "g", "enabled_by_default": false}
        ])");
        // A null value stands for no saved settings. Both copies outlive a single test, so a
        // leftover in either would win over the defaults checked here.
        QVUserDefaults::setSettingsInfo(platform::Value());
        platform::CloudStore::shared()->removeObject(QVGameSettingsVC::cloudSettingsKey());
    }
    // The applying test leaves sounds and music muted, so the audio system is thrown away once
    // more after the test.
    ~Screens_QVGameSettingsVC() override { LAudioSystem::resetSharedSystem(); }

    // The device offers the cloud store from here on (for the whole process).
    static void offerCloudStore()
    {
        // The name is looked up first, so that several tests can call this and the class is still
        // registered just once.
        if (!platform::Class::named("NSUbiquitousKeyValueStore"))
            platform::Class::registerClass("NSUbiquitousKeyValueStore", "NSObject", nullptr);
    }

    // A text that does not parse is reported as a failure and becomes a null value. EXPECT is used
    // because the fatal ASSERT macros cannot stand in a function that returns a value.
    static platform::Value parse(const std::string& json)
    {
        platform::Expected<platform::Value> value = platform::parseJSON(json);
        EXPECT_TRUE(value.hasValue()) << json;
        return value.hasValue() ? *value : platform::Value();
    }
};

// Declared first: the cloud store, once offered, stays offered for the process.
TEST_F(Screens_QVGameSettingsVC, WithoutACloudStoreTheFirstStartTakesTheDefaultsAndKeepsThemOnTheDevice)
{
    // A registered class is not taken back, so in a process where another test came first this
    // case can no longer be set up and is skipped instead of failing.
    if (QVGameUtilities::osSupportsICloud())
        GTEST_SKIP() << "the cloud store was offered by an earlier test of this process";
    QVGameSettingsVC::initializeSettings();
    platform::Value settings = QVGameSettingsVC::settings();
    // With no copy to read, what comes out is the plain defaults. The time is 0, so a copy saved
    // later with a real time counts as newer.
    EXPECT_EQ(settings, parse(R"({"music": true, "soundfx": true, "publicView": true, "lastUpdatedAt": 0,
        "notifications.engagement": true, "notifications.pet_arrival": false, "notifications.checkins_full": true,
        "notifications.building_appointment": true, "notifications.building_construction": true,
        "notifications.pet_courier_mission": true})"))
        << settings.description() << ": the check-in kind has no switch";
    EXPECT_TRUE(QVUserDefaults::settingsInfo().isNull()) << "nothing is written back";

    // A change is written to the device at once, while the cloud copy stays absent because this
    // device does not offer the store.
    QVGameSettingsVC::setBooleanValue_forKey(false, "publicView");
    EXPECT_FALSE(QVUserDefaults::settingsInfo()["publicView"].boolValue());
    EXPECT_TRUE(platform::CloudStore::shared()->objectForKey(QVGameSettingsVC::cloudSettingsKey()).isNull());
}

TEST_F(Screens_QVGameSettingsVC, TheMoreRecentlyChangedCopyWinsAndTheDevicesOwnWinsATie)
{
    offerCloudStore();
    // The two expected flags show together which copy won. Music off and sound on means the
    // device's copy, music on and sound off the cloud's, and both on means that neither was used
    // and the defaults stand.
    struct Case {
        const char* name;
        std::optional<std::string> stored;
        std::optional<std::string> cloud;
        bool music; // the stored copy says false, the cloud copy true
        bool soundfx; // only the cloud copy says false
    };
    // A missing time counts as 0, so a cloud copy from time 3 wins over it. The array case has a
    // cloud time of 0 on purpose: if the array counted as a copy from time 0, the tie would go to
    // the device, so the cloud's win shows that it is not considered at all.
    const Case cases[] = {
        { "stored changed later", R"({"music": false, "lastUpdatedAt": 10})",
            R"({"music": true, "soundfx": false, "lastUpdatedAt": 5})", false, true },
        { "cloud changed later", R"({"music": false, "lastUpdatedAt": 5})",
            R"({"music": true, "soundfx": false, "lastUpdatedAt": 10})", true, false },
        { "equal times", R"({"music": false, "lastUpdatedAt": 7})",
            R"({"music": true, "soundfx": false, "lastUpdatedAt": 7})", false, true },
        { "stored without a time counts 0", R"({"music": false})",
            R"({"music": true, "soundfx": false, "lastUpdatedAt": 3})", true, false },
        { "only the cloud copy", std::nullopt, R"({"music": true, "soundfx": false, "lastUpdatedAt": 1})", true,
            false },
        { "only the stored copy", R"({"music": false, "lastUpdatedAt": 1})", std::nullopt, false, true },
        { "a stored copy that is not a dictionary", R"([1, 2])",
            R"({"music": true, "soundfx": false, "lastUpdatedAt": 0})", true, false },
        { "neither", std::nullopt, std::nullopt, true, true },
    };
    Ref<platform::CloudStore> cloud = platform::CloudStore::shared();
    for (const Case& c : cases) {
        // A case without a stored copy writes null, and one without a cloud copy removes the key.
        // Otherwise the copies of the case before would still be there.
        QVUserDefaults::setSettingsInfo(c.stored ? parse(*c.stored) : platform::Value());
        if (c.cloud)
            cloud->setObject(QVGameSettingsVC::cloudSettingsKey(), parse(*c.cloud));
        else
            cloud->removeObject(QVGameSettingsVC::cloudSettingsKey());
        QVGameSettingsVC::initializeSettings();
        EXPECT_EQ(QVGameSettingsVC::getBooleanSettingForKey("music"), c.music) << c.name;
        EXPECT_EQ(QVGameSettingsVC::getBooleanSettingForKey("soundfx"), c.soundfx) << c.name;
        // None of the copies names these last two settings, so they have to keep their defaults
        // whichever copy wins.
        EXPECT_TRUE(QVGameSettingsVC::getBooleanSettingForKey("publicView")) << c.name;
        EXPECT_TRUE(QVGameSettingsVC::getBooleanSettingForKey("notifications.engagement")) << c.name;
    }
}

TEST_F(Screens_QVGameSettingsVC, OnlyKnownSettingsSurviveAndAChangeWritesTheMergedSettingsToBothCopies)
{
    offerCloudStore();
    // The stored copy has a key the game no longer knows and lacks several it does know, so a
    // single load shows both the dropping and the filling in.
    platform::Value stored = parse(R"({"music": false, "retiredSetting": true, "notifications.engagement": false,
        "lastUpdatedAt": 4})");
    QVUserDefaults::setSettingsInfo(stored);
    QVGameSettingsVC::initializeSettings();
    platform::Value settings = QVGameSettingsVC::settings();
    EXPECT_FALSE(settings.contains("retiredSetting"));
    EXPECT_FALSE(settings["notifications.engagement"].boolValue());
    EXPECT_TRUE(settings.contains("notifications.pet_courier_mission")) << "a kind added later gets its default";
    EXPECT_TRUE(settings["notifications.pet_courier_mission"].boolValue());
    // The device still holds the old text, retired key included. It disappears from storage only
    // with the first change, which writes the merged settings.
    EXPECT_EQ(QVUserDefaults::settingsInfo(), stored) << "nothing is written back";

    // Moving the clock makes the time of the change differ from the time at which the settings
    // were loaded, so the stamp checked below has to come from the change itself.
    m_clock.advance(30);
    QVGameSettingsVC::setBooleanValue_forKey(true, "notifications.engagement");
    platform::Value device = QVUserDefaults::settingsInfo();
    platform::Value shared = platform::CloudStore::shared()->objectForKey(QVGameSettingsVC::cloudSettingsKey());
    // Both copies get the same content and the same time. At the next start they tie, and the
    // device's copy is used.
    EXPECT_EQ(device, shared);
    EXPECT_EQ(device, QVGameSettingsVC::settings());
    EXPECT_FALSE(device.contains("retiredSetting"));
    EXPECT_TRUE(device["notifications.engagement"].boolValue());
    EXPECT_FALSE(device["music"].boolValue());
    EXPECT_DOUBLE_EQ(device["lastUpdatedAt"].doubleValue(), QVUserDefaults::deviceAbsoluteTime());
    EXPECT_EQ(QVGameSettingsVC::cloudSettingsKey(), "org.example.quillvale.qv.settings");
}

TEST_F(Screens_QVGameSettingsVC, ApplyingMutesWhatIsSwitchedOffAndSwitchesTheNotificationKinds)
{
    EXPECT_ANY_THROW(QVGameSettingsVC::applyUserGameSettings()) << "before the settings are built";

    // The stored values go against the defaults for engagement and pet arrival, so the results
    // below can come only from the stored copy.
    QVUserDefaults::setSettingsInfo(parse(R"({"soundfx": false, "music": true, "notifications.engagement": false,
        "notifications.pet_arrival": true, "lastUpdatedAt": 1})"));
    QVGameSettingsVC::initializeSettings();
    QVGameSettingsVC::applyUserGameSettings();
    Ref<LAudioSystem> audio = LAudioSystem::sharedSystem();
    EXPECT_TRUE(audio->soundsMuted());
    // The sense is turned round on the way: a switch that is on means not muted.
    EXPECT_FALSE(audio->backgroundMusicMuted());
    Ref<QVAppleNotificationService> notifications = QVAppleNotificationService::instance();
    EXPECT_FALSE(notifications->typeEnabled(QVNotificationTypeEngagement));
    EXPECT_TRUE(notifications->typeEnabled(QVNotificationTypePetArrival));
    EXPECT_TRUE(notifications->typeEnabled(QVNotificationTypeCheckinsFull));
    EXPECT_TRUE(notifications->typeEnabled(QVNotificationTypePetCheckin)) << "no switch: stays enabled";

    // The change is applied by hand here. Storing a setting and acting on it are two calls, and
    // this test makes both.
    QVGameSettingsVC::setBooleanValue_forKey(false, "music");
    QVGameSettingsVC::applyUserGameSettings();
    EXPECT_TRUE(audio->backgroundMusicMuted());
}

} // namespace

namespace {

// Uses no fixture, because the point is to have no definitions loaded. It clears them at both ends
// so that neither earlier nor later tests are mixed in.
TEST(Screens_QVGameSettingsVCWithoutDefinitions, ASwitchWhoseDefinitionIsMissingStartsOnInsteadOfStoppingTheLoad)
{
    LGameDefinition::clearDefinitions();
    QVNotificationDefinitions::definitionSetup();
    platform::Value none = QVGameSettingsVC::getNotificationDefaults();
    for (const std::string& key : QVGameSettingsVC::getAllNotifications())
        EXPECT_TRUE(none[QVGameSettingsVC::settingsKeyForNotificationKey(key)].boolValue()) << "no defaults: " << key;

    // Covers the three ways a default can be looked up: engagement names a record that is absent,
    // checkins_full is not named at all, and pet_arrival names a record that says off. Only the
    // last may turn a switch off.
    platform::Expected<platform::Value> records = platform::parseJSON(R"([
        {"def_type": "NotificationDefaultDef", "def_identifier": "default", "engagement": "n_missing",
         "pet_arrival": "n_arrival"},
        {"def_type": "NotificationDef", "def_identifier": "n_arrival", "section": "g", "enabled_by_default": false}])");
    ASSERT_TRUE(records.hasValue());
    LGameDefinition::loadDefinitions(*records);
    platform::Value some = QVGameSettingsVC::getNotificationDefaults();
    EXPECT_TRUE(some["notifications.engagement"].boolValue()) << "named but missing";
    EXPECT_TRUE(some["notifications.checkins_full"].boolValue()) << "not named";
    EXPECT_FALSE(some["notifications.pet_arrival"].boolValue());
    LGameDefinition::clearDefinitions();
}

} // namespace

// Scrolled to its end, the settings list shows its last row whole inside the list's
// frame, and the list stands inside the board, on the phone and the tablet.
TEST_F(Screens_QVGameSettingsVC, ScrolledToItsEndTheListShowsItsLastRowWholeOnTheBoard)
{
    testsupport::SourceLayoutsBundle layouts;
    QVGameSettingsVC::initializeSettings();
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        testsupport::DeviceScreen device(tablet);
        Ref<QVGameSettingsVC> screen = QVGameSettingsVC::init();
        // Pushing the screen makes it load its view, and the outlets are checked right after,
        // before the table is used.
        device.host->pushMenuViewController_animated(*screen, false);
        ASSERT_TRUE(screen->tableView && screen->contentFrame);
        screen->viewWillAppear(false);
        platform::TableView& table = *screen->tableView;
        // The content size is reliable only after a layout pass, and the end of the scrolling is
        // worked out from it.
        table.layoutIfNeeded();
        // Without any section this would be -1, which the assertion below stops before it is used
        // as an index.
        const int32_t last = table.numberOfSections() - 1;
        ASSERT_GE(last, 0);
        const platform::IndexPath lastRow { last, table.numberOfRowsInSection(last) - 1 };
        // A list shorter than its frame does not scroll. Content of 500 in a frame of 200 ends at
        // 300, while content of 150 gives -50, which is raised to 0.
        const float end = std::max(0.0f, table.contentSize().height - table.bounds().size.height);
        table.setContentOffset({ 0, end });
        table.layoutIfNeeded();

        // Row, list and board are measured in different parents, so they are all converted to the
        // host's root view before they are compared.
        platform::View& root = *device.host->view();
        const platform::Rect row = table.rectForRowAtIndexPath(lastRow);
        const platform::Rect shownRow = table.convertRect_toView(row, &root);
        // A frame is given in the coordinates of the parent, so the conversion starts from the
        // table's superview. The row's rectangle above is in the table's own coordinates and
        // starts from the table.
        const platform::Rect list = table.superview()->convertRect_toView(table.frame(), &root);
        const platform::Rect board
            = screen->contentFrame->superview()->convertRect_toView(screen->contentFrame->frame(), &root);
        // Edges that touch count as inside, so a row ending exactly at the list's border passes.
        auto inside = [](const platform::Rect& a, const platform::Rect& b) {
            return a.minX() >= b.minX() && a.maxX() <= b.maxX() && a.minY() >= b.minY() && a.maxY() <= b.maxY();
        };
        EXPECT_TRUE(inside(shownRow, list)) << "the last row, " << shownRow.minY() << " to " << shownRow.maxY()
                                            << ", is cut by the list's frame, " << list.minY() << " to " << list.maxY();
        EXPECT_TRUE(inside(list, board)) << "the list, " << list.minY() << " to " << list.maxY()
                                         << ", runs past the board, " << board.minY() << " to " << board.maxY();
        EXPECT_TRUE(inside(board, device.screen)) << "the board runs off the screen";
        // The screen is taken off again before its device goes out of scope, so the tablet pass
        // starts with nothing from the phone pass.
        device.host->popMenuViewControllerAnimated(false);
    }
    platform::DeviceProfile::reset();
}
