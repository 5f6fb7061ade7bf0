/*
 * Checks the easing actions first as functions from progress to progress, then as actions run on a
 * node. The curve checks build a fresh easing around a Recorder, feed it one progress value
 * directly and read back what the inner action received, so no frames are involved. The later
 * checks run eased moves tick by tick and look at the node's position. A curve is passed around as
 * a Wrap, a function that puts an easing around an interval action, so one loop can serve easings
 * with and without a rate.
 */
#include "view/engine/actions/CCActionEase.h"

#include "platform/foundation/Assert.h"
#include "support/ActionTestSupport.h"
#include "view/engine/actions/CCEaseBackIn.h"
#include "view/engine/actions/CCEaseBackInOut.h"
#include "view/engine/actions/CCEaseBackOut.h"
#include "view/engine/actions/CCEaseBounceIn.h"
#include "view/engine/actions/CCEaseBounceInOut.h"
#include "view/engine/actions/CCEaseBounceOut.h"
#include "view/engine/actions/CCEaseElasticIn.h"
#include "view/engine/actions/CCEaseElasticInOut.h"
#include "view/engine/actions/CCEaseElasticOut.h"
#include "view/engine/actions/CCEaseExponentialIn.h"
#include "view/engine/actions/CCEaseExponentialInOut.h"
#include "view/engine/actions/CCEaseExponentialOut.h"
#include "view/engine/actions/CCEaseIn.h"
#include "view/engine/actions/CCEaseInOut.h"
#include "view/engine/actions/CCEaseOut.h"
#include "view/engine/actions/CCEaseSineIn.h"
#include "view/engine/actions/CCEaseSineInOut.h"
#include "view/engine/actions/CCEaseSineOut.h"
#include "view/engine/actions/CCMoveBy.h"

#include <cmath>
#include <functional>

using Engine_ActionEase = ActionTest;

namespace {

using Wrap = std::function<Ref<CCActionEase>(const Ref<CCActionInterval>&)>;

// The value the curve hands its inner action at progress t.
float eased(const Wrap& wrap, float t)
{
    // The duration of 2 does not affect the result, because update() takes progress from 0 to 1
    // and not seconds.
    Ref<Recorder> inner = Recorder::withDuration(2);
    Ref<CCActionEase> ease = wrap(inner);
    Ref<CCNode> node = makeRef<CCNode>();
    ease->startWithTarget(node.get());
    ease->update(t);
    return inner->last();
}

// Each factory returns its own class. Storing the lambda in a Wrap converts that to
// Ref<CCActionEase>, which lets different easings share one table.
template <typename T> Wrap plain()
{
    return [](const Ref<CCActionInterval>& inner) { return T::actionWithAction(inner); };
}
// The rate is captured by value, so the Wrap stays usable after this function has returned.
template <typename T> Wrap withRate(float rate)
{
    return [rate](const Ref<CCActionInterval>& inner) { return T::actionWithAction_rate(inner, rate); };
}

struct Point {
    float t;
    float expected;
    float tolerance = 0; // 0: exact
};

} // namespace

TEST_F(Engine_ActionEase, CurvesPassTheirValuesAtFixedPoints)
{
    // The bounce-out curve touches 1 at these three moments. Between the first two it sinks to
    // 0.75 at 0.54545456, which is 1.5 / 2.75. Bounce in is the mirror image, so at 1 - 0.54545456
    // it must give 1 - 0.75 = 0.25.
    const float landing1 = 1 / 2.75f, landing2 = 2 / 2.75f, landing3 = 2.5f / 2.75f;
    // In-out with rate 2 gives 0.5 * (2 * 0.25)^2 = 0.125 at 0.25 and 1 - 0.125 = 0.875 at 0.75.
    // Exponential in gives 2^(10 * (t - 1)) - 0.001, so it ends on 0.999, while exponential in-out
    // starts at 0.5 * 2^-10 and not at 0. For elastic out the sine factor is 1 at 0.15, which
    // leaves 1 + 2^-1.5.
    struct Curve {
        const char* name;
        Wrap wrap;
        std::vector<Point> points;
    } curves[] = {
        { "in 1", withRate<CCEaseIn>(1), { { 0.3f, 0.3f }, { 1, 1 } } },
        { "in 0.5", withRate<CCEaseIn>(0.5f), { { 0.25f, 0.5f }, { 0.81f, 0.9f, 1e-6f } } },
        { "out 2", withRate<CCEaseOut>(2), { { 0.25f, 0.5f }, { 1, 1 } } },
        { "in-out 2", withRate<CCEaseInOut>(2),
            { { 0, 0 }, { 0.25f, 0.125f }, { 0.5f, 0.5f }, { 0.75f, 0.875f }, { 1, 1 } } },
        { "in-out 3", withRate<CCEaseInOut>(3), { { 0.25f, 0.0625f }, { 0.5f, 0.5f }, { 0.75f, 0.9375f }, { 1, 1 } } },
        { "in-out 2.5", withRate<CCEaseInOut>(2.5f),
            { { 0.5f, 0.5f }, { 0.75f, 1 - 0.5f * std::pow(0.5f, 2.5f), 1e-6f }, { 1, 1 } } },
        { "exponential in", plain<CCEaseExponentialIn>(),
            { { 0, 0 }, { 0.5f, 0.03125f - 0.001f, 1e-7f }, { 1, 0.999f } } },
        { "exponential out", plain<CCEaseExponentialOut>(), { { 0, 0 }, { 0.5f, 0.96875f }, { 1, 1 } } },
        { "exponential in-out", plain<CCEaseExponentialInOut>(),
            { { 0, 0.00048828125f }, { 0.5f, 0.5f }, { 1, 1 - 0.00048828125f } } },
        { "sine in", plain<CCEaseSineIn>(), { { 0, 0 }, { 0.5f, 0.29289322f, 1e-6f }, { 1, 1, 1e-6f } } },
        { "sine out", plain<CCEaseSineOut>(), { { 0, 0 }, { 0.5f, 0.70710678f, 1e-6f }, { 1, 1, 1e-6f } } },
        { "sine in-out", plain<CCEaseSineInOut>(), { { 0, 0 }, { 0.5f, 0.5f, 1e-6f }, { 1, 1 } } },
        { "back in", plain<CCEaseBackIn>(), { { 0, 0 }, { 0.4f, -0.09935168f, 1e-6f }, { 1, 1, 1e-6f } } },
        { "back out", plain<CCEaseBackOut>(), { { 0, 0, 1e-6f }, { 0.6f, 1.09935168f, 1e-6f }, { 1, 1 } } },
        { "back in-out", plain<CCEaseBackInOut>(), { { 0, 0 }, { 0.5f, 0.5f, 1e-6f }, { 1, 1 } } },
        { "bounce out", plain<CCEaseBounceOut>(),
            { { 0, 0 }, { landing1, 1, 1e-6f }, { 0.54545456f, 0.75f }, { landing2, 1, 1e-6f }, { landing3, 1, 1e-6f },
                { 1, 1, 1e-6f } } },
        { "bounce in", plain<CCEaseBounceIn>(), { { 0, 0, 1e-6f }, { 1 - 0.54545456f, 0.25f, 1e-6f }, { 1, 1 } } },
        { "bounce in-out", plain<CCEaseBounceInOut>(), { { 0, 0, 1e-6f }, { 0.5f, 0.5f }, { 1, 1, 1e-6f } } },
        { "elastic out", plain<CCEaseElasticOut>(), { { 0, 0 }, { 0.15f, 1 + std::exp2(-1.5f), 1e-6f }, { 1, 1 } } },
        { "elastic in", plain<CCEaseElasticIn>(), { { 0, 0 }, { 0.85f, -std::exp2(-1.5f), 1e-6f }, { 1, 1 } } },
        { "elastic in-out", plain<CCEaseElasticInOut>(), { { 0, 0 }, { 0.5f, 0.5f, 1e-6f }, { 1, 1 } } },
    };
    for (const Curve& curve : curves) {
        for (const Point& p : curve.points) {
            SCOPED_TRACE(testing::Message() << curve.name << " at " << p.t);
            float value = eased(curve.wrap, p.t);
            // A row without a third number must be met bit for bit. The tolerance is for values
            // that go through sines, powers or rounded fractions.
            if (p.tolerance == 0)
                EXPECT_EQ(value, p.expected);
            else
                EXPECT_NEAR(value, p.expected, p.tolerance);
        }
    }
}

TEST_F(Engine_ActionEase, OvershootingCurvesReachTheInnerActionUnclamped)
{
    // Both start at the far end of the range, so the samples alone decide the extremes.
    float lowest = 1, highest = 0;
    for (int i = 0; i <= 100; ++i) {
        lowest = std::min(lowest, eased(plain<CCEaseBackIn>(), i / 100.0f));
        highest = std::max(highest, eased(plain<CCEaseBackOut>(), i / 100.0f));
    }
    // Back in dips about a tenth below 0 and back out rises as far above 1. Clamping progress to
    // 0..1 would turn these into 0 and 1.
    EXPECT_NEAR(lowest, -0.1f, 0.001f);
    EXPECT_NEAR(highest, 1.1f, 0.001f);
    float elasticHighest = 0;
    // The sample i = 15 falls on t = 0.15, where the curve is at 1 + 2^-1.5, about 1.35 and so
    // above the limit below.
    for (int i = 1; i < 100; ++i)
        elasticHighest = std::max(elasticHighest, eased(plain<CCEaseElasticOut>(), i / 100.0f));
    EXPECT_GT(elasticHighest, 1.3f);
}

TEST_F(Engine_ActionEase, ElasticInOutWithoutAPeriodTakesTheWiderOne)
{
    Ref<Recorder> inner = Recorder::withDuration(1);
    // A period of 0 stands for "not given". The easing then takes 0.3 * 1.5 = 0.45.
    Ref<CCEaseElasticInOut> ease = CCEaseElasticInOut::actionWithAction_period(inner, 0);
    ease->startWithTarget(makeRef<CCNode>().get());
    ease->update(0.6f);
    EXPECT_EQ(ease->period(), 0.45000002f);
    // At 0.6 the second half has run for 2 * 0.6 - 1 = 0.2. The swing is then 0.5 * 2^(-10 * 0.2)
    // = 0.125, and the sine is taken at 0.2 - 0.45 / 4 = 0.0875.
    EXPECT_NEAR(inner->last(), 1 + 0.125 * std::sin(0.0875 * 2 * M_PI / 0.45), 1e-5); // 1.0625 with 0.3
}

TEST_F(Engine_ActionEase, EasedMoveRunsOverTheInnerDurationAndEndsOnTheCurvesEnd)
{
    struct Case {
        const char* name;
        Wrap wrap;
        float endX;
    } cases[] = { { "in", withRate<CCEaseIn>(0.5f), 100 }, { "exponential out", plain<CCEaseExponentialOut>(), 100 },
        { "exponential in stops short", plain<CCEaseExponentialIn>(), 99.9f },
        { "bounce in-out", plain<CCEaseBounceInOut>(), 100 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CCNode> node = runningNode();
        Ref<CCActionEase> ease = c.wrap(CCMoveBy::actionWithDuration_position(2, ccp(100, 0)));
        EXPECT_EQ(ease->duration(), 2);
        node->runAction(ease);
        // An action's first step counts as progress 0, so four ticks of 0.5 reach only 1.5 of the
        // 2 seconds. The fifth tick ends the action.
        tick(0.5f, 4);
        EXPECT_EQ(node->numberOfRunningActions(), 1u);
        tick(0.5f);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        // The last curve value is final: exponential in stops at 0.999 * 100 = 99.9, and nothing
        // moves the node on to the full distance.
        EXPECT_NEAR(node->position().x, c.endX, 1e-4f);
    }
}

// There are two ways to reverse an easing. Ease in keeps its class and inverts its rate, while the
// sine, bounce and elastic curves swap between their in and out classes.
TEST_F(Engine_ActionEase, ReversesPickTheMirroredCurve)
{
    Ref<CCActionInterval> move = CCMoveBy::actionWithDuration_position(1, ccp(10, 0));
    Ref<CCFiniteTimeAction> easeIn = CCEaseIn::actionWithAction_rate(move, 2)->reverse();
    ASSERT_TRUE(dynamic_cast<CCEaseIn*>(easeIn.get()));
    // The inverse of rate 2 is 1 / 2.
    EXPECT_EQ(static_cast<CCEaseIn*>(easeIn.get())->rate(), 0.5f);
    EXPECT_TRUE(dynamic_cast<CCEaseSineOut*>(CCEaseSineIn::actionWithAction(move)->reverse().get()));
    EXPECT_TRUE(dynamic_cast<CCEaseBounceIn*>(CCEaseBounceOut::actionWithAction(move)->reverse().get()));
    Ref<CCFiniteTimeAction> elastic = CCEaseElasticIn::actionWithAction_period(move, 0.4f)->reverse();
    ASSERT_TRUE(dynamic_cast<CCEaseElasticOut*>(elastic.get()));
    // The period has to be carried over, or the mirrored curve would swing at a different pace.
    EXPECT_EQ(static_cast<CCEaseElasticOut*>(elastic.get())->period(), 0.4f);
    // The common elastic class has no counterpart to choose, so reversing it asserts.
    EXPECT_THROW(CCEaseElastic::actionWithAction(move)->reverse(), platform::AssertionFailedException);

    // The inner action is reversed too: the eased reverse moves back.
    Ref<CCNode> node = runningNode();
    node->runAction(easeIn);
    // The ticks give progress 0, 0.5 and 1, which completes the one-second move.
    tick(0.5f, 3);
    EXPECT_FLOAT_EQ(node->position().x, -10);
}
