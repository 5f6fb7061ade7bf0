/*
 * Checks how grid actions attach, replace, reuse and stop the grid of a node, and how amplitude
 * wrappers drive the effect inside them. The grid belongs to the node and outlives the action that
 * made it, so most tests start several actions on one node in turn and look at node->grid() after
 * each. Actions are started and updated directly, without frames. The wrapper tests put an
 * AmplitudeProbe in place of a real effect and compare the rates it collected.
 */
#include "platform/foundation/Error.h"
#include "support/GridTestSupport.h"
#include "view/engine/actions/CCAccelAmplitude.h"
#include "view/engine/actions/CCAccelDeccelAmplitude.h"
#include "view/engine/actions/CCAmplitudeWrapper.h"
#include "view/engine/actions/CCDeccelAmplitude.h"
#include "view/engine/actions/CCFlipX3D.h"
#include "view/engine/actions/CCGrid3DAction.h"
#include "view/engine/actions/CCGridAction.h"
#include "view/engine/actions/CCReuseGrid.h"
#include "view/engine/actions/CCReverseTime.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCShakyTiles3D.h"
#include "view/engine/actions/CCStopGrid.h"
#include "view/engine/actions/CCTurnOffTiles.h"
#include "view/engine/actions/CCWaves3D.h"

#include <cmath>

namespace {

class Engine_GridActions : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        node = CCNode::node();
    }
    // The node lets go of its grid before the base fixture is taken down.
    void TearDown() override
    {
        node = nullptr;
        GridTest::TearDown();
    }
    // Starts the action on the node and moves it to progress t at once.
    static void startAt(CCActionInterval& action, CCNode& target, float t)
    {
        action.startWithTarget(&target);
        action.update(t);
    }

    Ref<CCNode> node;
};

// Passes only if the call throws a NamedException with exactly this name and reason. A call that
// returns is reported as a failure, and an exception of another type is not caught here.
void expectNamedException(const std::function<void()>& call, const std::string& name, const std::string& reason)
{
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const platform::NamedException& e) {
        EXPECT_EQ(e.name(), name);
        EXPECT_EQ(e.reason(), reason);
    }
}

// A mesh effect that only records the amplitude rates it is given.
class AmplitudeProbe : public CCGrid3DAction {
public:
    void setAmplitudeRate(float rate) override { rates.push_back(rate); }
    // Reads as 0 until a first rate has been set.
    float getAmplitudeRate() const override { return rates.empty() ? 0 : rates.back(); }
    Ref<CCAction> copyWithZone() const override { return ccGridActionWithSize<AmplitudeProbe>(m_gridSize, m_duration); }
    // Holds the rates in the order they arrived, so entry k belongs to the k-th update of the
    // wrapper.
    std::vector<float> rates;
};

} // namespace

TEST_F(Engine_GridActions, StartingAttachesAnActiveGridOfTheActionsKindAndSize)
{
    Ref<CCWaves3D> waves = CCWaves3D::actionWithWaves_amplitude_grid_duration(1, 10, ccg(8, 6), 1);
    waves->startWithTarget(node.get());
    auto* mesh = dynamic_cast<CCGrid3D*>(node->grid());
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->active());
    EXPECT_EQ(mesh->gridSize(), ccg(8, 6));

    // Another kind replaces it: the old grid is switched off before it goes.
    Ref<CCGridBase> old { mesh };
    Ref<CCTurnOffTiles> tiles = CCTurnOffTiles::actionWithSize_duration(ccg(4, 4), 1);
    tiles->startWithTarget(node.get());
    EXPECT_FALSE(old->active());
    EXPECT_TRUE(dynamic_cast<CCTiledGrid3D*>(node->grid()));
    EXPECT_TRUE(node->grid()->active());

    // Stopping leaves the grid attached but off.
    CCStopGrid::action()->startWithTarget(node.get());
    ASSERT_TRUE(node->grid());
    EXPECT_FALSE(node->grid()->active());
}

TEST_F(Engine_GridActions, ReusedGridContinuesFromTheShapeTheFirstEffectLeft)
{
    Ref<CCWaves3D> first = CCWaves3D::actionWithWaves_amplitude_grid_duration(1, 10, ccg(8, 6), 1);
    startAt(*first, *node, 0.25f);
    auto* mesh = static_cast<CCGrid3D*>(node->grid());
    // The first effect bends a flat mesh, so this height is wholly its own work. It must not be 0,
    // or the doubling checked at the end would prove nothing.
    float shaped = mesh->vertex(ccg(4, 3)).z;
    ASSERT_NE(shaped, 0);

    // Reuse has to be requested between the two effects, while the first grid is still active.
    // Each later start uses up one of the requested times, so the count goes from 1 to 0.
    CCReuseGrid::actionWithTimes(1)->startWithTarget(node.get());
    EXPECT_EQ(mesh->reuseGrid(), 1);
    Ref<CCWaves3D> second = CCWaves3D::actionWithWaves_amplitude_grid_duration(1, 10, ccg(8, 6), 1);
    second->startWithTarget(node.get());
    EXPECT_EQ(node->grid(), mesh) << "the grid is kept";
    EXPECT_EQ(mesh->reuseGrid(), 0);
    // On reuse the current shape becomes the new original, and the next effect adds its
    // displacement to that.
    EXPECT_FLOAT_EQ(mesh->originalVertex(ccg(4, 3)).z, shaped);
    // Both effects have the same settings and progress, so the second adds the same height again:
    // shaped + shaped.
    second->update(0.25f);
    EXPECT_FLOAT_EQ(mesh->vertex(ccg(4, 3)).z, shaped * 2);
}

TEST_F(Engine_GridActions, ReuseOfAnotherSizeOrKindIsRefused)
{
    CCWaves3D::actionWithWaves_amplitude_grid_duration(1, 10, ccg(8, 6), 1)->startWithTarget(node.get());
    CCReuseGrid::actionWithTimes(1)->startWithTarget(node.get());
    // The grid is 8 cells wide and this effect wants 10, so it cannot take over the mesh.
    Ref<CCWaves3D> wider = CCWaves3D::actionWithWaves_amplitude_grid_duration(1, 10, ccg(10, 6), 1);
    expectNamedException([&] { wider->startWithTarget(node.get()); }, "GridBase", "Cannot reuse grid");
    // The size matches this time, but a tile effect needs a tiled grid and not a mesh. The earlier
    // refusal has left the pending reuse in place, so this start is refused as well.
    Ref<CCShakyTiles3D> tiles = CCShakyTiles3D::actionWithRange_shakeZ_grid_duration(2, false, ccg(8, 6), 1);
    expectNamedException([&] { tiles->startWithTarget(node.get()); }, "GridBase", "Cannot reuse grid");
}

TEST_F(Engine_GridActions, StopAndReuseDoNothingWithoutAnActiveGrid)
{
    CCStopGrid::action()->startWithTarget(node.get());
    // Neither action creates a grid when the node has none.
    CCReuseGrid::actionWithTimes(3)->startWithTarget(node.get());
    EXPECT_FALSE(node->grid());

    CCWaves3D::actionWithWaves_amplitude_grid_duration(1, 10, ccg(2, 2), 1)->startWithTarget(node.get());
    CCStopGrid::action()->startWithTarget(node.get());
    CCReuseGrid::actionWithTimes(3)->startWithTarget(node.get());
    // A stopped grid does not take the request either: the count stays 0 instead of becoming 3.
    EXPECT_EQ(node->grid()->reuseGrid(), 0);
}

TEST_F(Engine_GridActions, PlainGridActionHasNoGridOfItsOwn)
{
    // The plain class can be created with a size and a duration; it is only on starting, when a
    // grid is needed, that it throws.
    Ref<CCGridAction> plain = ccGridActionWithSize<CCGridAction>(ccg(2, 2), 1);
    expectNamedException(
        [&] { plain->startWithTarget(node.get()); }, "GridBase", "Abstract class needs implementation");
}

TEST_F(Engine_GridActions, AmplitudeWrappersShapeTheStrengthOverTime)
{
    struct Case {
        const char* name;
        std::function<Ref<CCAmplitudeWrapper>(const Ref<CCActionInterval>&)> wrap;
        float rate;
        std::vector<float> times, expected;
    };
    // Accel gives t^rate and deccel (1 - t)^rate, so rate 2 makes 0.5^2 = 0.25 halfway for both.
    // Accel-deccel rises over the first half and falls over the second: at 0.25 it gives 2 * 0.25
    // = 0.5, and at 0.75 it is back at 0.5.
    const Case cases[] = {
        { "accel-deccel",
            [](const Ref<CCActionInterval>& a) { return CCAccelDeccelAmplitude::actionWithAction_duration(a, 2); }, 1,
            { 0, 0.25f, 0.5f, 0.75f, 1 }, { 0, 0.5f, 1, 0.5f, 0 } },
        { "deccel", [](const Ref<CCActionInterval>& a) { return CCDeccelAmplitude::actionWithAction_duration(a, 2); },
            2, { 0, 0.5f, 1 }, { 1, 0.25f, 0 } },
        { "accel", [](const Ref<CCActionInterval>& a) { return CCAccelAmplitude::actionWithAction_duration(a, 2); }, 2,
            { 0, 0.5f, 1 }, { 0, 0.25f, 1 } },
    };
    for (const Case& c : cases) {
        // The probe's own duration of 5 differs from the wrapper's 2. It plays no part here, since
        // progress is set directly.
        Ref<AmplitudeProbe> probe = ccGridActionWithSize<AmplitudeProbe>(ccg(2, 2), 5);
        Ref<CCAmplitudeWrapper> wrapper = c.wrap(probe);
        EXPECT_FLOAT_EQ(wrapper->rate(), 1) << c.name;
        wrapper->setRate(c.rate);
        wrapper->startWithTarget(node.get());
        ASSERT_TRUE(node->grid()) << c.name << ": the wrapped effect is started on the node";
        for (float t : c.times)
            wrapper->update(t);
        // Each update passes on exactly one rate and starting passes none. The check must stop the
        // test on a mismatch, because the loop below indexes both lists together.
        ASSERT_EQ(probe->rates.size(), c.expected.size()) << c.name;
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR(probe->rates[k], c.expected[k], 1e-6f) << c.name << " at t = " << c.times[k];
    }
}

TEST_F(Engine_GridActions, AmplitudeWrapperNeedsAnEffectWithAnAmplitude)
{
    Ref<CCFlipX3D> flip = CCFlipX3D::actionWithDuration(1);
    Ref<CCAccelAmplitude> wrapper = CCAccelAmplitude::actionWithAction_duration(flip, 1);
    // Wrapping and starting an effect without an amplitude both succeed. The exception comes with
    // the first update, when a rate has to be set.
    wrapper->startWithTarget(node.get());
    expectNamedException(
        [&] { wrapper->update(0.5f); }, "IntervalAction (Amplitude)", "Abstract class needs implementation");
}

TEST_F(Engine_GridActions, ReversedWrapperKeepsItsClassAndDurationAndReversesTheEffect)
{
    Ref<CCWaves3D> waves = CCWaves3D::actionWithWaves_amplitude_grid_duration(1, 10, ccg(2, 2), 5);
    Ref<CCFiniteTimeAction> reversed = CCDeccelAmplitude::actionWithAction_duration(waves, 3)->reverse();
    auto* wrapper = dynamic_cast<CCDeccelAmplitude*>(reversed.get());
    ASSERT_TRUE(wrapper);
    // The wrapper keeps its own 3 seconds and does not take the 5 of the effect inside.
    EXPECT_FLOAT_EQ(wrapper->duration(), 3);
    // The effect is not rebuilt backwards but put inside a CCReverseTime.
    EXPECT_TRUE(dynamic_cast<CCReverseTime*>(wrapper->inner()));
}
