// The states that look at one thing in a running town: each hides the HUD's tool bars
// and pet book, keeps the modal background off while current, shows its popup and
// (all but pet delight) returns to the default state on a tap nothing takes; the pet
// delight state's arrow over the nearest wanted target after its delay, and where a
// tap sends the pet; the owner picker; the expansion plot's popups; pet control's
// analytics; the train screen's request for a pet's house.

#include "../TownTestSupport.h"
#include "HostedScreensRecorder.h"

#include "base/core/LAnalyticsBatch.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LGameDefinition.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/definitions/QVTravelCategoryDef.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "platform/ui/GestureRecognizer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "view/world/nodes/LGSprite.h"

#include <gtest/gtest.h>

#include <functional>

using namespace towntest;

namespace {

// Answers the tutorial's two questions from plain flags that a test can flip while a state is
// already open. Both start false, so the tutorial stays out of the way unless a test sets one.
class TutorialTakingTaps final : public QVTownTutorialServices {
public:
    bool tutorialHandledTap(QVIsoState&) override { return takesTaps; }
    bool tutorialSetNewBusinessOwner(QVIsoState&) override { return endsAtDefault; }
    bool takesTaps = false;
    bool endsAtDefault = false;
};

// The town here writes what states ask of it into `calls`, and a test clears that log just before
// the step it checks. A request for the default state is only logged: the state that asked stays
// current until the test switches away itself, which is why tests go on to leave it by hand.
class TownFocusStates : public TownTest {
protected:
    TownFocusStates()
    {
        // Screens pushed by states land in this recorder. Tests read the newest one with last()
        // and act as its user by pressing a call by name.
        screens = HostedScreensRecorder::install();
        // The tutorial member is declared further down but already exists here, because default
        // member initializers run before the constructor's body.
        platform::Services::set<QVTownTutorialServices>(tutorial);
    }

    // A tap on open ground far from everything.
    bool tapEmptyGround(QVIsoState& state)
    {
        platform::TapGestureRecognizer tap;
        // The touch point has to be stored before tapDetected, because the recognizer made here is
        // given no position. Cell (27, 3) is clear of everything the tests place, which stays
        // between 4 and 22 on both axes.
        state.updateLastWorldTouchPoint(world().worldPointFromGridPoint(CGPointMake(27, 3)));
        // The result tells whether the state took the tap. The focus states answer true even for
        // open ground, while the delight state answers false.
        return state.tapDetected(tap);
    }
    // The stable's first pet (index 0) or a new pet of the sample's, in the town.
    Ref<QVPetIsoObject> petAt(size_t index, float x, float y)
    {
        // The index selects between two sources and is not a position in the stable: 0 gives the
        // stable's own first pet, while 1 gives a new pet with id 9001, not the stable's second
        // one.
        Ref<QVPetModel> pet = index == 0
            ? QVPetStableModel::localPetStable()->pets().at(0)
            : QVPetModel::initWithPetDef_petId(def("PetDef", "pet_pip"), int64_t(9000 + index));
        Ref<QVPetIsoObject> body = QVPetIsoObject::gameObjectWithPet_justArrived(pet, false);
        world().addObject_atGridPoint(body, CGPointMake(x, y));
        body->setCollisionEnabled(true);
        return body;
    }
    // An arrow counts only while it hangs in the node tree, so an arrow object that is kept but
    // detached reads as no arrow.
    static bool hasArrow(QVIsoObject& object) { return object.arrow() && object.arrow()->parent(); }

    Ref<HostedScreensRecorder> screens;
    Ref<TutorialTakingTaps> tutorial = makeRef<TutorialTakingTaps>();
};

// Takes four states through the same round of entering, tapping and leaving, and compares the
// whole call log at each step, so an extra push or pop fails as surely as a missing one.
TEST_F(TownFocusStates, FocusesHideTheHUDKeepModalMenusOffAndReturnOnATapNothingTakes)
{
    worldView();
    Ref<QVBuildingModel> house = place("HousingDef", "house_cottage", 10, 10);
    Ref<QVBuildingModel> bakery = place("BusinessDef", "biz_bakery", 14, 10);
    town->controller->addBuildingToGrid(*house);
    town->controller->addBuildingToGrid(*bakery);
    Ref<QVPetIsoObject> pet = petAt(0, 5, 5);
    // The states below take the business by reference, so the cast is checked before anything
    // dereferences it.
    auto* business = dynamic_cast<QVBusinessModel*>(bakery.get());
    ASSERT_NE(business, nullptr);
    struct Case {
        const char* screen;
        // A factory rather than a finished state, so that each state is built in its own turn of
        // the loop, after the modal flag and the log have been reset.
        std::function<Ref<QVIsoState>()> make;
    };
    const Case cases[] = {
        { "QVHousingDetailViewController", [&] { return makeRef<QVIsoStateHousingFocus>(*house); } },
        { "QVBusinessDetailViewController", [&] { return makeRef<QVIsoStateBusinessFocus>(*business); } },
        { "QVAssignBusinessOwnerViewController", [&] { return makeRef<QVIsoStateAssignBusinessOwner>(*business); } },
        { "QVPetDetailViewController", [&] { return makeRef<QVIsoStatePetControl>(*pet); } },
    };
    for (const Case& c : cases) {
        // Starting from true makes both halves visible: the flag has to drop to false on entering
        // and come back to true on leaving.
        town->modal = true;
        town->calls.clear();
        Ref<QVIsoState> state = c.make();
        // The mask and the pause answer are read before the switch, so they have to hold for a
        // state that has not been entered yet.
        EXPECT_EQ(state->townHUDViewMaskToHideForState(), kQVHUDMaskFocus) << c.screen;
        EXPECT_FALSE(state->shouldPauseTownSimulation()) << c.screen;
        town->switchToIsoState(state);
        EXPECT_EQ(screens->lastName(), c.screen);
        EXPECT_FALSE(town->modal) << c.screen;
        // The switch is logged before the popup goes up on layer 0, and nothing else may happen on
        // entering.
        EXPECT_EQ(town->calls, (std::vector<std::string> { "switch", "push menu 0" })) << c.screen;

        // The controlled pet's own tap is taken and changes nothing.
        if (c.screen == std::string("QVPetDetailViewController")) {
            // The tap is reported as taken, yet the last log entry is still the push from
            // entering, so the state did not ask for the default state as it does for open ground.
            EXPECT_TRUE(state->handleTapOnIsoObject(pet.get()));
            EXPECT_EQ(town->calls.back(), "push menu 0");
        }
        EXPECT_TRUE(tapEmptyGround(*state)) << c.screen;
        EXPECT_EQ(town->calls.back(), "default") << c.screen;

        town->calls.clear();
        // A bare QVIsoState serves as neutral ground. It pushes nothing, so the log shows only the
        // switch and the old state taking its own menu down.
        town->switchToIsoState(makeRef<QVIsoState>());
        EXPECT_TRUE(town->modal) << c.screen << ": restored on leaving";
        EXPECT_EQ(town->calls, (std::vector<std::string> { "switch", "pop menus 0" })) << c.screen;
    }
}

// Covers the three states that offer a tap to the tutorial first; pet control is not among them.
TEST_F(TownFocusStates, TheTutorialCanTakeTapsInHouseBusinessAndOwnerFocus)
{
    worldView();
    Ref<QVBuildingModel> house = place("HousingDef", "house_cottage", 10, 10);
    Ref<QVBuildingModel> bakery = place("BusinessDef", "biz_bakery", 14, 10);
    // A cast to a reference throws when the kind is wrong, so no separate check is needed here.
    auto& business = dynamic_cast<QVBusinessModel&>(*bakery);
    tutorial->takesTaps = true;
    // All three states are built before the first switch, unlike the factories in the test above,
    // so building one must not depend on being entered next.
    for (Ref<QVIsoState> state : std::vector<Ref<QVIsoState>> { makeRef<QVIsoStateHousingFocus>(*house),
             makeRef<QVIsoStateBusinessFocus>(business), makeRef<QVIsoStateAssignBusinessOwner>(business) }) {
        town->switchToIsoState(state);
        // Cleared after the switch, which drops the entries made by entering and leaves only what
        // the tap causes.
        town->calls.clear();
        // The tap counts as taken whether the tutorial or the state handles it, so only the empty
        // log distinguishes this from the usual return to the default state.
        EXPECT_TRUE(tapEmptyGround(*state));
        EXPECT_TRUE(town->calls.empty()) << "the tutorial's tap goes nowhere";
    }
}

TEST_F(TownFocusStates, ABusinessFocusOnAnotherKindOfBuildingIsAProgrammingError)
{
    worldView();
    Ref<QVBuildingModel> house = place("HousingDef", "house_cottage", 10, 10);
    // The state is constructed from a plain QVBuildingModel, so the compiler cannot refuse a
    // house; the mismatch has to show at run time as a throw.
    EXPECT_ANY_THROW(makeRef<QVIsoStateBusinessFocus>(*house)->business());
}

TEST_F(TownFocusStates, ChoosingAnOwnerOpensTheBusinessFocusOrTheDefaultStateInTheTutorial)
{
    worldView();
    Ref<QVBuildingModel> bakery = place("BusinessDef", "biz_bakery", 14, 10);
    auto& business = dynamic_cast<QVBusinessModel&>(*bakery);
    Ref<QVPetModel> pet = QVPetStableModel::localPetStable()->pets().at(0);

    town->switchToIsoState(makeRef<QVIsoStateAssignBusinessOwner>(business));
    // The picker's screen passes the chosen pet as an object wrapped in a Value, and the state has
    // to unwrap it before storing the owner.
    screens->last()->press("setNewBusinessOwner", platform::Value(Ref<platform::Object>(pet)));
    EXPECT_EQ(business.owner(), pet);
    auto* focus = dynamic_cast<QVIsoStateBusinessFocus*>(town->currentState());
    ASSERT_NE(focus, nullptr);
    // Addresses are compared, so the focus must refer to the very business the picker was opened
    // for and not to an equal copy.
    EXPECT_EQ(&focus->business(), &business);

    // The business focus's change-owner button goes back to the picker.
    screens->last()->press("changeOwnerClicked");
    ASSERT_NE(dynamic_cast<QVIsoStateAssignBusinessOwner*>(town->currentState()), nullptr);

    // The picker is already open when the flag flips, so the tutorial has to be asked at the
    // moment of choosing and not when the state is entered.
    tutorial->endsAtDefault = true;
    town->calls.clear();
    screens->last()->press("setNewBusinessOwner", platform::Value(Ref<platform::Object>(pet)));
    // A lone "default" with no "switch" shows that the business focus was not opened on the way.
    EXPECT_EQ(town->calls, (std::vector<std::string> { "default" }));
}

TEST_F(TownFocusStates, AnExpansionPlotShowsThePopupOfWhatCanBeDoneWithIt)
{
    worldView(true);
    std::vector<Ref<QVTownExpansion>> plots = QVTownModel::localTown()->getAllBuildingsOfClass<QVTownExpansion>();
    // Guards front() below, which must not be called on an empty vector.
    ASSERT_FALSE(plots.empty());
    Ref<QVTownExpansion> plot = plots.front();

    plot->setVisibleExpansion(false);
    town->calls.clear();
    town->switchToIsoState(makeRef<QVIsoStateTownExpansion>(*plot));
    // The state is entered first and only then asks to leave, with no popup pushed in between.
    EXPECT_EQ(town->calls, (std::vector<std::string> { "switch", "default" })) << "a hidden plot has nothing to show";

    plot->setVisibleExpansion(true);
    auto state = makeRef<QVIsoStateTownExpansion>(*plot);
    // This one value is followed to the end of the test: true under the confirm or locked popup,
    // false while a clearing shows, and true again once the clearing is left.
    town->modal = true;
    town->switchToIsoState(state);
    // The expected popup follows what the plot itself answers, so the test holds whether or not
    // the sample player can afford or reach this plot.
    EXPECT_EQ(screens->lastName(), plot->canUpgrade() ? "QVExpansionConfirmVC" : "QVExpansionLockedVC");
    EXPECT_FALSE(state->didPushModalMenuState());
    EXPECT_TRUE(town->modal) << "modal menus stay while no clearing shows";
    town->calls.clear();
    screens->last()->press("popAllMenusAndSetDefaultState");
    // A single log entry, different from the plain "default" above: this popup's call clears the
    // menus and sets the default state in one request.
    EXPECT_EQ(town->calls, (std::vector<std::string> { "clear menus, default" }));

    // A plot being cleared shows its clearing, with modal menus off until it is left.
    plot->beginUpgrade();
    // The active task is what marks a plot as being cleared. Without it the state below would show
    // one of the other popups and the checks after it would say nothing about clearing.
    ASSERT_TRUE(plot->activeTask());
    // A second state on the same plot, because the popup is chosen when a state is entered and the
    // first state had already made its choice.
    auto clearing = makeRef<QVIsoStateTownExpansion>(*plot);
    town->switchToIsoState(clearing);
    EXPECT_EQ(screens->lastName(), "QVExpansionDetailViewController");
    EXPECT_TRUE(clearing->didPushModalMenuState());
    EXPECT_FALSE(town->modal);
    town->switchToIsoState(makeRef<QVIsoState>());
    EXPECT_TRUE(town->modal);
}

TEST_F(TownFocusStates, TheDelightArrowShowsAfterItsDelayOverTheNearestWantedTarget)
{
    worldView();
    // Game settings that name no delay.
    loadDefinitions(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default",
        "delight_touch_radius_pixels": 40}])");
    // The pet stands at (22, 22). This house is 18 cells away on each axis, the next one 6 and the
    // bakery only 1. The bakery is nearest but not wanted, and both houses are wanted, so the
    // search has to filter by the wish first and compare distances after that.
    Ref<QVBuildingIsoObject> far = build("HousingDef", "house_cottage", 4, 4);
    Ref<QVBuildingIsoObject> near = build("HousingDef", "house_cottage", 16, 16);
    Ref<QVBuildingIsoObject> otherKind = build("BusinessDef", "biz_bakery", 21, 21);
    Ref<QVPetIsoObject> pet = petAt(0, 22, 22);
    pet->pet()->setCurrentDelightTarget(dynamicRefCast<LGameDefinition>(near->getDelightTargetDef()));
    // A failed cast above would leave the pet with no wish, and the arrow checks would then fail
    // for the wrong reason.
    ASSERT_TRUE(pet->pet()->currentDelightTarget());

    auto state = makeRef<QVIsoStatePetDelight>(*pet);
    // The delay stays at -1 until the state is entered, while the observing of the pet has already
    // begun at construction.
    EXPECT_EQ(state->delightArrowDelayTime(), -1);
    EXPECT_TRUE(state->isObservingPet());
    town->switchToIsoState(state);
    EXPECT_EQ(screens->lastName(), "QVPetDelightViewController");
    EXPECT_FLOAT_EQ(state->delightArrowDelayTime(), 1.0f) << "no expression: one second";
    // Nine ticks of 0.1 add up to 0.9 seconds, just short of the one-second delay. The tenth,
    // further down, reaches it, so the arrow is checked on both sides of the limit.
    for (int tick = 0; tick < 9; ++tick)
        state->update(0.1f);
    // No target is chosen ahead of time: the search and the arrow both wait for the delay to run
    // out.
    EXPECT_EQ(state->delightTarget(), nullptr);
    EXPECT_FALSE(hasArrow(*near));
    state->update(0.1f);
    EXPECT_EQ(state->delightTarget(), near.get());
    EXPECT_TRUE(hasArrow(*near));
    EXPECT_FALSE(hasArrow(*far));
    EXPECT_FALSE(hasArrow(*otherKind));

    // Leaving takes the arrow away and stops observing the pet.
    town->switchToIsoState(makeRef<QVIsoState>());
    // The arrow belongs to the building's object, which outlives the state, so the state has to
    // remove it on leaving or it would go on hanging over the house.
    EXPECT_FALSE(hasArrow(*near));
    EXPECT_FALSE(state->isObservingPet());
}

TEST_F(TownFocusStates, TheDelightArrowDelayComesFromTheGameplayExpression)
{
    worldView();
    loadDefinitions(R"([{"def_type": "GameplayDefaultDef", "def_identifier": "default",
        "pet_delight_arrow_delay_expression": "player.level * 0 + 2.5"}])");
    Ref<QVPetIsoObject> pet = petAt(0, 22, 22);
    auto state = makeRef<QVIsoStatePetDelight>(*pet);
    // The expression is worked out on entering, so the delay may be read only after this switch.
    town->switchToIsoState(state);
    EXPECT_FLOAT_EQ(state->delightArrowDelayTime(), 2.5f);
}

TEST_F(TownFocusStates, ATapOnABuildingSendsTheDelightedPetThereAndATapOnItselfDoesNothing)
{
    worldView();
    Ref<QVBuildingIsoObject> house = build("HousingDef", "house_cottage", 16, 16);
    Ref<QVPetIsoObject> pet = petAt(0, 22, 22);
    Ref<QVPetIsoObject> other = petAt(1, 8, 8);
    pet->pet()->setCurrentDelightTarget(dynamicRefCast<LGameDefinition>(house->getDelightTargetDef()));

    auto state = makeRef<QVIsoStatePetDelight>(*pet);
    town->switchToIsoState(state);
    town->calls.clear();
    // Its own tap and a tap on empty ground keep the state.
    EXPECT_TRUE(state->handleTapOnIsoObject(pet.get()));
    // Unlike the other focus states, this one leaves open ground untaken and stays, so a missed
    // tap does not lose the player's choice of pet.
    EXPECT_FALSE(tapEmptyGround(*state));
    EXPECT_TRUE(town->calls.empty());

    EXPECT_TRUE(state->handleTapOnIsoObject(house.get()));
    EXPECT_EQ(town->calls, (std::vector<std::string> { "default" }));
    const platform::Color3B tint = QVColorDefaultDef::cc3Color("isoGoodHighlightColor");
    // The colour checks below go through this pointer, so the test stops here if the house has no
    // node.
    ASSERT_NE(house->node(), nullptr);
    EXPECT_EQ(house->node()->color().r, tint.r);
    EXPECT_EQ(house->node()->color().g, tint.g);
    EXPECT_EQ(house->node()->color().b, tint.b);

    // Another pet is taken too.
    auto again = makeRef<QVIsoStatePetDelight>(*pet);
    town->switchToIsoState(again);
    town->calls.clear();
    // The wish names the house, yet a tap on another pet is accepted as a destination as well.
    EXPECT_TRUE(again->handleTapOnIsoObject(other.get()));
    EXPECT_EQ(town->calls, (std::vector<std::string> { "default" }));
}

TEST_F(TownFocusStates, ATouchNearAWantedTargetPicksItWithinTheTouchRadius)
{
    worldView();
    Ref<QVBuildingIsoObject> house = build("HousingDef", "house_cottage", 16, 16);
    Ref<QVPetIsoObject> pet = petAt(0, 22, 22);
    pet->pet()->setCurrentDelightTarget(dynamicRefCast<LGameDefinition>(house->getDelightTargetDef()));
    auto state = makeRef<QVIsoStatePetDelight>(*pet);
    town->switchToIsoState(state);
    const CGPoint at = house->worldPosition();
    // One point off on each axis is about 1.4 points from the house's position, so the pick has to
    // work by distance and not by an exact match.
    state->updateLastWorldTouchPoint(CGPointMake(at.x + 1, at.y + 1));
    EXPECT_EQ(state->isoObjectForLastTouchPt(), house.get());
    // Without a wish, the ordinary pick.
    pet->pet()->setCurrentDelightTarget(nullptr);
    // The wish is gone and the point has moved to open ground, so neither the wanted-target pick
    // nor the ordinary one has anything to return.
    state->updateLastWorldTouchPoint(world().worldPointFromGridPoint(CGPointMake(27, 3)));
    EXPECT_EQ(state->isoObjectForLastTouchPt(), nullptr);
}

TEST_F(TownFocusStates, ThePetWantingNothingAnyMoreEndsTheDelightState)
{
    worldView();
    Ref<QVBuildingIsoObject> house = build("HousingDef", "house_cottage", 16, 16);
    Ref<QVPetIsoObject> pet = petAt(0, 22, 22);
    pet->pet()->setCurrentDelightTarget(dynamicRefCast<LGameDefinition>(house->getDelightTargetDef()));
    auto state = makeRef<QVIsoStatePetDelight>(*pet);
    town->switchToIsoState(state);
    town->calls.clear();
    // Setting the wish is enough by itself. No update or tap follows, so the state must hear of
    // the change from the pet.
    pet->pet()->setCurrentDelightTarget(nullptr);
    EXPECT_EQ(town->calls, (std::vector<std::string> { "default" }));
    EXPECT_FALSE(state->isObservingPet());
    // Observing stops once: the next change is not heard.
    pet->pet()->setCurrentDelightTarget(dynamicRefCast<LGameDefinition>(house->getDelightTargetDef()));
    // The wish is set and cleared again while the state is still the town's current one. If it
    // were still observing, this would log a second "default" and the count below would be 2.
    pet->pet()->setCurrentDelightTarget(nullptr);
    EXPECT_EQ(town->calls.size(), 1u);
}

// Adds recorded analytics to the same town. The analytics object is shared by the whole process,
// so it is reset on both sides of each test to keep the events of one out of the next.
class TownPetControlAnalytics : public TownFocusStates {
protected:
    TownPetControlAnalytics()
    {
        LAnalytics::resetSharedAnalytics();
        // Enabled after the reset, so that recording is switched on for what this test uses.
        QVAnalyticsManager::getInstance()->setEnabled(true);
    }
    ~TownPetControlAnalytics() override { LAnalytics::resetSharedAnalytics(); }

    // The values of the "Pet" events of that action, in order.
    std::vector<std::string> petEvents(const char* action)
    {
        std::vector<std::string> values;
        // The batch is read from its beginning on each call, so the expected lists grow through a
        // test instead of starting over. An event without a value is given as "none", which keeps
        // its place in the order.
        for (const platform::Value& event : QVAnalyticsManager::getInstance()->defaultBatch().events().arrayItems())
            if (event["cat"].stringValue() == "Pet" && event["act"].stringValue() == action)
                values.push_back(event["val"].isNull() ? "none" : event["val"].stringValue());
        return values;
    }
};

TEST_F(TownPetControlAnalytics, LeavingPetControlRecordsCloseOnceAndChoosingThePetBookRecordsOnlyThat)
{
    worldView();
    Ref<QVPetIsoObject> pet = petAt(0, 22, 22);
    town->switchToIsoState(makeRef<QVIsoStatePetControl>(*pet));
    EXPECT_TRUE(tapEmptyGround(*town->currentState()));
    town->switchToIsoState(makeRef<QVIsoState>());
    // The tap asks to leave and the switch then really leaves, yet only one "close" may be
    // recorded for the two.
    EXPECT_EQ(petEvents("Tap"), (std::vector<std::string> { "close" }));

    auto control = makeRef<QVIsoStatePetControl>(*pet);
    town->switchToIsoState(control);
    screens->last()->press("switchToPetBioState");
    // The flag marks that an option ended the visit, and the list below shows the effect:
    // "petbook" is added with no second "close" from leaving.
    EXPECT_TRUE(control->interactionOptionSelected());
    auto* book = dynamic_cast<QVIsoStatePetBook*>(town->currentState());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->pet(), pet->pet());
    EXPECT_EQ(petEvents("Tap"), (std::vector<std::string> { "close", "petbook" }));

    // The delight popup's own events: opened, then closed.
    auto delight = makeRef<QVIsoStatePetDelight>(*pet);
    town->switchToIsoState(delight);
    screens->last()->press("closeClicked");
    // Opening sends an event without a value, hence "none", and closing adds "close". They stand
    // under another action than the pet control events, so the lists do not mix.
    EXPECT_EQ(petEvents("Emote"), (std::vector<std::string> { "none", "close" }));
}

TEST_F(TownFocusStates, TheTrainScreenOpensAPetsHouseAndNothingForAPetWithoutOne)
{
    worldView();
    Ref<QVBuildingModel> building = place("HousingDef", "house_cottage", 10, 10);
    auto& house = dynamic_cast<QVHousingModel&>(*building);
    Ref<QVPetModel> pet = QVPetModel::initWithPetDef_petId(def("PetDef", "pet_pip"), 4242);
    // This id is given to no house in the test, so looking for its house must come back empty.
    Ref<QVPetModel> homeless = QVPetModel::initWithPetDef_petId(def("PetDef", "pet_pip"), 987654);
    // The house stores the owner's id, not the pet, so the train screen's request has to find the
    // house by searching for the id 4242.
    house.setOwner(pet->petId());

    // The state accepts a null category, which is enough here because only the screen's request
    // for a house is of interest.
    auto travel = makeRef<QVIsoStateTravel>(nullptr);
    town->switchToIsoState(travel);
    screens->last()->press("switchToPetHousingFocusState", platform::Value(Ref<platform::Object>(homeless)));
    // A pet without a house leaves the train state in place: the very same object is still
    // current, not a new one of the same kind.
    EXPECT_EQ(town->currentState(), travel.get());

    screens->last()->press("switchToPetHousingFocusState", platform::Value(Ref<platform::Object>(pet)));
    auto* focus = dynamic_cast<QVIsoStateHousingFocus*>(town->currentState());
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(&focus->building(), &house);
}

} // namespace
