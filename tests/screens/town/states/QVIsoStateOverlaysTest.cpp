// The states that show another part's screen over the town: each pauses the town (all
// but the train screen), keeps the HUD, pushes its screen on menu layer 0 and returns to
// the default state when the screen closes; and what each screen's other calls lead to.

#include "../TownScreenTestSupport.h"
#include "HostedScreensRecorder.h"

#include "game/model/definitions/LGameDefinitionProxy.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTravelCategoryDef.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVMissionConfig.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "screens/town/QVIsoViewController.h"
#include "screens/town/QVStartupPopupServices.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/states/QVIsoStateDefault.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "view/widgets/QVAlertView.h"

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Services.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Colors.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

using namespace towntest;

namespace {

// Decides whether the received-gifts state has anything to show. It starts true so that the state
// opens its screen, and the one test about having nothing turns it off.
class GiftsWaiting final : public QVStartupPopupServices {
public:
    bool hasGiftsToApply() override { return waiting; }
    bool waiting = true;
};

// Runs the states in a town controller with its own menu layers, HUD views and simulation, so the
// tests read the outcome from those and not from a log. A return to the default state really
// happens here and can be seen in the current state's type.
class Town_OverlayStates : public TownScreenTest {
protected:
    void SetUp() override
    {
        // The base sets up the town that the last line here uses, so it has to go first.
        TownScreenTest::SetUp();
        screens = HostedScreensRecorder::install();
        platform::Services::set<QVStartupPopupServices>(gifts);
        // The store's pet and currency pack categories and the station's mission category are
        // looked up by these identifiers in the tests below, so they have to be loaded before a
        // state asks for them.
        ModelWorld::loadDefinitions(R"([{"def_type": "StoreCategoryDef", "def_identifier": "pet"},
            {"def_type": "StoreCategoryDef", "def_identifier": "currency_pack"},
            {"def_type": "TravelCategoryDef", "def_identifier": "available_missions"}])");
        // Comes last, so that the default state is entered with the recorder, the gift service and
        // the definitions in place.
        town->switchToDefaultState();
    }
    void TearDown() override
    {
        // Alerts are kept outside the town, so one left open would still be the front alert in the
        // next test.
        platform::AlertView::reset();
        TownScreenTest::TearDown();
    }

    const std::type_info& current()
    {
        // Gives the exact dynamic type, so a state derived from the expected one does not match.
        // With no current state, typeid on the null pointer throws std::bad_typeid instead of
        // giving a wrong answer.
        QVIsoState* state = town->currentState();
        return typeid(*state);
    }
    size_t menusOnLayer0() { return town->townMenuVCs()[0]->menuStackVcArray().size(); }
    bool paused() { return town->isoViewController()->isSimulationPaused(); }
    // True when either view is hidden, so a false answer means that both are showing. A test that
    // needs both hidden has to check them one by one.
    bool hudHidden() { return town->toolBarContainer()->isHidden() || town->goalsFrame()->isHidden(); }

    Ref<HostedScreensRecorder> screens;
    Ref<GiftsWaiting> gifts = makeRef<GiftsWaiting>();
};

TEST_F(Town_OverlayStates, EachShowsItsScreenOverTheKeptHUDAndClosingReturnsToTheDefaultState)
{
    struct Case {
        const char* screen;
        std::function<Ref<QVIsoState>()> make;
        bool pauses;
        // The name of the call with which this screen closes. It differs between screens, as the
        // store leaves through its exit call and received gifts through its teardown.
        const char* close;
    };
    const Case cases[] = {
        { "QVStoreViewController", [] { return makeRef<QVIsoStateStore>(QVStoreCategoryDef::pets().get(), "pet_pip"); },
            true, "exitStore_forCategory" },
        { "QVCheckinViewController", [] { return makeRef<QVIsoStateCheckIn>(); }, true, "closeClicked" },
        { "QVTrainViewController",
            [] { return makeRef<QVIsoStateTravel>(QVTravelCategoryDef::availableMissions().get()); }, false,
            "closeClicked" },
        { "QVPetBookVC", [] { return makeRef<QVIsoStatePetBook>(); }, true, "closeClicked" },
        { "QVGiftingViewController", [] { return makeRef<QVIsoStateGifting>(); }, true, "closeClicked" },
        { "QVApplyGiftsViewController", [] { return makeRef<QVIsoStateApplyGifts>(); }, true, "teardownApplyGiftsVC" },
        { "QVPlayerLevelVC", [] { return makeRef<QVIsoStateLevelInfo>(); }, true, "closeClicked" },
        { "QVGameSettingsVC", [] { return QVIsoStateSimpleDisplayVC::forHostedScreen("QVGameSettingsVC"); }, true,
            "requestCloseVC" },
    };
    for (const Case& c : cases) {
        // From a focus, so that the HUD is seen coming back.
        town->switchToIsoState(makeRef<TracedTownState>("focus", trace, kQVHUDMaskFocus, false));
        // Proves the starting point: unless the HUD is hidden now, finding it shown later would
        // not prove that the overlay brought it back.
        ASSERT_TRUE(hudHidden());
        Ref<QVIsoState> state = c.make();
        town->switchToIsoState(state);
        EXPECT_EQ(town->currentState(), state.get()) << c.screen;
        // The train screen is the one case that expects a running town.
        EXPECT_EQ(paused(), c.pauses) << c.screen;
        EXPECT_FALSE(hudHidden()) << c.screen;
        ASSERT_EQ(screens->lastName(), c.screen);
        // Exactly one menu shows that the screen went to layer 0 and that nothing was left there
        // by the case before.
        ASSERT_EQ(menusOnLayer0(), 1u) << c.screen;
        EXPECT_EQ(town->townMenuVCs()[0]->menuStackVcArray().back().get(), screens->last()) << c.screen;

        // A tap on empty ground is not sent anywhere.
        EXPECT_FALSE(state->forwardUnhandledTouchToDefaultIsoState()) << c.screen;

        // An assertion, because if the press fails the screen stays up and the checks after it
        // would only repeat the same failure.
        ASSERT_TRUE(screens->last()->press(c.close)) << c.screen;
        EXPECT_TRUE(current() == typeid(QVIsoStateDefault)) << c.screen;
        EXPECT_EQ(menusOnLayer0(), 0u) << c.screen;
        // Expected of the train case as well, which never paused, so closing must not leave the
        // town paused in either kind.
        EXPECT_FALSE(paused()) << c.screen;
    }
}

// The tablet shows the phone's screens doubled in its middle: a screen that covers the
// phone's HUD (the store, the check-in, the station, the pet book, friends) hides the
// tablet's, or its money bar stood beside the screen's own. A popup (the level's) keeps it,
// as the phone does; on the phone every HUD view stays under the screen.
TEST_F(Town_OverlayStates, OnTheTabletAScreenThatCoversThePhoneHidesTheHUD)
{
    struct Case {
        const char* name;
        std::function<Ref<QVIsoState>()> make;
        // Whether the screen fills the phone's display, which is what decides the HUD on the
        // tablet.
        bool covers;
    };
    const Case cases[] = {
        { "store", [] { return makeRef<QVIsoStateStore>(QVStoreCategoryDef::pets().get(), "pet_pip"); }, true },
        { "check-in", [] { return makeRef<QVIsoStateCheckIn>(); }, true },
        { "station", [] { return makeRef<QVIsoStateTravel>(QVTravelCategoryDef::availableMissions().get()); }, true },
        { "pet book", [] { return makeRef<QVIsoStatePetBook>(); }, true },
        { "friends", [] { return makeRef<QVIsoStateGifting>(); }, true },
        { "level", [] { return makeRef<QVIsoStateLevelInfo>(); }, false },
    };
    for (const bool tablet : { false, true }) {
        // Pinned before any state of this round is made, so that the whole round sees one device.
        platform::DeviceProfile::pin(tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tablet ? " on the tablet" : " on the phone"));
            town->switchToIsoState(c.make());
            // Both conditions are needed: the store hides the HUD on the tablet but not on the
            // phone, and the level popup hides it on neither.
            const bool hidden = tablet && c.covers;
            EXPECT_EQ(town->playerView()->isHidden(), hidden);
            EXPECT_EQ(town->toolBarContainer()->isHidden(), hidden);
            EXPECT_EQ(town->goalsFrame()->isHidden(), hidden);
            // Back in the town, and on to a focus, which hides the tool bars and the pet book.
            town->switchToDefaultState();
            EXPECT_FALSE(town->playerView()->isHidden());
            EXPECT_FALSE(hudHidden());
            // Goes from the overlay straight to a focus, with no default state between them. The
            // player view has to come back while the tool bars and goals stay hidden for the
            // focus, so each state's mask must replace the last one and not add to it.
            town->switchToIsoState(c.make());
            town->switchToIsoState(makeRef<TracedTownState>("focus", trace, kQVHUDMaskFocus, false));
            EXPECT_FALSE(town->playerView()->isHidden());
            EXPECT_TRUE(town->toolBarContainer()->isHidden() && town->goalsFrame()->isHidden());
            town->switchToDefaultState();
        }
    }
    // The pinned profile is global and would turn later tests into tablet tests. The loops above
    // use only expectations that carry on after a failure, so a failed check does not skip this
    // line.
    platform::DeviceProfile::reset();
}

TEST_F(Town_OverlayStates, TheStoreOpensAtItsCategoryAndItemAndAddMoneyAtTheCurrencyPacks)
{
    town->switchToStoreState_selectedItemIdentifier(QVStoreCategoryDef::pets().get(), "pet_pip");
    ASSERT_TRUE(current() == typeid(QVIsoStateStore));
    // The screen receives the category and the item as identifiers, so the state has to turn its
    // category definition into a string.
    EXPECT_EQ(screens->last()->arguments()["category"].stringValue(), "pet");
    EXPECT_EQ(screens->last()->arguments()["item"].stringValue(), "pet_pip");

    // The add-money state is the store at the currency packs.
    town->switchToAddMoneyState();
    // The cast stands for the claim that adding money has no state class of its own here: it is
    // the store state with another category.
    auto* store = dynamic_cast<QVIsoStateStore*>(town->currentState());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(screens->last()->arguments()["category"].stringValue(), "currency_pack");
    EXPECT_EQ(store->itemIdentifier(), "");
}

TEST_F(Town_OverlayStates, ClosingTheCheckInScreenAppliesItsRewardBeforeTheTownLeavesIt)
{
    town->switchToIsoState(makeRef<QVIsoStateCheckIn>());
    // This pointer is used again after the screen has closed, so it relies on the recorder keeping
    // the screens it made.
    RecordedScreen* checkin = screens->last();
    ASSERT_EQ(checkin->screenName(), "QVCheckinViewController");
    checkin->press("closeClicked");
    // The reward first, then the screen let go of its owner as the state leaves.
    ASSERT_EQ(
        checkin->performedOperations(), (std::vector<std::string> { "applyCheckinRewardData", "detachDelegate" }));
    // Notes which state was current when the reward was applied. It has to be the check-in state
    // still, so the reward comes before the switch and not as part of arriving in the default
    // state. The assertion above makes sure that entry 0 exists.
    EXPECT_TRUE(*checkin->statesAtOperations[0] == typeid(QVIsoStateCheckIn));
    EXPECT_TRUE(current() == typeid(QVIsoStateDefault));

    // Its money buttons open the store at the currency packs.
    for (const char* call : { "addMoneyClicked", "shuntUserToCurrencyStore" }) {
        // Entered anew for each button, because the press before it has already moved the town to
        // the store.
        town->switchToIsoState(makeRef<QVIsoStateCheckIn>());
        screens->last()->press(call);
        EXPECT_TRUE(current() == typeid(QVIsoStateStore)) << call;
        EXPECT_EQ(screens->lastName(), "QVStoreViewController") << call;
        EXPECT_EQ(screens->last()->arguments()["category"].stringValue(), "currency_pack") << call;
    }
}

TEST_F(Town_OverlayStates, ATrainScreenGetsItsMissionOnceAndTearsDownWhenLeft)
{
    Ref<QVMissionConfig> mission = makeRef<QVMissionConfig>();
    Ref<QVIsoStateTravel> travel = makeRef<QVIsoStateTravel>(QVTravelCategoryDef::availableMissions().get());
    // Set before the switch, since the state hands the mission to its screen while being entered.
    travel->setMissionConfig(mission);
    town->switchToIsoState(travel);
    RecordedScreen* train = screens->last();
    // The category is reset first and the mission given second, so the reset cannot wipe out the
    // mission.
    EXPECT_EQ(train->performedOperations(), (std::vector<std::string> { "resetForCategory", "setMissionToActivate" }));
    // Arguments are stored at the same index as their operations, so 1 belongs to
    // setMissionToActivate.
    EXPECT_EQ(train->operationArguments[1].objectValue().get(), mission.get());
    EXPECT_EQ(travel->missionConfig(), nullptr) << "a mission is handed on once";

    train->press("closeClicked");
    EXPECT_EQ(train->performedOperations(),
        (std::vector<std::string> { "resetForCategory", "setMissionToActivate", "teardown" }));

    // A state without a mission must leave the second operation out altogether, not send it with
    // an empty value.
    town->switchToIsoState(makeRef<QVIsoStateTravel>(QVTravelCategoryDef::availableMissions().get()));
    EXPECT_EQ(screens->last()->performedOperations(), (std::vector<std::string> { "resetForCategory" }));
}

TEST_F(Town_OverlayStates, AtTheHighestLevelTheLevelButtonShowsAnAlertWhoseOKReturns)
{
    // Far above any level the sample should reach; the next line confirms that the model really
    // counts it as the maximum.
    QVPlayerModel::localPlayer()->setLevel(100000);
    ASSERT_TRUE(QVPlayerModel::localPlayer()->atMaxLevel());
    // The number of screens made so far. Comparing it afterwards proves that no screen was created
    // at all, which looking at the last screen could not show.
    const size_t made = screens->made.size();
    town->levelInfoClicked();
    auto* state = dynamic_cast<QVIsoStateLevelInfo*>(town->currentState());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->showsMaxLevelAlert());
    EXPECT_EQ(screens->made.size(), made) << "no level popup";
    // The alert is a platform alert and not a menu, so layer 0 stays empty and the alert is
    // fetched from the platform below.
    EXPECT_EQ(menusOnLayer0(), 0u);
    Ref<platform::AlertView> alert = platform::AlertView::frontAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->title(), "");
    // The alert has a single button, so index 0 is its OK, and pressing it is the only way back
    // that the alert offers.
    alert->pressButtonAtIndex(0);
    EXPECT_TRUE(current() == typeid(QVIsoStateDefault));
}

// Tuning that keeps the station and the check-in hole closed: a tap on either shows the
// game's styled popup with the closed texts, and its OK takes it away.
TEST_F(Town_OverlayStates, ALockedStationOrCheckInShowsTheStyledAlert)
{
    // Both expressions are false for a player below level 1000. They are loaded after SetUp has
    // already entered the default state, so that state has to look at them when the tap comes and
    // cannot rely on what held when it was entered.
    ModelWorld::loadDefinitions(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default",
        "train_enable_expression": "player.level >= 1000", "checkin_enable_expression": "player.level >= 1000"}])");
    struct Case {
        const char* prefix;
        // A pointer to the handler, so that the station and the check-in hole share the same
        // checks and differ only in the call and the text prefix.
        void (QVIsoStateDefault::*tap)();
    };
    for (Case c : { Case { "trainStationLocked", &QVIsoStateDefault::handleTapOnAirport },
             Case { "checkinPortalLocked", &QVIsoStateDefault::handleTapOnCheckinPortal } }) {
        // Fetched again in each turn, so the handler is called on whatever default state is
        // current then and not on one from the turn before.
        auto* state = dynamic_cast<QVIsoStateDefault*>(town->currentState());
        ASSERT_NE(state, nullptr) << c.prefix;
        const size_t made = screens->made.size();
        (state->*c.tap)();
        // The popup lies over the default state, so a locked tap must not change the state, and
        // the town is not left for a screen that cannot open.
        EXPECT_TRUE(current() == typeid(QVIsoStateDefault)) << c.prefix;
        EXPECT_EQ(screens->made.size(), made) << "no placeholder: " << c.prefix;
        ASSERT_EQ(menusOnLayer0(), 1u) << c.prefix;
        // This popup is a controller of the game's own and not a recorded screen, so it is taken
        // from the menu stack and its contents can be read directly.
        auto* alert = dynamic_cast<QVAlertViewVC*>(town->townMenuVCs()[0]->menuStackVcArray().back().get());
        ASSERT_NE(alert, nullptr) << c.prefix;
        const std::string prefix = c.prefix;
        Ref<LStringTable> strings = LStringTable::sharedStrings();
        // Compared with the string table and not with written-out text, so rewording leaves the
        // test valid. For the station the key is "trainStationLocked.alert.title".
        EXPECT_EQ(alert->config()->headerText, strings->stringForKey(prefix + ".alert.title"));
        EXPECT_EQ(alert->config()->bodyText, strings->stringForKey(prefix + ".alert.message"));
        EXPECT_EQ(alert->config()->okButtonText, strings->stringForKey(prefix + ".alert.button"));
        // With the close button hidden, OK is the way out that this popup shows, and the next
        // steps use it.
        EXPECT_TRUE(alert->config()->hideCloseButton);
        EXPECT_EQ(alert->config()->backgroundColor, platform::clearColor());
        alert->okClicked();
        // OK has to empty the layer, or the second turn of the loop would find two menus where it
        // expects one.
        EXPECT_EQ(menusOnLayer0(), 0u) << c.prefix;
        EXPECT_TRUE(current() == typeid(QVIsoStateDefault)) << c.prefix;
    }
}

TEST_F(Town_OverlayStates, ReceivedGiftsWithNothingToApplyReturnAtOnce)
{
    // Turned off after SetUp, so the service has to be asked when the button is clicked.
    gifts->waiting = false;
    const size_t made = screens->made.size();
    town->applyGiftsClicked();
    EXPECT_TRUE(current() == typeid(QVIsoStateDefault));
    EXPECT_EQ(screens->made.size(), made);
    // The state normally pauses the town, so leaving at once must not leave a pause behind.
    EXPECT_FALSE(paused());
}

TEST_F(Town_OverlayStates, ASimplePopupClosesEvenWhenAnotherScreenAsks)
{
    Ref<QVSimpleDisplayViewController> popup = makeRef<QVSimpleDisplayViewController>();
    town->switchToSimpleVCState(popup);
    auto* state = dynamic_cast<QVIsoStateSimpleDisplayVC*>(town->currentState());
    ASSERT_NE(state, nullptr);
    // The state makes itself the popup's delegate, which is how the popup's request to close
    // reaches it.
    EXPECT_EQ(popup->simpleDisplayVCDelegate(), state);
    EXPECT_EQ(menusOnLayer0(), 1u);

    // A request from a popup the state does not show is a mistake, logged; the town still returns.
    Ref<QVSimpleDisplayViewController> stranger = makeRef<QVSimpleDisplayViewController>();
    // The request names a popup that the state never showed, yet the state closes its own one, so
    // the player is not left with a popup that cannot be dismissed.
    state->requestCloseVC(*stranger);
    EXPECT_TRUE(current() == typeid(QVIsoStateDefault));
    // The test still holds the popup, so it can be asked after the state has gone. A delegate left
    // in place would point at a state that is no longer current.
    EXPECT_EQ(popup->simpleDisplayVCDelegate(), nullptr) << "the popup no longer reports to the state";
    EXPECT_EQ(menusOnLayer0(), 0u);
}

} // namespace
