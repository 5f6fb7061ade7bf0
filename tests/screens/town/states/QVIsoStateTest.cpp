// The state base: picking the object under the last touch (pets first, roads never),
// dispatch by kind, loot taking the tap, forwarding an unhandled tap, the base building
// tap completing a ready task, and the modal-menu flag kept while a state shows a screen.

#include "../TownTestSupport.h"

#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "platform/ui/GestureRecognizer.h"
#include "screens/town/loot/LLootLayer.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"

#include <gtest/gtest.h>

using namespace towntest;

namespace {

// Stands in for a real town state: the handlers it overrides note which one ran and claim the tap,
// so a test can read the dispatch from taps with no effect on the town.
class TapRecordingState final : public QVIsoState {
public:
    bool handleTapOnPet(QVPetIsoObject&) override { return record("pet"); }
    bool handleTapOnLandmark(QVBuildingIsoObject&) override { return record("landmark"); }
    bool handleCityExpansionClicked(QVBuildingIsoObject&) override { return record("expansion"); }
    bool handleTapOnStandardBuilding(QVBuildingIsoObject&) override { return record("building"); }
    bool handleTapOnHoplin(QVHoplinIsoObject&) override { return record("hoplin"); }
    // Returns true so that the calling handler reports the tap as handled; tapAt() tells that
    // apart from a tap nobody claimed.
    bool record(const char* kind)
    {
        taps.emplace_back(kind);
        return true;
    }
    std::vector<std::string> taps;
};

class TownStates : public TownTest {
protected:
    // Taps the world point through the state as a forwarded touch.
    static std::string tapAt(TapRecordingState& state, CGPoint point)
    {
        // Cleared first, so that front() below names this tap's handler and not one left from an
        // earlier call.
        state.taps.clear();
        const bool handled = state.handleManualForwardedTouch(point);
        // There are three outcomes: a handler's name when one ran, "taken" when the tap was
        // claimed without a handler running, and "none" when it was not claimed.
        return handled ? (state.taps.empty() ? std::string("taken") : state.taps.front()) : std::string("none");
    }
    static CGPoint pointOf(LGObject& object) { return object.worldPosition(); }
};

TEST_F(TownStates, PickingPrefersPetsAndNeverRoads)
{
    worldView();
    Ref<QVBuildingIsoObject> house = build("HousingDef", "house_cottage", 10, 10);
    Ref<QVBuildingIsoObject> road = build("RoadDef", "road_dirt", 5, 20);
    auto state = makeRef<TapRecordingState>();
    town->switchToIsoState(state);

    EXPECT_EQ(tapAt(*state, pointOf(*house)), "building");
    EXPECT_EQ(tapAt(*state, pointOf(*road)), "none");

    Ref<QVPetModel> pet = QVPetStableModel::localPetStable()->pets().front();
    Ref<QVPetIsoObject> body = QVPetIsoObject::gameObjectWithPet_justArrived(pet, false);
    // The pet stands on the house's own grid cell, so both lie under the finger and "pet" shows a
    // preference, not just the nearer object.
    world().addObject_atGridPoint(body, house->gridLocation());
    body->setCollisionEnabled(true);
    EXPECT_EQ(tapAt(*state, pointOf(*body)), "pet");

    // Loot lying where the finger lands takes the tap.
    town->controller->lootLayer()->setEatingTouches(true);
    // The pet is still under the finger, yet no handler is noted: the state claims the tap without
    // dispatching it.
    EXPECT_EQ(tapAt(*state, pointOf(*body)), "taken");
}

TEST_F(TownStates, TapsGoToTheHandlerOfTheObjectsKind)
{
    worldView(true);
    auto state = makeRef<TapRecordingState>();
    town->switchToIsoState(state);
    Ref<QVTownModel> townModel = QVTownModel::localTown();
    struct Case {
        Ref<QVBuildingModel> model;
        const char* handler;
    };
    // A decoration has no handler of its own and belongs with the standard buildings.
    std::vector<Case> cases {
        { townModel->buildingForDef(*def("LandmarkDef", "landmark_post_office")), "landmark" },
        { townModel->buildingForDef(*def("LandmarkDef", "landmark_airport")), "landmark" },
        { townModel->buildingForDef(*def("TownDecorationDef", "deco_tree")), "building" },
    };
    for (const Ref<QVTownExpansion>& plot : townModel->getAllBuildingsOfClass<QVTownExpansion>()) {
        // A plot without an object on the grid cannot be tapped, so it makes no case.
        if (town->controller->isoObjectForBuilding(*plot))
            cases.push_back({ plot, "expansion" });
    }
    // Three cases are fixed, so a fourth proves that at least one expansion plot was found;
    // otherwise its handler would go untested unnoticed.
    ASSERT_GT(cases.size(), 3u);
    for (const Case& c : cases) {
        ASSERT_TRUE(c.model);
        QVBuildingIsoObject* object = town->controller->isoObjectForBuilding(*c.model);
        ASSERT_TRUE(object);
        state->taps.clear();
        EXPECT_TRUE(state->handleTapOnIsoObject(object));
        // Comparing the whole list also proves that exactly one handler ran.
        EXPECT_EQ(state->taps, std::vector<std::string> { c.handler }) << c.model->buildingId();
    }
    EXPECT_FALSE(state->handleTapOnIsoObject(nullptr));
}

TEST_F(TownStates, AnUnhandledTapReturnsAForwardingStateToTheDefault)
{
    worldView();
    auto state = makeRef<TapRecordingState>();
    town->switchToIsoState(state);
    platform::TapGestureRecognizer tap;
    state->updateLastWorldTouchPoint(world().worldPointFromGridPoint(CGPointMake(20, 20)));
    EXPECT_FALSE(state->tapDetected(tap));
    // The one call so far is the test's own switch: without the flag an unhandled tap leaves the
    // town's state alone.
    EXPECT_EQ(town->calls, std::vector<std::string> { "switch" });
    state->setForwardUnhandledTouchToDefaultIsoState(true);
    // With the flag set the same tap counts as handled, although no kind handler ran; the town's
    // return to its default state is the effect.
    EXPECT_TRUE(state->tapDetected(tap));
    EXPECT_EQ(town->calls.back(), "default");
    EXPECT_TRUE(state->taps.empty());
}

TEST_F(TownStates, TheBaseBuildingTapCompletesOnlyAReadyTask)
{
    worldView();
    startTimer();
    Ref<QVBuildingModel> model = place("HousingDef", "house_slow", 10, 10);
    model->startConstructionTask();
    Ref<QVBuildingIsoObject> house = town->controller->addBuildingToGrid(*model);
    // A plain QVIsoState is needed here, because the recording state's overrides would claim the
    // tap before the base behaviour is reached.
    auto state = makeRef<QVIsoState>();
    town->switchToIsoState(state);
    EXPECT_FALSE(state->handleTapOnIsoObject(house.get()));
    EXPECT_TRUE(model->isUnderConstruction());
    const double remaining = model->activeTask()->remainingTime();
    // Runs one second past the end so that the result does not hang on the exact boundary: with 30
    // seconds left it runs for 31.
    platform::RunLoop::main().runFor(remaining + 1);
    // Running out of time makes the task ready but does not finish it; it has to be there still
    // for the tap to complete.
    ASSERT_TRUE(model->activeTask()) << remaining;
    ASSERT_TRUE(model->isTaskReadyToComplete()) << model->activeTask()->remainingTime();
    EXPECT_TRUE(state->handleTapOnIsoObject(house.get()));
    EXPECT_FALSE(model->isUnderConstruction());
}

TEST_F(TownStates, TheModalMenuFlagIsKeptWhileAScreenShows)
{
    worldView();
    auto state = makeRef<QVIsoState>();
    // Starts from true, the opposite of the value pushed, so that the pop must bring back the
    // saved value to pass.
    town->modal = true;
    state->pushTownModalMenuState(false);
    EXPECT_FALSE(town->modal);
    state->popTownModalMenuState();
    EXPECT_TRUE(town->modal);
}

TEST_F(TownStates, TouchesAreRecordedOncePerGestureAndNotAsAPanBegins)
{
    worldView();
    auto state = makeRef<QVIsoState>();
    town->switchToIsoState(state);
    const CGPoint first = world().worldPointFromGridPoint(CGPointMake(3, 3));
    state->updateLastWorldTouchPoint(first);
    EXPECT_EQ(state->lastTouchWorldPoint(), first);
    // The grid point has to agree with the world's own conversion of the same touch.
    EXPECT_EQ(state->lastTouchGridPoint(), world().gridPointFromWorldPoint(first));
    state->setDisableGestures(true);
    platform::PanGestureRecognizer pan;
    EXPECT_FALSE(state->gestureRecognizerShouldBegin(pan));
    state->setDisableGestures(false);
    EXPECT_TRUE(state->gestureRecognizerShouldBegin(pan));
}

} // namespace
