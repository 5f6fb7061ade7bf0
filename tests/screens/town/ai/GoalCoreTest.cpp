// The goal protocol: sequences (steps, failure, loops, interruption), straight walks, path
// walks, random targets, idles, the shared step cost and the table of allowed sub-goals.

#include "../../../view/world/objects/WorldObjectSupport.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Random.h"
#include "screens/town/ai/QVAIGoal.h"
#include "screens/town/ai/QVAIMovementParams.h"
#include "screens/town/ai/QVGotoGoals.h"
#include "screens/town/ai/QVIdleGoal.h"
#include "screens/town/objects/QVIsoObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using State = QVAIGoalState;

// A step that ends the way the test says, recording what happened to it.
class ScriptedGoal final : public QVAIGoal {
public:
    // The log is borrowed and must outlive the goal, because record() writes through the pointer.
    // Goals that share one log put their events in a single order, which is what the sequence
    // tests compare. Passing false for interruptable makes the goal refuse an interruption.
    explicit ScriptedGoal(std::string name, std::vector<std::string>* log = nullptr, bool interruptable = true)
        : m_name(std::move(name))
        , m_log(log)
    {
        setInterruptable(interruptable);
    }
    // The scripted state is set after the base class's activation, so it has the last word: a goal
    // told to fail here is already Failed when activate() returns.
    void activate() override
    {
        record("activate");
        QVAIGoal::activate();
        if (onActivate)
            setState(*onActivate);
    }
    void deactivate() override
    {
        record("deactivate");
        QVAIGoal::deactivate();
    }
    // Logs first and forces the state last, so the base class's own update cannot overwrite the
    // result the test asked for.
    void updateGoal(float seconds) override
    {
        record("update");
        QVAIGoal::updateGoal(seconds);
        if (onUpdate)
            setState(*onUpdate);
    }
    // Left empty, it keeps whatever state the base class's activation gives.
    std::optional<State> onActivate;
    // Stays in force until the test changes it, so a goal can run for some updates and then be
    // told to end, as in SequenceStepsEndWithinTheSameUpdate.
    std::optional<State> onUpdate;

private:
    // An entry is the goal's name, a space and the event, such as "first update"; with a null log
    // nothing is kept.
    void record(const char* what)
    {
        if (m_log)
            m_log->push_back(m_name + " " + what);
    }
    std::string m_name;
    std::vector<std::string>* m_log;
};

// A sequence whose steps come from a builder the test sets, rebuilt on every activation.
class BuiltSequence final : public QVAISequenceGoal {
public:
    std::function<void(BuiltSequence&)> builder;
    // Counts empty builds too, so a test can tell a rebuild that gave no steps from no rebuild at
    // all.
    int builds = 0;
    // The count goes up before the builder runs, so the builder sees the number of the build in
    // progress, 1 for the first. With no builder set the sequence gets no steps.
    void buildSteps() override
    {
        ++builds;
        if (builder)
            builder(*this);
    }
};

class GoalCore : public worldtest::WorldSimulationTest {
protected:
    // Failed assertions become exceptions, which the EXPECT_THROW checks below depend on.
    GoalCore() { platform::throwOnAssertion(); }

    // Puts a one-cell object with no collision flags on the grid. The first call also makes the
    // world and later calls reuse it, so a test must call this before it touches m_world.
    Ref<QVIsoObject> walker(CGPoint cell = CGPointZero)
    {
        auto object = makeRef<QVIsoObject>();
        object->initWithNode_gridBounds_collisionFlags(worldtest::standingSprite(m_texture), CGRectMake(0, 0, 1, 1), 0);
        if (!m_world)
            m_world = world();
        m_world->addObject_atGridPoint(object, cell);
        return object;
    }
    // Speed is in world units per second: at speed 10 an update of half a second moves the object
    // 5 units. The second argument is the behavior the walker shows while it moves.
    static Ref<QVAIMovementParams> walk(float speed = 15)
    {
        return QVAIMovementParams::createForSpeed_behavior(speed, "walk");
    }

    // Null until the first walker() call.
    Ref<LGWorld> m_world;
    Ref<CCTexture2D> m_texture = worldtest::solidTexture(4, 4, ccc4(255, 255, 255, 255));
};

TEST_F(GoalCore, EmptySequenceCompletesOnActivation)
{
    auto object = walker();
    auto sequence = makeRef<BuiltSequence>();
    sequence->setIsoObject(object.get());
    // One update both activates the sequence, which builds its steps, and finds that there are
    // none to run.
    sequence->update(0.1f);
    EXPECT_EQ(sequence->state(), State::Completed);
    EXPECT_EQ(sequence->builds, 1);
}

TEST_F(GoalCore, ActivatingWithoutAnObjectIsAProgrammingError)
{
    auto goal = makeRef<QVIdleGoal>(1.0f);
    // The idle never got an object. The first update is what activates a goal, so the assertion
    // comes there and not when the goal is made.
    EXPECT_THROW(goal->update(0.1f), platform::AssertionFailedException);
}

TEST_F(GoalCore, SequenceStepsEndWithinTheSameUpdate)
{
    auto object = walker();
    std::vector<std::string> log;
    auto first = makeRef<ScriptedGoal>("first", &log);
    auto second = makeRef<ScriptedGoal>("second", &log);
    auto sequence = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { first, second });
    sequence->setIsoObject(object.get());

    sequence->update(0.1f);
    // Starting costs no extra tick: the call that activates the sequence also activates its first
    // step and updates it.
    EXPECT_EQ(log, (std::vector<std::string> { "first activate", "first update" }));
    // The first step completes: the next one is activated in the same update.
    log.clear();
    first->onUpdate = State::Completed;
    sequence->update(0.1f);
    // The second step is activated but not yet updated; its first update comes with the next call.
    // The finished step is deactivated before its successor starts.
    EXPECT_EQ(log, (std::vector<std::string> { "first update", "first deactivate", "second activate" }));
    EXPECT_EQ(sequence->stepIndex(), 1u);
    EXPECT_EQ(sequence->currentSubGoal(), second.get());
    EXPECT_EQ(sequence->state(), State::Active);
    // The second fails: so does the sequence, at once.
    second->onUpdate = State::Failed;
    sequence->update(0.1f);
    EXPECT_EQ(sequence->state(), State::Failed);
    // A failed goal is not updated any more.
    log.clear();
    sequence->update(0.1f);
    EXPECT_TRUE(log.empty());
}

TEST_F(GoalCore, StepFailingOnActivationFailsTheSequenceOnItsNextUpdate)
{
    auto object = walker();
    auto step = makeRef<ScriptedGoal>("step");
    step->onActivate = State::Failed;
    auto sequence = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { step });
    sequence->setIsoObject(object.get());
    // A single call covers both the activation, in which the step fails, and the sequence's
    // reaction to it.
    sequence->update(0.1f);
    EXPECT_EQ(sequence->state(), State::Failed);
}

TEST_F(GoalCore, LoopingSequenceRebuildsAndStartsOverAndAnEmptyRebuildCompletes)
{
    auto object = walker();
    auto sequence = makeRef<BuiltSequence>();
    sequence->setLoop(true);
    std::vector<Ref<ScriptedGoal>> made;
    // Builds 1 and 2 add two steps that complete on their first update, and build 3 adds none. The
    // list "made" keeps the steps of both builds in order, so indices 0 and 1 belong to the first
    // build and 2 and 3 to the second.
    sequence->builder = [&](BuiltSequence& s) {
        if (s.builds > 2)
            return;
        for (int i = 0; i < 2; ++i) {
            made.push_back(makeRef<ScriptedGoal>("step"));
            made.back()->onUpdate = State::Completed;
            s.addStep(made.back());
        }
    };
    sequence->setIsoObject(object.get());
    sequence->update(0.1f); // first step completes, second starts
    EXPECT_EQ(sequence->stepIndex(), 1u);
    sequence->update(0.1f); // second completes: rebuilt, step 0 of the new list
    EXPECT_EQ(sequence->builds, 2);
    EXPECT_EQ(sequence->stepIndex(), 0u);
    // Index 2 is the first step of the second build, which shows that the loop runs newly built
    // steps and does not restart the old ones.
    EXPECT_EQ(sequence->currentSubGoal(), made[2].get());
    EXPECT_EQ(sequence->state(), State::Active);
    // Ends the first step of the second build and starts its second, whose end in the next call
    // sets off the third build. An empty build must end the loop, or it would rebuild without end.
    sequence->update(0.1f);
    sequence->update(0.1f); // third build is empty
    EXPECT_EQ(sequence->builds, 3);
    EXPECT_EQ(sequence->state(), State::Completed);
}

TEST_F(GoalCore, InterruptSelfLeavesOnlyTheGivenGoalWhichStartsOnTheNextUpdate)
{
    auto object = walker();
    std::vector<std::string> log;
    auto running = makeRef<ScriptedGoal>("running", &log);
    auto later = makeRef<ScriptedGoal>("later", &log);
    auto sequence = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { running, later });
    sequence->setIsoObject(object.get());
    sequence->update(0.1f);

    log.clear();
    auto urgent = makeRef<ScriptedGoal>("urgent", &log);
    // The running step is deactivated at once, while "later", which was never activated, is
    // dropped without any event in the log.
    sequence->interruptSelf(urgent);
    EXPECT_EQ(log, (std::vector<std::string> { "running deactivate" }));
    ASSERT_EQ(sequence->steps().size(), 1u);
    EXPECT_EQ(sequence->steps()[0].get(), urgent.get());
    EXPECT_EQ(sequence->state(), State::Active);
    EXPECT_EQ(urgent->state(), State::Inactive);

    log.clear();
    urgent->onUpdate = State::Completed;
    // The urgent goal is now the sequence's sole step, so its completion completes the sequence in
    // the same call.
    sequence->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string> { "urgent activate", "urgent update" }));
    EXPECT_EQ(sequence->state(), State::Completed);
}

// A tree: top sequence → middle sequence → leaf. Refusals anywhere change nothing.
TEST_F(GoalCore, InterruptionIsAllOrNothingDownTheRunningChain)
{
    // Each refusing case has exactly one goal that says no, so every level of the chain is shown
    // to be able to block the interruption by itself.
    struct Case {
        const char* name;
        bool topAccepts, middleAccepts, leafAccepts;
        bool taken;
    };
    for (const Case& c : {
             Case { "all accept", true, true, true, true },
             Case { "top refuses", false, true, true, false },
             Case { "middle refuses", true, false, true, false },
             Case { "leaf refuses", true, true, false, false },
         }) {
        SCOPED_TRACE(c.name);
        auto object = walker();
        auto leaf = makeRef<ScriptedGoal>("leaf", nullptr, c.leafAccepts);
        auto middle = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { leaf });
        middle->setInterruptable(c.middleAccepts);
        auto top = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { middle });
        top->setInterruptable(c.topAccepts);
        top->setIsoObject(object.get());
        // One update activates the whole chain down to the leaf. The interruption follows running
        // goals, so without this call there would be no chain to ask.
        top->update(0.1f);
        ASSERT_EQ(top->getBottomSubGoal(), leaf.get());

        auto urgent = makeRef<ScriptedGoal>("urgent");
        EXPECT_EQ(top->attemptInterrupt(urgent), c.taken);
        if (c.taken) {
            ASSERT_EQ(top->steps().size(), 1u);
            EXPECT_EQ(top->steps()[0].get(), urgent.get());
            EXPECT_EQ(top->state(), State::Active);
            // Taking the interruption deactivates the goals below the top as well, not just the
            // top's direct step.
            EXPECT_EQ(middle->state(), State::Inactive);
            EXPECT_EQ(leaf->state(), State::Inactive);
            top->update(0.1f);
            EXPECT_EQ(top->currentSubGoal(), urgent.get());
        } else {
            // When the leaf refuses, the goals above it have nothing against the interruption, yet
            // they must still be running untouched. Consent therefore has to be complete before
            // anything is deactivated.
            EXPECT_EQ(top->getBottomSubGoal(), leaf.get());
            EXPECT_EQ(leaf->state(), State::Active);
            EXPECT_EQ(top->state(), State::Active);
        }
    }
}

TEST_F(GoalCore, SubGoalOfClassFindsTheFirstOrTheDeepestMatch)
{
    auto object = walker();
    // An idle time of -1 never runs out, so the chain stays active for the searches below.
    auto idle = makeRef<QVIdleGoal>(-1.0f);
    auto inner = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { idle });
    auto outer = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { inner });
    outer->setIsoObject(object.get());
    outer->update(0.1f);
    // The search starts at the goal it is called on, so the outer sequence finds itself. Passing
    // false asks for the deepest match along the chain, here the inner sequence.
    EXPECT_EQ(outer->subGoalOfClass<QVAISequenceGoal>(), outer.get());
    EXPECT_EQ(outer->subGoalOfClass<QVAISequenceGoal>(false), inner.get());
    EXPECT_EQ(outer->subGoalOfClass<QVIdleGoal>(), idle.get());
    EXPECT_EQ(outer->subGoalOfClass<QVGotoPointGoal>(), nullptr);
    EXPECT_EQ(outer->internalGetCurrentPetState(), QVPetState::Free);
}

TEST_F(GoalCore, IdleOfZeroEndsOnTheFirstUpdateAndMinusOneNever)
{
    auto object = walker();
    auto quick = makeRef<QVIdleGoal>(0.0f, "idle");
    quick->setIsoObject(object.get());
    quick->update(0.1f);
    EXPECT_EQ(quick->state(), State::Completed);
    EXPECT_EQ(object->behavior(), "idle");

    auto timed = makeRef<QVIdleGoal>(1.0f, "wait");
    timed->setIsoObject(object.get());
    // Nine ticks of 0.1 make about 0.9 seconds, just short of the idle time of 1; the tick of 0.2
    // after them crosses it.
    for (int i = 0; i < 9; ++i)
        timed->update(0.1f);
    EXPECT_EQ(timed->state(), State::Active);
    timed->update(0.2f);
    EXPECT_EQ(timed->state(), State::Completed);
    // The last tick counts in full: 0.9 + 0.2 gives 1.1, not a value cut off at the idle time.
    EXPECT_FLOAT_EQ(timed->timeInGoal(), 1.1f);

    auto forever = makeRef<QVIdleGoal>(-1.0f, "rest");
    forever->setIsoObject(object.get());
    // About 1000 seconds of game time, far past the timed idles above.
    for (int i = 0; i < 10000; ++i)
        forever->update(0.1f);
    EXPECT_EQ(forever->state(), State::Active);
    EXPECT_TRUE(forever->isInfiniteIdle());
    EXPECT_FALSE(timed->isInfiniteIdle());
    // Made without an idle time: not interruptable and over at once.
    EXPECT_FALSE(makeRef<QVIdleGoal>()->interruptable());
    EXPECT_TRUE(forever->interruptable());
}

TEST_F(GoalCore, StraightWalkFacesItsTargetAndStopsExactlyOnIt)
{
    struct Case {
        CGPoint start, target;
        int32_t orientation;
    };
    // One case for each direction along the grid's axes: growing x gives 9, falling x 6, falling y
    // 10 and growing y 5.
    for (const Case& c : {
             Case { CGPointMake(2, 2), CGPointMake(5, 2), 9 },
             Case { CGPointMake(5, 2), CGPointMake(2, 2), 6 },
             Case { CGPointMake(3, 5), CGPointMake(3, 1), 10 },
             Case { CGPointMake(3, 1), CGPointMake(3, 5), 5 },
         }) {
        auto object = walker(c.start);
        auto goal = makeRef<QVGotoLinearGoal>(c.target, walk(40));
        goal->setIsoObject(object.get());
        // An update of zero seconds activates the walk but covers no distance, so facing and
        // behavior can be checked at the start.
        goal->update(0);
        EXPECT_EQ(object->orientation(), c.orientation) << c.target.x << "," << c.target.y;
        EXPECT_EQ(object->behavior(), "walk");
        // A long tick overshoots: the walk lands on the target.
        goal->update(100);
        EXPECT_EQ(goal->state(), State::Completed);
        // Compared without a tolerance: speed 40 for 100 seconds would allow 4000 units, and the
        // walk must end on the target's own world point, not near it or beyond it.
        EXPECT_EQ(object->worldPosition().x, m_world->worldPointFromGridPoint(c.target).x);
        EXPECT_EQ(object->worldPosition().y, m_world->worldPointFromGridPoint(c.target).y);
        EXPECT_EQ(object->gridLocation().x, c.target.x);
        EXPECT_EQ(object->gridLocation().y, c.target.y);
        // The world is shared by the cases, so this walker leaves before the next one is added.
        m_world->removeObject(*object);
    }
}

TEST_F(GoalCore, StraightWalkMovesAtItsSpeedAndOnTheTargetCompletesAtOnce)
{
    auto object = walker(CGPointMake(2, 2));
    const CGPoint start = object->worldPosition();
    auto goal = makeRef<QVGotoLinearGoal>(CGPointMake(6, 2), walk(10));
    goal->setIsoObject(object.get());
    goal->update(0.5f);
    const CGPoint moved = object->worldPosition();
    // Speed 10 for 0.5 seconds is 5 units, measured as a straight distance because both world
    // coordinates may change along a grid row.
    EXPECT_NEAR(std::hypot(moved.x - start.x, moved.y - start.y), 5.0, 1e-3);
    EXPECT_EQ(goal->state(), State::Active);

    auto still = walker(CGPointMake(4, 4));
    const CGPoint here = still->worldPosition();
    auto stay = makeRef<QVGotoLinearGoal>(CGPointMake(4, 4), walk(10));
    stay->setIsoObject(still.get());
    // Start and target are the same point, so there is no direction to walk in. The exact
    // comparison below would also catch a position spoiled by dividing by that zero length.
    stay->update(0.1f);
    EXPECT_EQ(stay->state(), State::Completed);
    EXPECT_EQ(still->worldPosition().x, here.x);
    EXPECT_EQ(still->worldPosition().y, here.y);
}

TEST_F(GoalCore, PathWalkTurnsWhereThePathTurns)
{
    auto object = walker(CGPointZero);
    // A corridor: along row 0 to x 4, then up column 4; every other cell has a building.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            if (!((y == 0 && x <= 4) || (x == 4 && y <= 4)))
                m_world->applyFlagsAtGridBounds_flags(CGRectMake(float(x), float(y), 1, 1), kQVCollisionBuilding);
    // The excluded flags keep the search out of cells marked as buildings, which leaves the nine
    // corridor cells as the only way.
    LGPathParams params = QVDefaultPathParams();
    params.cellExcFlags = int32_t(kQVCollisionBuilding);

    auto turning = makeRef<QVGotoPointGoal>(CGPointMake(4, 4), params, walk(100));
    turning->setIsoObject(object.get());
    turning->update(0);
    // One corner gives three legs: along the row to (4, 0), one cell in the new direction to (4,
    // 1), then the rest of the column to (4, 4).
    ASSERT_EQ(turning->numSteps(), 3u);
    const CGPoint legs[] = { CGPointMake(4, 0), CGPointMake(4, 1), CGPointMake(4, 4) };
    for (uint32_t i = 0; i < 3; ++i) {
        auto* leg = dynamic_cast<QVGotoLinearGoal*>(turning->steps()[i].get());
        ASSERT_TRUE(leg);
        EXPECT_EQ(leg->gridTarget().x, legs[i].x);
        EXPECT_EQ(leg->gridTarget().y, legs[i].y);
    }
    // The limit of 100 ticks keeps a walk that never arrives from hanging the test; the state
    // check below then reports it.
    for (int i = 0; i < 100 && turning->state() == State::Active; ++i)
        turning->update(0.1f);
    EXPECT_EQ(turning->state(), State::Completed);
    EXPECT_EQ(object->gridLocation().x, 4);
    EXPECT_EQ(object->gridLocation().y, 4);

    // The object still stands at (4, 4) from the first walk, so this path has no corner and needs
    // a single leg.
    auto straight = makeRef<QVGotoPointGoal>(CGPointMake(4, 0), params, walk(100));
    straight->setIsoObject(object.get());
    straight->update(0);
    ASSERT_EQ(straight->numSteps(), 1u) << "from (4, 4) straight down the column";
    auto* leg = dynamic_cast<QVGotoLinearGoal*>(straight->steps().back().get());
    ASSERT_TRUE(leg);
    EXPECT_EQ(leg->gridTarget().y, 0);
}

TEST_F(GoalCore, PathWalkWithoutAWayFailsAndItsSequenceWithIt)
{
    auto object = walker(CGPointZero);
    // A wall across column 3.
    m_world->applyFlagsAtGridBounds_flags(CGRectMake(3, 0, 1, 10), kQVCollisionBuilding);
    LGPathParams params = QVDefaultPathParams();
    params.cellExcFlags = int32_t(kQVCollisionBuilding);
    auto blocked = makeRef<QVGotoPointGoal>(CGPointMake(6, 6), params, walk());
    auto sequence = makeRef<QVAISequenceGoal>(std::vector<Ref<QVAIGoal>> { blocked });
    sequence->setIsoObject(object.get());
    sequence->update(0.1f);
    EXPECT_EQ(blocked->state(), State::Failed);
    EXPECT_EQ(sequence->state(), State::Failed);
    // Having no route is not the same as being stuck: the walker's own surroundings are free and
    // only the wall cuts off the target.
    EXPECT_FALSE(blocked->isStuck());
}

TEST_F(GoalCore, StuckWalkerSearchesAgainThroughWhatHemsItIn)
{
    auto object = walker(CGPointMake(5, 5));
    // The block covers cells (4, 4) to (6, 6) with the walker in its middle, so its own cell and
    // all eight neighbours are excluded.
    m_world->applyFlagsAtGridBounds_flags(CGRectMake(4, 4, 3, 3), kQVCollisionBuilding);
    LGPathParams params = QVDefaultPathParams();
    params.cellExcFlags = int32_t(kQVCollisionBuilding);
    auto goal = makeRef<QVGotoPointGoal>(CGPointMake(0, 0), params, walk());
    goal->setIsoObject(object.get());
    // Can be asked before the goal is activated, but needs the object, whose cell it judges.
    EXPECT_TRUE(goal->isStuck());
    goal->update(0);
    EXPECT_EQ(goal->state(), State::Active);
    EXPECT_GT(goal->numSteps(), 0u);
    // The masks are relaxed for the second search alone. If they stayed relaxed, later searches
    // with these parameters would lead through buildings.
    EXPECT_EQ(goal->params().cellExcFlags, int32_t(kQVCollisionBuilding)) << "the masks are put back";
}

TEST_F(GoalCore, RandomTargetIsAFreeCellAndFailsWithoutOne)
{
    platform::Random::seed(7);
    auto object = walker(CGPointZero);
    // Blocks the ten by ten cells and then frees one, so a target in any other cell proves that
    // the flags were ignored.
    m_world->applyFlagsAtGridBounds_flags(CGRectMake(0, 0, 10, 10), kQVCollisionBuilding);
    m_world->removeFlagsAtGridBounds_flags(CGRectMake(2, 3, 1, 1), kQVCollisionBuilding);
    // Only (2, 3) is free: the shrinking search gives up before finding it by chance, or finds it.
    for (int i = 0; i < 20; ++i) {
        auto goal = makeRef<QVGotoRandomGoal>(walk());
        goal->setIsoObject(object.get());
        goal->update(0);
        // Both outcomes are allowed because the search picks by chance; a target in a blocked cell
        // is not.
        if (goal->state() == State::Failed)
            continue;
        ASSERT_EQ(goal->steps().size(), 1u);
        auto* point = dynamic_cast<QVGotoPointGoal*>(goal->steps()[0].get());
        ASSERT_TRUE(point);
        EXPECT_EQ(point->gridTarget().x, 2);
        EXPECT_EQ(point->gridTarget().y, 3);
    }
    // No world at all: nothing to pick from.
    auto lost = makeRef<QVIsoObject>();
    lost->initWithNode_gridBounds_collisionFlags(makeRef<LGSprite>(), CGRectMake(0, 0, 1, 1), 0);
    auto goal = makeRef<QVGotoRandomGoal>(walk());
    // The object is set although it stands in no world. Without any object the goal would assert
    // on activation instead of failing.
    goal->setIsoObject(lost.get());
    goal->update(0);
    EXPECT_EQ(goal->state(), State::Failed);
}

TEST_F(GoalCore, RandomTargetsRepeatWithTheSeed)
{
    auto object = walker(CGPointMake(5, 5));
    auto targets = [&] {
        // Seeding inside the lambda starts both runs from the same random sequence. The updates of
        // zero seconds leave the walker where it is, so both runs also search from the same cell.
        platform::Random::seed(42);
        std::vector<std::pair<float, float>> picked;
        for (int i = 0; i < 10; ++i) {
            auto goal = makeRef<QVGotoRandomGoal>(walk());
            goal->setIsoObject(object.get());
            goal->update(0);
            auto* point = dynamic_cast<QVGotoPointGoal*>(goal->steps().at(0).get());
            picked.emplace_back(point->gridTarget().x, point->gridTarget().y);
        }
        return picked;
    };
    EXPECT_EQ(targets(), targets());
}

TEST_F(GoalCore, StepCostByCellFlags)
{
    struct Case {
        uint32_t flags;
        float cost;
    };
    // Flag 4 is cheap only when it stands alone: 6, which is 4 + 2, costs 20. Flags 1 and 8 cost
    // 100 even beside 4, as 5 and 12 show, and the other values tried cost 20.
    for (const Case& c : { Case { 4, 1 }, Case { 5, 100 }, Case { 8, 100 }, Case { 12, 100 }, Case { 1, 100 },
             Case { 0, 20 }, Case { 2, 20 }, Case { 6, 20 }, Case { 32, 20 } })
        EXPECT_EQ(QVDefaultPathCostBlock()(c.flags), c.cost) << "flags " << c.flags;
    LGPathParams params;
    QVPathParamsInit(params);
    // The largest signed 32-bit value, so in practice the cost does not limit a search.
    EXPECT_EQ(params.maxCost, 2147483647u);
    // The four masks are combined with OR, so the result is zero only if every one of them is.
    EXPECT_EQ(params.cellIncFlags | params.cellExcFlags | params.goalIncFlags | params.goalExcFlags, 0);
    ASSERT_TRUE(params.costBlock);
    EXPECT_EQ(params.costBlock(4), 1.0f);
}

TEST_F(GoalCore, HierarchyTableAllowsGenericGoalsAnywhereAndListedChildrenOnly)
{
    struct Case {
        const char* parent;
        const char* child;
        bool allowed;
    };
    // QVRandomIdleGoal is not generic: it is allowed under QVPetWanderGoal and refused under
    // QVLookForInteractionGoal. An empty child name passes even for a parent the table does not
    // know.
    for (const Case& c : {
             Case { "QVLookForInteractionGoal", "QVIdleGoal", true },
             Case { "QVLookForInteractionGoal", "QVGotoRandomGoal", true },
             Case { "QVLookForInteractionGoal", "QVRandomIdleGoal", false },
             Case { "QVLookForInteractionGoal", "QVPetConversationGoal", false },
             Case { "QVPetWanderGoal", "QVRandomIdleGoal", true },
             Case { "QVPetRootGoal", "QVPetControlGoal", true },
             Case { "QVPetRootGoal", "QVPetWanderGoal", false },
             Case { "QVHoplinRootGoal", "QVGoToGrandOpeningGoal", true },
             Case { "NotAGoal", "QVPetWanderGoal", false },
             Case { "NotAGoal", "", true },
         })
        EXPECT_EQ(QVAIGoal::isAcceptableSubGoal_child(c.parent, c.child), c.allowed) << c.parent << " / " << c.child;
    // QVPetRootGoal already has a child in the table, as the cases above show; this call with an
    // empty list must end in an assertion.
    EXPECT_THROW(QVAIGoal::add_c("QVPetRootGoal", {}), platform::AssertionFailedException);
}

} // namespace
