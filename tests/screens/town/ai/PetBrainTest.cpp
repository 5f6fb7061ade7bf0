// Pets' brains and bodies in the town: the weighted decision, the first arrival, going
// away and coming back, refused interruptions, player control, the selected look, the
// rig animation by behaviour and facing, and the Hoplins' endless loop.

#include "../TownTestSupport.h"

#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetControlDef.h"
#include "game/model/definitions/QVPetDefaultDef.h"
#include "game/model/definitions/QVQuillvaleActivityCenter.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "platform/foundation/Random.h"
#include "screens/town/ai/QVPetControlGoal.h"
#include "screens/town/ai/QVPetDoBehaviorGoal.h"
#include "screens/town/ai/QVPetGoHomeGoal.h"
#include "screens/town/ai/QVPetOffGridGoal.h"
#include "screens/town/ai/QVPetRootGoal.h"
#include "screens/town/ai/QVPetWanderGoal.h"
#include "screens/town/objects/QVBuildingIsoObject.h"
#include "screens/town/objects/QVPetIsoObject.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCSequence.h"
#include "view/world/rig/LGRigModel.h"

#include <gtest/gtest.h>

#include <set>

using namespace towntest;

namespace {

// Sets up a town with one cottage and makes pets from generated personalities, so that a test
// decides which needs a brain can choose. A test makes a model with petWithWeights, puts it on the
// grid with body and then drives it with tick.
class PetBrain : public TownTest {
protected:
    PetBrain()
    {
        // A failed platform assertion is thrown as an exception from here on, so it fails the
        // running test.
        platform::throwOnAssertion();
        worldView(true);
        // petWithWeights reads this building to give each pet its home, so the cottage has to
        // stand before the first pet is made.
        m_house = build("HousingDef", "house_cottage", 10, 10);
    }

    // A pet of a personality with these weights (need name -> weight), living in the house.
    Ref<QVPetModel> petWithWeights(const std::vector<std::pair<std::string, int>>& weights, bool arriving = false)
    {
        // The two arrays are parallel: entry i of one belongs to entry i of the other. Weights {
        // wander 0, home 7 } become need_names [wander, home] and need_weights [0, 7].
        platform::Value names = platform::Value::array(), values = platform::Value::array();
        for (const auto& [name, weight] : weights) {
            names.append(platform::Value(name));
            values.append(platform::Value(int64_t(weight)));
        }
        // The counter goes up once per call and the next line reuses it, so the second pet of a
        // test gets personality_test_2 and pet_test_2. Fresh names keep a later pet from replacing
        // the definitions of an earlier one.
        const std::string personality = "personality_test_" + std::to_string(++m_made);
        const std::string kind = "pet_test_" + std::to_string(m_made);
        platform::Value defs = platform::Value::array(
            { platform::Value::dictionary({ { "def_type", platform::Value("PetPersonalityDef") },
                  { "def_identifier", platform::Value(personality) }, { "need_names", names },
                  { "need_weights", values }, { "interact_weight", int64_t(100) },
                  { "interact_cooldown_time", int64_t(0) } }),
                platform::Value::dictionary({ { "def_type", platform::Value("PetDef") },
                    { "def_identifier", platform::Value(kind) }, { "species", platform::Value("bunny") },
                    { "rig_type", platform::Value("quad") }, { "personality_def", platform::Value(personality) } }) });
        loadDefinitions(platform::toJSON(defs));
        // The kind is looked up by name, so this has to come after loadDefinitions. The pet then
        // joins the local stable like a pet of the game.
        Ref<QVPetModel> pet = QVPetStableModel::localPetStable()->addNewPet(def("PetDef", kind.c_str()));
        if (arriving)
            pet->assignToHouse(m_house->building()->buildingId());
        else
            pet->setupInitialGamePet(*m_house->building());
        return pet;
    }

    // Picks the controller call from the model's move-in state, so a pet made with arriving = true
    // starts on the first-arrival path and any other starts as a resident.
    Ref<QVPetIsoObject> body(QVPetModel& pet)
    {
        return pet.moveInState() == QVPetModel::kMovingIn ? town->controller->addArrivingPetToGrid(pet)
                                                          : town->controller->addPetToGrid(pet);
    }

    // Dereferences without a check, so it is meant for pets whose brain is a pet root goal, as
    // those placed by body are.
    static QVPetRootGoal& root(QVPetIsoObject& pet) { return *pet.rootGoal(); }
    // One tick is a tenth of a second of the whole pet, so tick(pet, 52) plays 5.2 seconds.
    static void tick(QVPetIsoObject& pet, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
            pet.update(0.1f);
    }

    Ref<QVBuildingIsoObject> m_house;
    // Number of pets made so far in this test, used to keep their definition names apart.
    int m_made = 0;
};

TEST_F(PetBrain, DecisionFollowsThePersonalityWeights)
{
    // The set is compared as a whole, so a case fails both when a need outside it is chosen and
    // when one inside it does not turn up.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> weights;
        std::set<std::string> allowed;
    };
    for (const Case& c : {
             // With no weight to draw on, the brain falls back to wandering, whether the needs are
             // listed at 0 or not listed.
             Case { "all zero", { { "wander", 0 }, { "social", 0 }, { "idle", 0 }, { "home", 0 } }, { "wander" } },
             Case { "none listed", {}, { "wander" } },
             Case { "only home", { { "wander", 0 }, { "home", 7 } }, { "home" } },
             Case { "idle never at 0", { { "idle", 0 }, { "social", 3 }, { "emote", 1 } }, { "social", "emote" } },
         }) {
        SCOPED_TRACE(c.name);
        Ref<QVPetIsoObject> pet = body(*petWithWeights(c.weights));
        std::set<std::string> chosen;
        // Forty draws are plenty for the rarest need: emote has weight 1 of 4, and if it is drawn
        // in that proportion the chance of missing it forty times is 0.75 to the 40th, about 1 in
        // 100,000. Fixed seeds give the same draws on every run.
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            // Seeded before both the reset and the tick, so the decision depends on this seed
            // wherever in the two the draw is made.
            platform::Random::seed(seed);
            root(*pet).reset();
            tick(*pet);
            auto* decision = root(*pet).subGoalOfClass<QVPetDoBehaviorGoal>();
            // The lines below dereference the decision, so the test has to stop here if there is
            // none.
            ASSERT_TRUE(decision);
            chosen.insert(decision->lastNeed());
            if (decision->lastNeed() == "wander")
                EXPECT_TRUE(decision->subGoalOfClass<QVPetWanderGoal>());
        }
        EXPECT_EQ(chosen, c.allowed);
        world().removeObject(*pet);
    }
}

TEST_F(PetBrain, DecisionsRepeatWithTheSeed)
{
    Ref<QVPetIsoObject> pet = body(*petWithWeights({ { "wander", 3 }, { "social", 2 }, { "idle", 2 }, { "home", 1 } }));
    auto decide = [&] {
        // Seeded once per run and not once per decision: the twenty decisions draw on from one
        // sequence, and the second run has to retrace all of it.
        platform::Random::seed(99);
        std::vector<std::string> needs;
        for (int i = 0; i < 20; ++i) {
            root(*pet).reset();
            tick(*pet);
            needs.push_back(root(*pet).subGoalOfClass<QVPetDoBehaviorGoal>()->lastNeed());
        }
        return needs;
    };
    const std::vector<std::string> first = decide();
    EXPECT_EQ(first, decide());
    // Equal lists alone would also pass for a brain stuck on one need, so at least two different
    // needs must show up.
    EXPECT_GT(std::set<std::string>(first.begin(), first.end()).size(), 1u);
}

TEST_F(PetBrain, FirstArrivalWalksHomeIdlesHidesMovesInOnceAndReappears)
{
    Ref<QVPetModel> model = petWithWeights({ { "idle", 1 } }, true);
    Ref<QVPetIsoObject> pet = body(*model);
    // The state is already set when the pet is placed, before its brain has run.
    EXPECT_EQ(pet->petState(), int32_t(QVPetState::MovingIn));
    tick(*pet);
    auto* home = root(*pet).subGoalOfClass<QVPetGoHomeGoal>();
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->isFirstTimeHome());
    auto* walk = home->subGoalOfClass<QVGotoPointGoal>();
    ASSERT_TRUE(walk);
    auto gameplay = QVGameplayDefaultDef::getDefault();
    // The first walk home takes its speed from the gameplay defaults; later trips use the pet's
    // own speed, as the next test shows.
    EXPECT_EQ(walk->movementParams()->speed(), gameplay->petInteractSpeed());
    EXPECT_EQ(walk->gridTarget(), m_house->getBuildingFront());

    int ticks = 0;
    // At most 2000 ticks, or 200 seconds, so a pet that does not arrive fails the assertion below
    // and does not hang the test.
    while (!home->isAtHome() && ticks++ < 2000)
        tick(*pet);
    ASSERT_TRUE(home->isAtHome());
    EXPECT_EQ(pet->petState(), int32_t(QVPetState::AtNewHome));
    EXPECT_FALSE(pet->node()->visible());
    // The move-in is recorded on arrival, while the pet is still hidden, and does not wait for the
    // idle to end.
    EXPECT_TRUE(model->finishedMovingIn());
    auto* idle = dynamic_cast<QVIdleGoal*>(home->currentSubGoal());
    ASSERT_TRUE(idle);
    EXPECT_FLOAT_EQ(idle->idleTime(), 5.0f);
    // Five seconds later the pet is back in view and deciding.
    tick(*pet, 52);
    EXPECT_TRUE(pet->node()->visible());
    EXPECT_FALSE(root(*pet).subGoalOfClass<QVPetGoHomeGoal>());
    EXPECT_TRUE(root(*pet).subGoalOfClass<QVPetDoBehaviorGoal>());
}

TEST_F(PetBrain, LaterTripsHomeWalkAtPetSpeedAndIdleTwentySeconds)
{
    Ref<QVPetIsoObject> pet = body(*petWithWeights({ { "home", 1 } }));
    // Far from the cottage at (10, 10), so the trip needs a real walk.
    pet->setGridLocation(CGPointMake(2, 2));
    tick(*pet);
    auto* home = root(*pet).subGoalOfClass<QVPetGoHomeGoal>();
    ASSERT_TRUE(home);
    EXPECT_EQ(pet->petState(), int32_t(QVPetState::GoingHome));
    EXPECT_EQ(home->subGoalOfClass<QVGotoPointGoal>()->movementParams()->speed(), 15.0f);
    int ticks = 0;
    while (!home->isAtHome() && ticks++ < 2000)
        tick(*pet);
    EXPECT_EQ(pet->petState(), int32_t(QVPetState::AtHome));
    EXPECT_FLOAT_EQ(dynamic_cast<QVIdleGoal*>(home->currentSubGoal())->idleTime(), 20.0f);
    // Unlike on the first arrival, the pet stays in view during its rest at home.
    EXPECT_TRUE(pet->node()->visible());
}

TEST_F(PetBrain, PetWithoutAHomeThatGoesHomeDecidesAgain)
{
    Ref<QVPetModel> model = petWithWeights({ { "home", 1 } });
    // Replaces the home given by petWithWeights with an id that is meant to match no building,
    // before the brain first runs.
    model->setHomeBuildingId(987654);
    Ref<QVPetIsoObject> pet = body(*model);
    // Each tick the decision's home goal fails on activation, the failure reaches the root
    // at once, and the root has a fresh decision ready for the next tick.
    for (int i = 0; i < 5; ++i) {
        tick(*pet);
        EXPECT_EQ(root(*pet).state(), QVAIGoalState::Active);
        // Exactly one step after each failure: the failed decision is replaced, and decisions do
        // not pile up from tick to tick.
        ASSERT_EQ(root(*pet).steps().size(), 1u);
        auto* next = dynamic_cast<QVPetDoBehaviorGoal*>(root(*pet).steps()[0].get());
        ASSERT_TRUE(next);
        EXPECT_EQ(next->state(), QVAIGoalState::Inactive);
        // The failed trip must not leave the pet marked as going home.
        EXPECT_EQ(pet->petState(), int32_t(QVPetState::Free));
    }
}

TEST_F(PetBrain, SendingAwayIsRefusedWhileGoingHomeAndTakenWhileWandering)
{
    Ref<QVPetIsoObject> goingHome = body(*petWithWeights({ { "home", 1 } }));
    goingHome->setGridLocation(CGPointMake(2, 2));
    tick(*goingHome);
    // The request is made in the middle of the trip home, and the tick after it shows that the
    // trip simply goes on.
    root(*goingHome).sendPetAway_timeout(nullptr, 10);
    tick(*goingHome);
    EXPECT_EQ(goingHome->petState(), int32_t(QVPetState::GoingHome));

    Ref<QVPetIsoObject> wandering = body(*petWithWeights({ { "wander", 1 } }));
    tick(*wandering);
    ASSERT_TRUE(root(*wandering).subGoalOfClass<QVPetWanderGoal>());
    // The interruption is accepted at once, but the pet goes out of view only when its brain runs
    // next, hence the tick before the checks.
    EXPECT_TRUE(root(*wandering)
                    .attemptInterrupt_withReason(
                        makeRef<QVPetOffGridGoal>(Ref<QVBuildingModel>(), 0), QVGoalInterruptReason::Urgent));
    tick(*wandering);
    EXPECT_EQ(wandering->petState(), int32_t(QVPetState::Away));
    EXPECT_FALSE(wandering->node()->visible());
}

TEST_F(PetBrain, SnappedAwayPetHidesAtOnceAndStaysUntilBroughtBack)
{
    Ref<QVPetModel> model = petWithWeights({ { "idle", 1 } });
    Ref<QVPetIsoObject> pet = body(*model);
    pet->snapPetAway();
    tick(*pet);
    EXPECT_EQ(pet->petState(), int32_t(QVPetState::Away));
    EXPECT_FALSE(pet->node()->visible());
    // 3000 ticks are five minutes, to show that a snapped-away pet does not come back by itself.
    tick(*pet, 3000);
    EXPECT_EQ(model->petState(), int32_t(QVPetState::Away));
    root(*pet).bringPetBack(nullptr);
    // The body is shown by the call itself, with no tick in between; the state needs the ticks
    // that follow.
    EXPECT_TRUE(pet->node()->visible());
    tick(*pet, 2);
    EXPECT_NE(pet->petState(), int32_t(QVPetState::Away));
}

TEST_F(PetBrain, PetBroughtBackIsCountedInAsItWasCountedOut)
{
    // The activity center is shared and outlives this test, so the two extra pets counted in here
    // are counted out again at the end.
    QVQuillvaleActivityCenter& center = QVQuillvaleActivityCenter::sharedActivityCenter();
    // Two other pets out on the grid, one of them active, so a move out shows.
    center.updatePetActivity_currentActivity("home", "idle");
    center.updatePetActivity_currentActivity("home", "wander");
    // One need that counts as inactive and one that counts as active, so that both totals are
    // checked for both kinds of pet.
    for (const char* need : { "idle", "wander" }) {
        Ref<QVPetIsoObject> pet = body(*petWithWeights({ { need, 1 } }));
        tick(*pet, 30);
        // Taken after three seconds on the grid, when the pet itself is already counted. Going
        // away and coming back must lead to the same two numbers.
        const int32_t onGrid = center.currentPetsOnGrid(), active = center.currentActivePets();
        pet->snapPetAway();
        tick(*pet);
        ASSERT_EQ(pet->petState(), int32_t(QVPetState::Away)) << need;
        root(*pet).bringPetBack(nullptr);
        EXPECT_EQ(center.currentPetsOnGrid(), onGrid) << need;
        EXPECT_EQ(center.currentActivePets(), active) << need;
    }
    center.updatePetActivity_currentActivity("idle", "home");
    center.updatePetActivity_currentActivity("wander", "home");
}

TEST_F(PetBrain, ControlLetsARequestedDanceFinishBeforeEnding)
{
    Ref<QVPetModel> model = petWithWeights({ { "idle", 1 } });
    Ref<QVPetIsoObject> pet = body(*model);
    tick(*pet);
    auto control = makeRef<QVPetControlGoal>();
    // Puts the control goal in place of whatever the root was doing; it starts with the next tick.
    root(*pet).resetWithGoal(control);
    tick(*pet);
    EXPECT_EQ(pet->petState(), int32_t(QVPetState::Controlled));
    EXPECT_TRUE(model->isSelected()) << "a controlled pet is shown selected";
    EXPECT_TRUE(control->isinInfiniteIdle());

    Ref<QVPetControlDef> dance
        = dynamicRefCast<QVPetControlDef>(QVDefinitionRef::resolve(def("PetControlDef", "CONTROL_DANCE")));
    ASSERT_TRUE(dance);
    control->handleControlRequest(*dance);
    tick(*pet);
    EXPECT_EQ(pet->behavior(), QVPetDefaultDef::behaviorAnim(QVBehaviorAnimType::Dance));
    // Asked for while the dance is playing, so the control goal has to hold on until the dance is
    // over.
    control->exitWhenCurrentInteractionComplete();
    // Ten ticks make a second and one tick of the dance has already run, so this stops just short
    // of its end. For a control time of 4 seconds: 38 + 1 = 39 ticks, or 3.9 seconds; the three
    // ticks after the check bring it to 4.2.
    tick(*pet, dance->controlTime() * 10 - 2);
    EXPECT_EQ(pet->petState(), int32_t(QVPetState::Controlled)) << "the dance is not cut short";
    tick(*pet, 3);
    EXPECT_NE(pet->petState(), int32_t(QVPetState::Controlled));
    tick(*pet);
    EXPECT_FALSE(model->isSelected());
}

// The choice of rig animation, seen through what the player is asked to play.
class RecordingRigPlayer final : public QVRigAnimationPlayer {
public:
    // The animations the rig is said to have; a name left out makes the player look for a
    // fallback.
    std::set<std::string> existing;
    // Names in the order they were started, repeats included, so a restart of the same animation
    // can be seen.
    std::vector<std::string> played;
    bool animationExists(const std::string& name) const override { return existing.contains(name); }
    void playAnimation_repeats(const std::string& name, bool) override { played.push_back(name); }
};

TEST_F(PetBrain, RigAnimationByBehaviourAndFacingFallsBackToTheFront)
{
    Ref<QVPetIsoObject> pet = body(*petWithWeights({ { "idle", 1 } }));
    auto player = makeRef<RecordingRigPlayer>();
    // There is no quad_idle_bl, so a pet idling with its back turned has to use the front
    // animation.
    player->existing = { "quad_walk_fl", "quad_walk_bl", "quad_idle_fl" };
    player->bind(*pet, "quad");
    struct Step {
        const char* behavior;
        int32_t orientation;
        const char* played; // none: nothing new starts
    };
    // Walk at 5 starts the front walk and the same again starts nothing; at 10 the back walk
    // starts. Idle at 10 falls back to the front idle, and turning to 6 starts that same animation
    // anew, because the facing changed. The last step changes nothing, so nothing starts.
    for (const Step& s :
        { Step { "walk", 5, "quad_walk_fl" }, Step { "walk", 5, nullptr }, Step { "walk", 10, "quad_walk_bl" },
            Step { "idle", 10, "quad_idle_fl" }, Step { "idle", 6, "quad_idle_fl" }, Step { "idle", 6, nullptr } }) {
        // The qualified call runs the base class version and skips the pet's own setBehavior.
        pet->QVIsoObject::setBehavior(s.behavior);
        pet->setOrientation(s.orientation);
        const size_t before = player->played.size();
        player->update(0.1f);
        if (s.played) {
            ASSERT_EQ(player->played.size(), before + 1) << s.behavior << " " << s.orientation;
            EXPECT_EQ(player->played.back(), s.played);
        } else {
            EXPECT_EQ(player->played.size(), before) << s.behavior << " " << s.orientation;
        }
    }
}

TEST_F(PetBrain, HoplinsIdleBrieflyAndStartOverWhenNoCellIsFree)
{
    Ref<QVHoplinIsoObject> hoplin = QVHoplinIsoObject::gameObject();
    world().addObject_atGridPoint(hoplin, CGPointMake(3, 3));
    auto* brain = dynamic_cast<QVHoplinRootGoal*>(hoplin->brain());
    ASSERT_TRUE(brain);
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        platform::Random::seed(seed);
        brain->reset();
        // A very short step starts the loop while using up hardly any of the idle time drawn.
        hoplin->update(0.01f);
        auto* idle = dynamic_cast<QVIdleGoal*>(brain->currentSubGoal());
        ASSERT_TRUE(idle);
        EXPECT_LT(idle->idleTime(), 3.0f);
        EXPECT_GE(idle->idleTime(), 0.0f);
    }
    // A town without a free cell: each walk fails and the loop starts over.
    world().applyFlagsAtGridBounds_flags(
        CGRectMake(0, 0, world().dimensions().width, world().dimensions().height), kQVCollisionBuilding);
    // Ten seconds are longer than several idles of under three seconds each, so the Hoplin is sure
    // to try walking.
    for (int i = 0; i < 100; ++i)
        hoplin->update(0.1f);
    EXPECT_NE(brain->state(), QVAIGoalState::Failed);
    EXPECT_NE(brain->state(), QVAIGoalState::Completed);
    // Inactive is allowed because the last update may have ended just as the loop was reset and
    // not yet begun again.
    EXPECT_TRUE(dynamic_cast<QVIdleGoal*>(brain->currentSubGoal()) || brain->state() == QVAIGoalState::Inactive);
}

} // namespace
