// The dream-complete screen: the partner pet (or the loot prize) named with "!", OK
// opening the partner's store lock once, dropping the all-dreams loot, recording that
// the screen was shown and telling the pet book; the town asks for it by name.

#include "../../town/TownScreenTestSupport.h"
#include "support/DeviceScreens.h"
#include "support/FrameColumn.h"

#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerInventoryModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/services/QVStoreRewardServices.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Bundle.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/travel/dreams/QVDreamCompleteViewController.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/QVCycleView.h"

#include <gtest/gtest.h>

namespace {

// Builds a small town with two pets, a locked store item and a dream reward, then opens the
// dream-complete screen and checks what it shows and what OK sets off. Set-up lays down the layout
// file, definitions, store, strings and screen registration before an observer starts collecting
// exit notifications; tear-down takes the test's own parts away before the town's. Some tests ask
// for the screen by name, as the town does, and others construct it from a pet model. The layout
// tests only measure frames and never press OK.
class DreamComplete : public TownScreenTest {
protected:
    void SetUp() override
    {
        QVStoreRewardServices::registerServices();
        TownScreenTest::SetUp();
        // Puts the screen's layout into the bundle folder. Overwriting is allowed because
        // copy_file would otherwise fail when an earlier test has already left the file there.
        std::filesystem::copy_file(testsupport::layoutSourcePath("QVDreamCompleteView"),
            std::filesystem::path(platform::Bundle::bundlePath()) / "layouts" / "QVDreamCompleteView.json",
            std::filesystem::copy_options::overwrite_existing);
        // Only pet_sun names a partner, which gives the tests one pet for each form of the screen.
        // Both share reward_all, whose two parts, 50 experience and 5 hard currency, become the
        // two pieces of loot counted later.
        ModelWorld::loadDefinitions(R"([
          {"def_type": "LRewardDefaultDef", "def_identifier": "default", "xp_icon": "Loot_XP",
           "soft_currency_icon": "Loot_Coin", "hard_currency_icon": "Loot_Gem"},
          {"def_type": "LRewardDef", "def_identifier": "reward_all", "xp": {"value": 50}, "hard_currency": {"value": 5}},
          {"def_type": "PetDef", "def_identifier": "pet_sun", "all_dreams_completed_reward_def": "reward_all",
           "dream_pet_partner": "pet_moon"},
          {"def_type": "PetDef", "def_identifier": "pet_moon", "all_dreams_completed_reward_def": "reward_all"},
          {"def_type": "GameplayDefaultDef", "def_identifier": "default", "seconds_to_auto_persist": 5,
           "minutes_to_server_data_synch": 10, "loot": {"num_bounces": 1, "bounce_duration": 0.2,
           "seconds_to_auto_collect": 60}}])");
        // Forms the chain from partner to lock: the item with the identifier pet_moon carries
        // lock_id moon_lock, and that is the lock the first test expects in the inventory after
        // OK.
        LStore::initSingletonWithData(platform::Value::array(
            { platform::Value::dictionary({ { "class", "currency" }, { "identifier", "hard_currency" } }),
                platform::Value::dictionary({ { "class", "lock" }, { "identifier", "moon_lock" },
                    { "unlock_property", "player_level" }, { "unlock_value", 99 } }),
                platform::Value::dictionary({ { "class", "category" }, { "identifier", "pet" } }),
                platform::Value::dictionary({ { "class", "item" }, { "identifier", "pet_moon" },
                    { "category_name", "pet" }, { "lock_id", "moon_lock" } }) }));
        LStringTable::sharedStrings()->setStrings(platform::Value::dictionary({ { "dream.earned.loot", "a prize" } }));
        QVDreamScreens::registerScreens();
        // No sender is given, so the observer hears this notification whichever object it is
        // posted for, and the tests check the pet themselves.
        platform::NotificationCenter::defaultCenter().addObserver_selector_name_object(
            *observer, &Observer::exited, QVGameEvent::kDreamCompleteViewExited, nullptr);
    }
    // The observer is removed before the fixture releases it, and the screen's name is registered
    // again with nothing behind it so that the registration does not carry over into other tests.
    // The base class comes last because the town was set up before these parts.
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(*observer);
        QVHostedScreenServices::registerScreen("QVDreamCompleteViewController", {});
        LStore::purgeSharedStore();
        TownScreenTest::TearDown();
    }
    // Keeps the object of each notification in order, so the tests can check both how often the
    // screen reported its exit and for which pet.
    struct Observer : platform::Object {
        void exited(platform::Notification& note) { pets.push_back(note.object()); }
        std::vector<Ref<platform::Object>> pets;
    };
    // Puts a new pet in the local stable and returns its model. The definitions must be loaded
    // first, because the pet is named through a definition proxy.
    Ref<QVPetModel> addPet(const char* identifier)
    {
        return QVPetStableModel::localPetStable()->addNewPet(
            LGameDefinitionProxy::proxyForType_andIdentifier("PetDef", identifier));
    }
    Ref<Observer> observer = makeRef<Observer>();
};

TEST_F(DreamComplete, APartnerIsNamedAndOpenedInTheStoreOnce)
{
    Ref<QVPetModel> sun = addPet("pet_sun");
    // The request carries only the pet's identifier. The screen has to find the model itself,
    // which is confirmed further down when the exit notification holds the very pet added here.
    Ref<LViewController> asked = QVHostedScreenServices::shared()->screenFor({ "QVDreamCompleteViewController",
        { "closeClicked" }, {}, platform::Value::dictionary({ { "pet", "pet_sun" } }) });
    auto* screen = dynamic_cast<QVDreamCompleteViewController*>(asked.get());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->view(), nullptr);
    // The expected name is taken from the partner's definition rather than written out, so the
    // test covers the choice of pet and the added "!", not the wording.
    EXPECT_EQ(screen->unlockNameText->text(), sun->petDef()->dreamPartnerPet()->storeDisplayName() + "!");

    LLootLayer* loot = town->isoViewController()->lootLayer();
    screen->okClicked();
    // The lock, the loot and the notification are checked right after the click with no frames run
    // between, so okClicked must do all of this before it returns.
    EXPECT_TRUE(QVPlayerInventoryModel::localInventory()->hasStoreLock("moon_lock"));
    EXPECT_EQ(loot->loot().size(), 2u); // experience and hard currency
    ASSERT_EQ(observer->pets.size(), 1u);
    EXPECT_EQ(observer->pets.front().get(), sun.get());
    // A second OK does nothing more.
    screen->okClicked();
    EXPECT_EQ(observer->pets.size(), 1u);
}

TEST_F(DreamComplete, WithoutAPartnerTheLootPrizeIsShownAndNoLockIsAdded)
{
    Ref<QVPetModel> moon = addPet("pet_moon");
    Ref<QVDreamCompleteViewController> screen = QVDreamCompleteViewController::initWithPet(moon);
    ASSERT_NE(screen->view(), nullptr);
    // pet_moon has no partner, so the name gives way to the string under dream.earned.loot, "a
    // prize", with the same "!" added.
    EXPECT_EQ(screen->unlockNameText->text(), "a prize!");
    screen->okClicked();
    // moon_lock belongs to this pet's own store item, so finding it here would mean the screen had
    // unlocked the pet itself in place of a partner. The exit is still reported once.
    EXPECT_FALSE(QVPlayerInventoryModel::localInventory()->hasStoreLock("moon_lock"));
    EXPECT_EQ(observer->pets.size(), 1u);
}

TEST_F(DreamComplete, TheWholeBoardIsOnThePhoneScreenOnceTheScrollingHasEnded)
{
    // The scrolling ends at the content's end; the board, the pet's name and the OK button
    // must then lie inside the 320 points of the screen.
    Ref<QVDreamCompleteViewController> screen = QVDreamCompleteViewController::initWithPet(addPet("pet_sun"));
    ASSERT_NE(screen->view(), nullptr);
    // The furthest scroll offset: content height less visible height. With content 800 high in a
    // view of 320, for example, it would be 480, and the points from 480 to 800 would be on show,
    // the range the board is held to.
    const float end = screen->scrollView->contentSize().height - screen->scrollView->bounds().size.height;
    const platform::Rect board = screen->backgroundFrame->frame();
    EXPECT_GE(board.origin.y, end);
    EXPECT_LE(board.origin.y + board.size.height, end + 320);
    for (const Ref<LFrame>& part : { screen->petNameFrame, screen->dreamFulfilledFrame, screen->okButton }) {
        const platform::Rect frame = part->frame();
        // These parts may sit inside other frames, so each origin is converted to the scroll
        // view's coordinates before it is compared with the board. Comparing the raw frames would
        // mix different origins.
        const platform::Point origin = part->superview()->convertPoint_toView(frame.origin, screen->scrollView.get());
        EXPECT_GE(origin.y, board.origin.y);
        EXPECT_LE(origin.y + frame.size.height, board.origin.y + board.size.height);
    }
}

TEST_F(DreamComplete, TheBoardsTextsFitTheirFramesAndNoFrameReachesIntoTheNext)
{
    // The pet's name, the title, the headings and the dividers stack down the board; a
    // text taller than its frame or a frame over its neighbour makes them touch.
    LStringTable::sharedStrings()->setStrings(
        platform::Value::dictionary({ { "dream.fulfilled", "Dreams Fulfilled!" }, { "dream.earned", "has earned" },
            { "dream.earned.loot", "a treasure" }, { "level.reward", "Your reward" }, { "global.okButton", "OK" } }));
    for (const bool tablet : { false, true }) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        // The device is switched before the screen is created, so the layout is made for it. Being
        // declared first, it also outlives the screen within each pass.
        testsupport::DeviceScreen device(tablet);
        Ref<QVDreamCompleteViewController> screen = QVDreamCompleteViewController::initWithPet(addPet("pet_sun"));
        ASSERT_NE(screen->view(), nullptr);
        // The parts are listed from the top of the board downwards, each with its name beside it.
        EXPECT_TRUE(testsupport::columnIsClear({ { "petNameFrame", screen->petNameFrame.get() },
            { "dreamFulfilledFrame", screen->dreamFulfilledFrame.get() },
            { "dividerFrame1", screen->dividerFrame1.get() }, { "unlockText", screen->unlockText.get() },
            { "unlockFrame", screen->unlockFrameOutlet.get() }, { "dividerFrame2", screen->dividerFrame2.get() },
            { "dividerFrame3", screen->dividerFrame3.get() }, { "rewardText", screen->rewardText.get() },
            { "rewardBackgroundFrame", screen->rewardBackgroundFrame.get() },
            { "dividerFrame4", screen->dividerFrame4.get() }, { "okButton", screen->okButton.get() } }));
        // The partner's name between the two pets, inside the unlock strip.
        const platform::Rect strip = screen->unlockFrameOutlet->frame();
        // These three share the strip side by side, so they cannot be part of the column above.
        // Each is held between the strip's top and bottom edges instead.
        for (const Ref<LFrame>& part : { screen->sourcePetFrame, screen->unlockNameText, screen->unlockPetFrame }) {
            const platform::Rect frame = part->frame();
            EXPECT_GE(frame.origin.y, strip.origin.y);
            EXPECT_LE(frame.origin.y + frame.size.height, strip.origin.y + strip.size.height);
        }
        // A column of one has no neighbour to touch, which leaves only the check that the name's
        // text fits its own frame.
        EXPECT_TRUE(testsupport::columnIsClear({ { "unlockNameText", screen->unlockNameText.get() } }));
    }
    // The device profile is shared state, so it is reset for the tests that follow.
    platform::DeviceProfile::reset();
}

TEST_F(DreamComplete, AnUnknownPetGetsThePlaceholder)
{
    // No pet was added, so "nobody" matches nothing in the stable. The two checks belong together:
    // the cast alone would also give null for a null answer, and the second check shows that some
    // other controller was returned.
    Ref<LViewController> asked = QVHostedScreenServices::shared()->screenFor({ "QVDreamCompleteViewController",
        { "closeClicked" }, {}, platform::Value::dictionary({ { "pet", "nobody" } }) });
    EXPECT_EQ(dynamic_cast<QVDreamCompleteViewController*>(asked.get()), nullptr);
    EXPECT_NE(asked, nullptr);
}

} // namespace
