#include "WorldObjectSupport.h"

#include "platform/foundation/Error.h"
#include "platform/ui/KeyValueObserving.h"
#include "view/world/nodes/LGShape.h"
#include "view/world/scene/LGScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace worldtest;

namespace {

class World_LGWorld : public WorldSimulationTest {
protected:
    void SetUp() override
    {
        WorldSimulationTest::SetUp();
        m_texture = solidTexture(40, 40, ccc4(200, 50, 50, 255));
    }

    static uint32_t cellFlags(LGWorld& world, int32_t x, int32_t y)
    {
        return LG2DFlagGridGetFlags(world.flagGrid(), x, y);
    }

    Ref<CCTexture2D> m_texture;
};

// Records every simulation step it is given; may run test code inside its update.
class StepRecorder : public LGObject {
public:
    void update(float seconds) override
    {
        LGObject::update(seconds);
        steps.push_back(seconds);
        if (duringUpdate)
            duringUpdate(*this);
    }
    std::vector<float> steps;
    std::function<void(StepRecorder&)> duringUpdate;
};

Ref<StepRecorder> makeRecorder(const Ref<CCTexture2D>& texture)
{
    auto object = makeRef<StepRecorder>();
    object->initWithNode_gridBounds_collisionFlags(standingSprite(texture), CGRectMake(0, 0, 1, 1), 0);
    return object;
}

} // namespace

TEST_F(World_LGWorld, AnObjectsFlagsAndDatabaseBoxFollowItAndLeaveWithIt)
{
    Ref<LGWorld> w = world();
    EXPECT_EQ(w->bounds(), CGRectMake(0, 0, 500, 250));

    auto object = makeObject(m_texture, CGRectMake(0, 0, 2, 2), 5);
    w->addObject_atGridPoint(object, CGPointMake(3, 4));
    EXPECT_EQ(object->world(), w.get());
    EXPECT_EQ(object->gridBounds(), CGRectMake(3, 4, 2, 2));
    for (int32_t y = 3; y <= 6; ++y)
        for (int32_t x = 2; x <= 5; ++x)
            EXPECT_EQ(cellFlags(*w, x, y), (x >= 3 && x <= 4 && y >= 4 && y <= 5) ? 5u : 0u) << x << "," << y;
    EXPECT_EQ(w->collisionDB()->aabbForObject(*object), LGWorld::collisionBoxForObject(*object));
    EXPECT_EQ(object->node()->vertexZ(), object->glDepth());

    object->setGridLocation(CGPointMake(6, 1));
    EXPECT_EQ(cellFlags(*w, 3, 4), 0u);
    EXPECT_EQ(cellFlags(*w, 7, 2), 5u);
    EXPECT_EQ(w->collisionDB()->aabbForObject(*object), LGWorld::collisionBoxForObject(*object));
    EXPECT_EQ(w->objectAtWorldPoint_incFlags_excFlags(w->worldPointFromGridPoint(CGPointMake(6, 1)), 0, 0), object);
    EXPECT_TRUE(w->testFlagsAtGridBounds_incFlags_excFlags(CGRectMake(6, 1, 2, 2), 5, 0));
    // One cell past the last column is outside the grid, whatever the cells inside hold.
    EXPECT_FALSE(w->testFlagsAtGridBounds_incFlags_excFlags(CGRectMake(6, 1, 5, 2), 0, 0));
    EXPECT_FALSE(w->testFlagsAtGridPoint_incFlags_excFlags(CGPointMake(-1, 0), 0, 0));

    // Collision switched off: listed and in the database with flags 0, nothing painted.
    object->setCollisionEnabled(false);
    EXPECT_EQ(cellFlags(*w, 7, 2), 0u);
    EXPECT_EQ(w->objectAtWorldPoint_incFlags_excFlags(w->worldPointFromGridPoint(CGPointMake(6, 1)), 1, 0), nullptr);
    object->setCollisionEnabled(true);

    w->removeObjectFromWorld(*object);
    EXPECT_EQ(object->world(), nullptr);
    EXPECT_EQ(w->countOfObjectsInGrid(), 1u); // still listed
    EXPECT_EQ(cellFlags(*w, 7, 2), 0u);
    EXPECT_EQ(object->node()->parent(), nullptr);
    EXPECT_EQ(w->collisionDB()->aabbForObject(*object), LGAABB {});
    w->removeObject(*object);
    EXPECT_EQ(w->countOfObjectsInGrid(), 0u);
}

class HeardKeys : public platform::Object, public platform::KeyValueObserver {
public:
    std::vector<std::string> keys;
    void observeValueForKeyPath_ofObject_change_context(
        const std::string& keyPath, platform::Object&, const platform::KeyValueChange&, void*) override
    {
        keys.push_back(keyPath);
    }
};

// Watchers of an object hear its moves, its flags and its highlight change, once each;
// setting what it already has says nothing.
TEST_F(World_LGWorld, AnObjectAnnouncesItsMovesFlagsAndHighlight)
{
    Ref<LGWorld> w = world();
    auto object = makeObject(m_texture, CGRectMake(0, 0, 1, 1), 5);
    w->addObject_atGridPoint(object, CGPointMake(3, 4));
    auto heard = makeRef<HeardKeys>();
    for (const char* key : { "gridBounds", "worldPosition", "collisionFlags", "highlighted" })
        platform::KeyValueObserving::addObserver_forKeyPath_options_context(
            *object, *heard, key, platform::KeyValueObservingOptionNew, nullptr);
    object->setGridLocation(CGPointMake(5, 5));
    object->setWorldPosition(object->worldPosition());
    object->setCollisionFlags(7);
    object->setCollisionFlags(7);
    object->setCollisionEnabled(false);
    object->setHighlighted(true);
    object->setHighlighted(true);
    EXPECT_EQ(heard->keys,
        (std::vector<std::string> {
            "gridBounds", "worldPosition", "collisionFlags", "collisionFlags", "highlighted" }));
    platform::KeyValueObserving::removeObserver(*object, *heard);
    object->setHighlighted(false);
}

TEST_F(World_LGWorld, DepthGrowsTowardsTheViewerAndQueriesKeepToTheFootprint)
{
    Ref<LGWorld> w = world();
    auto corner = makeObject(m_texture, CGRectMake(0, 0, 1, 1), 1);
    w->addObject_atGridPoint(corner, CGPointZero);
    EXPECT_EQ(corner->worldCenterPosition(), CGPointMake(250, 237.5f));
    EXPECT_FLOAT_EQ(corner->depth(), 12.5f);
    EXPECT_FLOAT_EQ(corner->glDepth(), 50);

    // The 40-point-high sprite reaches up over cell (0, 0)'s neighbours, which it does not stand on.
    auto object = makeObject(m_texture, CGRectMake(0, 0, 1, 1), 1);
    w->addObject_atGridPoint(object, CGPointMake(2, 2));
    EXPECT_GT(object->depth(), corner->depth());
    EXPECT_EQ(w->objectAtGridPoint_incFlags_excFlags(CGPointMake(2, 2), 0, 0), object);
    EXPECT_EQ(w->objectAtGridPoint_incFlags_excFlags(CGPointMake(1, 1), 0, 0), nullptr);
    EXPECT_EQ(w->objectOverlappingGridPoint_incFlags_excFlags(CGPointMake(2, 2), 1, 0), object);
    EXPECT_EQ(w->objectsInWorldWithIncFlags_excFlags(1, 0).size(), 2u);
    EXPECT_EQ(w->objectsInRect_incFlags_excFlags(CGRectMake(200, 150, 100, 100), 0, 0).size(), 2u);
    const LGWorld::Objects lower = w->objectsInRect_incFlags_excFlags(CGRectMake(200, 150, 100, 50), 0, 0);
    ASSERT_EQ(lower.size(), 1u);
    EXPECT_EQ(lower[0], object);
}

// The grid stores bits: without counting who holds each bit, the first object to
// leave would clear the flag in the cells it shared with the other.
TEST_F(World_LGWorld, OverlappingObjectsKeepEachOthersFlags)
{
    Ref<LGWorld> w = world();
    auto a = makeObject(m_texture, CGRectMake(0, 0, 3, 3), 4);
    auto b = makeObject(m_texture, CGRectMake(0, 0, 3, 3), 4 | 8);
    w->addObject_atGridPoint(a, CGPointMake(1, 1));
    w->addObject_atGridPoint(b, CGPointMake(2, 2));

    w->removeObject(*a);
    EXPECT_EQ(cellFlags(*w, 1, 1), 0u);
    EXPECT_EQ(cellFlags(*w, 2, 2), 12u); // shared cell, b's flags
    EXPECT_EQ(cellFlags(*w, 3, 3), 12u);

    w->addObject_atGridPoint(a, CGPointMake(1, 1));
    b->setGridLocation(CGPointMake(6, 6));
    EXPECT_EQ(cellFlags(*w, 2, 2), 4u); // a's flags stay where b left
    EXPECT_EQ(cellFlags(*w, 6, 6), 12u);
}

TEST_F(World_LGWorld, ADatabaseThatRefusesAnObjectLeavesNoTraceOfIt)
{
    Ref<LGWorld> w = world(3); // the implicit grid keeps one slot back: two objects fit
    auto first = makeObject(m_texture, CGRectMake(0, 0, 1, 1), 2);
    auto second = makeObject(m_texture, CGRectMake(0, 0, 1, 1), 2);
    auto third = makeObject(m_texture, CGRectMake(0, 0, 1, 1), 2);
    w->addObject_atGridPoint(first, CGPointMake(1, 1));
    w->addObject_atGridPoint(second, CGPointMake(2, 2));
    try {
        w->addObject_atGridPoint(third, CGPointMake(5, 5));
        FAIL() << "the refusal was not raised";
    } catch (const platform::NamedException& e) {
        EXPECT_EQ(e.name(), "OutOfSlotsException");
    }
    EXPECT_EQ(w->countOfObjectsInGrid(), 2u);
    EXPECT_EQ(third->world(), nullptr);
    EXPECT_EQ(third->node()->parent(), nullptr);
    EXPECT_EQ(cellFlags(*w, 5, 5), 0u);
}

TEST_F(World_LGWorld, TheSimulationTicksAtItsRateInVirtualTime)
{
    Ref<LGWorld> w = world();
    auto recorder = makeRecorder(m_texture);
    w->addObject_atGridPoint(recorder, CGPointZero);
    auto& loop = platform::RunLoop::main();

    loop.runFor(0.35);
    ASSERT_EQ(recorder->steps.size(), 3u);
    EXPECT_NEAR(recorder->steps[0], 0.1, 1e-5);

    // A stall of 2 s gives one step of 0.25 s (times the scale), not a burst.
    w->setSimulationTimeScale(2);
    recorder->steps.clear();
    m_clock.advance(2.0);
    loop.runOnce();
    ASSERT_EQ(recorder->steps.size(), 1u);
    EXPECT_NEAR(recorder->steps[0], 0.5, 1e-5);
    w->setSimulationTimeScale(1);

    // Paused: no steps, and the first step after covers only the time since the last tick.
    recorder->steps.clear();
    w->setSimulationPaused(true);
    loop.runFor(1.0);
    EXPECT_TRUE(recorder->steps.empty());
    w->setSimulationPaused(false);
    loop.runFor(0.1);
    ASSERT_EQ(recorder->steps.size(), 1u);
    EXPECT_NEAR(recorder->steps[0], 0.1, 1e-5);

    // 20 Hz while running restarts the timer; while stopped it waits for the next start.
    recorder->steps.clear();
    w->setSimulationFrequency(20);
    loop.runFor(0.5);
    EXPECT_EQ(recorder->steps.size(), 10u);
    w->stopSimulation();
    w->setSimulationFrequency(10);
    recorder->steps.clear();
    loop.runFor(1.0);
    EXPECT_TRUE(recorder->steps.empty());
    w->startSimulation();
    loop.runFor(0.5);
    EXPECT_EQ(recorder->steps.size(), 5u);
}

TEST_F(World_LGWorld, ObjectsMayAddAndRemoveObjectsDuringTheSimulationPass)
{
    Ref<LGWorld> w = world();
    auto leaver = makeRecorder(m_texture);
    auto victim = makeRecorder(m_texture);
    auto spawner = makeRecorder(m_texture);
    auto newcomer = makeRecorder(m_texture);
    w->addObject_atGridPoint(spawner, CGPointMake(1, 0));
    w->addObject_atGridPoint(leaver, CGPointMake(2, 0));
    w->addObject_atGridPoint(victim, CGPointMake(3, 0));
    spawner->duringUpdate = [&](StepRecorder& self) {
        if (self.steps.size() == 1)
            w->addObject_atGridPoint(newcomer, CGPointMake(4, 0));
    };
    leaver->duringUpdate = [&](StepRecorder& self) {
        w->removeObject(*victim); // later in the list
        w->removeObject(self);
        self.duringUpdate = nullptr; // the last reference to the recorder may go with the world's
    };

    w->update(0.1f);
    EXPECT_EQ(leaver->steps.size(), 1u);
    EXPECT_TRUE(victim->steps.empty());
    EXPECT_TRUE(newcomer->steps.empty()); // joins at the next pass
    EXPECT_EQ(w->countOfObjectsInGrid(), 2u);
    w->update(0.1f);
    EXPECT_EQ(newcomer->steps.size(), 1u);
    EXPECT_EQ(spawner->steps.size(), 2u);
    EXPECT_EQ(leaver->steps.size(), 1u);
}

// Before the scene reports what it shows, every culling object is culled at its
// first step; then the view decides, with the animations frame (10 % a side)
// tighter than the drawing frame (50 % a side).
TEST_F(World_LGWorld, CullingFollowsTheVisibleRectangleWithItsTwoPaddings)
{
    Ref<LGWorld> w = world();
    auto object = makeObject(m_texture, CGRectMake(0, 0, 1, 1), 0);
    w->addObject_atGridPoint(object, CGPointMake(2, 2)); // box (230, 177.5) 40 x 40
    w->update(0.1f);
    EXPECT_TRUE(LGNodeIsCulled(*object->node()));

    w->updateVisibleRectWithRect_inNode(CGRectMake(200, 150, 100, 100), w->scene()->renderLayer());
    w->update(0.1f);
    EXPECT_EQ(object->node()->flags() & kLGCullingMask, kLGCullingMask);
    EXPECT_FALSE(object->nodeAnimationsPaused());

    // 100-point view whose left edge is 15 points right of the box: outside the
    // animations frame (grows 10 left), inside the drawing frame (grows 50 left).
    w->updateVisibleRectWithRect_inNode(CGRectMake(285, 150, 100, 100), w->scene()->renderLayer());
    w->update(0.1f);
    EXPECT_TRUE(object->nodeAnimationsPaused());
    EXPECT_FALSE(LGNodeIsCulled(*object->node()));

    w->updateVisibleRectWithRect_inNode(CGRectMake(400, 150, 50, 50), w->scene()->renderLayer());
    w->update(0.1f);
    EXPECT_TRUE(LGNodeIsCulled(*object->node()));
}

TEST_F(World_LGWorld, TheOutlineHitTestMirrorsThePointForAMirroredObject)
{
    Ref<LGWorld> w = world();
    auto object = makeObject(m_texture, CGRectMake(0, 0, 1, 1), 1);
    // The top-left corner of the 40 x 40 sprite.
    const CGPoint corner[3] = { { 0, 20 }, { 0, 40 }, { 20, 40 } };
    auto outline = makeRef<LGShape>();
    outline->initWithPoints_capacity_rect(corner, 3, CGRectMake(0, 0, 40, 40));
    object->setOutline(outline);
    w->addObject_atGridPoint(object, CGPointMake(2, 2)); // box (230, 177.5) 40 x 40

    // Both points lie in the box, over cells the object does not stand on, so only
    // the outline can pick it.
    const CGPoint left = CGPointMake(235, 210), right = CGPointMake(265, 210);
    EXPECT_EQ(w->collisionAtWorldPoint_incFlags_excFlags(left, 0, 0)->bestIntersectingObject(), object);
    EXPECT_EQ(w->collisionAtWorldPoint_incFlags_excFlags(right, 0, 0)->bestIntersectingObject(), nullptr);

    object->node()->setScaleX(-1);
    w->object_didChangeBounds(*object, object->worldBounds());
    EXPECT_EQ(object->worldBounds(), CGRectMake(230, 177.5f, 40, 40));
    EXPECT_EQ(w->collisionAtWorldPoint_incFlags_excFlags(left, 0, 0)->bestIntersectingObject(), nullptr);
    EXPECT_EQ(w->collisionAtWorldPoint_incFlags_excFlags(right, 0, 0)->bestIntersectingObject(), object);
}

// No GL: the world's life alone.
TEST(World_LGWorldLife, TheSimulationTimerDoesNotKeepTheWorldAlive)
{
    platform::RunLoop::main().reset();
    platform::ManualClock clock;
    platform::Clock::ScopedOverride override(clock);
    Weak<LGWorld> weak;
    {
        Ref<LGWorld> w = makeIsoWorld();
        weak = w;
        EXPECT_TRUE(w->simulationRunning());
        w->stopSimulation();
    }
    EXPECT_TRUE(weak.expired());
    platform::RunLoop::main().runFor(1.0);
    EXPECT_EQ(platform::RunLoop::main().timerCount(), 0u);
    platform::RunLoop::main().reset();
}

#ifndef NDEBUG
TEST(World_LGWorldLifeDeathTest, AWorldLetGoWhileItsSimulationRunsIsAnAssertion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            platform::RunLoop::main().reset();
            Ref<LGWorld> w = makeIsoWorld();
        },
        "destroyed with its simulation running");
}
#endif
