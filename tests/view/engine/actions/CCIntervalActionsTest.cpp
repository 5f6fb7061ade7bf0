// The timed members that change one property of their node, checked at fixed progress values.
#include "platform/foundation/Assert.h"
#include "support/ActionTestSupport.h"
#include "view/engine/actions/CCBezierBy.h"
#include "view/engine/actions/CCBlink.h"
#include "view/engine/actions/CCFadeIn.h"
#include "view/engine/actions/CCFadeTo.h"
#include "view/engine/actions/CCJumpBy.h"
#include "view/engine/actions/CCJumpTo.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCMoveTo.h"
#include "view/engine/actions/CCRepeat.h"
#include "view/engine/actions/CCRotateTo.h"
#include "view/engine/actions/CCScaleBy.h"
#include "view/engine/actions/CCSkewBy.h"
#include "view/engine/actions/CCSkewTo.h"
#include "view/engine/actions/CCTintBy.h"

using Engine_IntervalActions = ActionTest;

namespace {

// Starts the action on the node and applies one progress value, as a frame would.
void applyAt(CCActionInterval& action, CCNode& node, float t)
{
    // The start reads the node's current values, so a test must set its starting position, angle
    // or colour before this call.
    action.startWithTarget(&node);
    action.update(t);
}

} // namespace

TEST_F(Engine_IntervalActions, MovesToAndBy)
{
    Ref<CCNode> node = makeRef<CCNode>();
    // The temporary reference lives until the end of the full expression, so the action outlasts
    // the call.
    applyAt(*CCMoveTo::actionWithDuration_position(1, ccp(100, 50)), *node, 0.5f);
    EXPECT_EQ(node->position(), ccp(50, 25));

    node = runningNode();
    Ref<CCMoveBy> by = CCMoveBy::actionWithDuration_position(1, ccp(10, 0));
    node->runAction(by);
    // Three frames stand at 0, 0.5 and 1 s, as the first one just starts the clock.
    tick(0.5f, 3);
    // The copy is made after a run and must start from where the node is now, 10 + 10 = 20; with
    // the old starting point it would end at 10 again.
    node->runAction(ccCopyAction(*by));
    tick(0.5f, 3);
    EXPECT_EQ(node->position(), ccp(20, 0));
    // A move to a fixed place does not know where it would have to go back to, so asking for its
    // reverse fails an assertion.
    EXPECT_THROW(CCMoveTo::actionWithDuration_position(1, ccp(0, 0))->reverse(), platform::AssertionFailedException);
}

TEST_F(Engine_IntervalActions, RotateToTurnsTheShortWay)
{
    struct Case {
        // Whole turns are dropped from the start angle and the way is then cut to at most half a
        // turn. From 350 to 10 is -340, so it turns +20 and ends at 370; from 10 to 350 it turns
        // -20 and ends at -10. From -350 the target is a full turn away, so nothing moves, and 720
        // counts as 0.
        float from, to, endRotation;
    } cases[] = { { 350, 10, 370 }, { -350, 10, -350 }, { 10, 350, -10 }, { 720, 90, 90 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Ref<CCNode> node = makeRef<CCNode>();
        node->setRotation(c.from);
        applyAt(*CCRotateTo::actionWithDuration_angle(1, c.to), *node, 1);
        EXPECT_FLOAT_EQ(node->rotation(), c.endRotation);
    }
}

TEST_F(Engine_IntervalActions, SkewToFoldsXByHalfATurnAndYByAWholeOne)
{
    Ref<CCNode> node = makeRef<CCNode>();
    node->setSkewX(200);
    node->setSkewY(200);
    // Progress 0 shows the starting values as the action has folded them: 200 - 180 = 20 for x,
    // while 200 is less than a whole turn and stays for y.
    applyAt(*CCSkewTo::actionWithDuration_skewX_skewY(1, 30, 200), *node, 0);
    EXPECT_FLOAT_EQ(node->skewX(), 20);
    EXPECT_FLOAT_EQ(node->skewY(), 200);
}

TEST_F(Engine_IntervalActions, SkewByCopiedAfterARunKeepsItsChange)
{
    Ref<CCNode> node = makeRef<CCNode>();
    node->setSkewX(10);
    Ref<CCSkewBy> skew = CCSkewBy::actionWithDuration_skewX_skewY(1, 5, 0);
    applyAt(*skew, *node, 1);
    EXPECT_FLOAT_EQ(node->skewX(), 15);
    // The copy has to carry the change of 5, not anything the first run worked out from its start
    // at 10: 15 + 5 = 20.
    applyAt(*ccCopyAction(*skew), *node, 1);
    EXPECT_FLOAT_EQ(node->skewX(), 20);
}

TEST_F(Engine_IntervalActions, JumpByHopsAboveTheLine)
{
    // Two hops share the progress, so each takes half of it: the tops are at 0.25 and 0.75 and the
    // node touches the line at 0, 0.5 and 1.
    const float heightAt[][2] = { { 0, 0 }, { 0.25f, 50 }, { 0.5f, 0 }, { 0.75f, 50 }, { 1, 0 } };
    for (const auto& [t, height] : heightAt) {
        SCOPED_TRACE(t);
        // A new node for each value, since the action adds to the position it finds at its start.
        Ref<CCNode> node = makeRef<CCNode>();
        node->setPosition(ccp(5, 7));
        applyAt(*CCJumpBy::actionWithDuration_position_height_jumps(1, ccp(100, 0), 50, 2), *node, t);
        EXPECT_FLOAT_EQ(node->position().x, 5 + 100 * t);
        EXPECT_FLOAT_EQ(node->position().y, 7 + height);
    }
}

TEST_F(Engine_IntervalActions, RepeatedJumpToLandsOnItsDestinationEveryRound)
{
    Ref<CCNode> node = runningNode();
    node->setPosition(ccp(40, 0));
    node->runAction(
        CCRepeat::actionWithAction_times(CCJumpTo::actionWithDuration_position_height_jumps(1, ccp(0, 20), 10, 1), 2));
    // The first round ends here. The second starts on the destination and has no way left to go;
    // if it reused the first round's way of (-40, 20), it would land on (-40, 40).
    tick(0.5f, 3);
    EXPECT_EQ(node->position(), ccp(0, 20));
    tick(0.5f, 2);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->position(), ccp(0, 20));
}

TEST_F(Engine_IntervalActions, BezierWithControlPointsOnTheEndFollowsTheStraightLine)
{
    // With all three points equal, the curve is (1 - (1 - t)^3) times (60, 30): the speed varies
    // but y stays half of x. At t = 0.5 that is 0.875 x 60 = 52.5 and 26.25.
    ccBezierConfig config { { 60, 30 }, { 60, 30 }, { 60, 30 } };
    for (float t : { 0.0f, 0.2f, 0.5f, 0.9f, 1.0f }) {
        SCOPED_TRACE(t);
        Ref<CCNode> node = makeRef<CCNode>();
        node->setPosition(ccp(10, 10));
        applyAt(*CCBezierBy::actionWithDuration_bezier(1, config), *node, t);
        CGPoint moved = ccpSub(node->position(), ccp(10, 10));
        EXPECT_NEAR(moved.y, moved.x / 2, 1e-4);
        EXPECT_GE(moved.x, 0);
        // The small excess leaves room for float rounding at t = 1.
        EXPECT_LE(moved.x, 60.0001f);
    }
}

TEST_F(Engine_IntervalActions, ScaleByMultipliesAndItsReverseDivides)
{
    Ref<CCNode> node = makeRef<CCNode>();
    node->setScale(1.5f);
    Ref<CCScaleBy> scale = CCScaleBy::actionWithDuration_scale(1, 2);
    applyAt(*scale, *node, 1);
    EXPECT_FLOAT_EQ(node->scaleX(), 3);
    // Starts from the scale of 3 reached above, so halving must give back 1.5.
    applyAt(*ccReverseAction(*scale), *node, 1);
    EXPECT_FLOAT_EQ(node->scale(), 1.5f);
}

TEST_F(Engine_IntervalActions, BlinkShowsTheSecondHalfOfEverySlice)
{
    Ref<CCNode> node = makeRef<CCNode>();
    Ref<CCBlink> blink = CCBlink::actionWithDuration_blinks(3, 3);
    blink->startWithTarget(node.get());
    // Three blinks make slices of a third each. In the first, 0.1 lies before the middle at about
    // 0.167 and is hidden, 0.25 lies after it and is visible; the other pairs do the same for
    // slices two and three.
    const float visibleAt[][2] = { { 0.1f, 0 }, { 0.25f, 1 }, { 0.4f, 0 }, { 0.6f, 1 }, { 0.7f, 0 }, { 0.95f, 1 } };
    for (const auto& [t, visible] : visibleAt) {
        blink->update(t);
        EXPECT_EQ(node->visible(), visible != 0) << t;
    }
}

TEST_F(Engine_IntervalActions, FadesTruncateAndSaturate)
{
    // 255 x 0.5 = 127.5 becomes 127 and 255 x 0.999 = 254.7 becomes 254. Progress outside 0...1
    // must be held before it goes into a byte, as 1.2 would give 306.
    const float opacityAt[][2] = { { 0, 0 }, { 0.5f, 127 }, { 0.999f, 254 }, { 1, 255 }, { 1.2f, 255 }, { -0.1f, 0 } };
    for (const auto& [t, opacity] : opacityAt) {
        Ref<ColorNode> node = makeRef<ColorNode>();
        applyAt(*CCFadeIn::actionWithDuration(1), *node, t);
        EXPECT_EQ(node->opacity(), opacity) << t;
    }
    Ref<ColorNode> node = makeRef<ColorNode>();
    node->setOpacity(200);
    // From 200 to 100, halfway.
    applyAt(*CCFadeTo::actionWithDuration_opacity(1, 100), *node, 0.5f);
    EXPECT_EQ(node->opacity(), 150);
    // Only nodes with a colour can be faded.
    EXPECT_THROW(applyAt(*CCFadeIn::actionWithDuration(1), *makeRef<CCNode>(), 0), platform::AssertionFailedException);
}

TEST_F(Engine_IntervalActions, TintByAndItsReverseComeBack)
{
    Ref<ColorNode> node = makeRef<ColorNode>();
    node->setColor(ccc3(200, 10, 250));
    Ref<CCTintBy> tint = CCTintBy::actionWithDuration_red_green_blue(1, -100, -20, 20);
    applyAt(*tint, *node, 1);
    // Green would be 10 - 20 = -10 and blue 250 + 20 = 270.
    EXPECT_EQ(node->color(), ccc3(100, 0, 255)); // held to the byte range
    // What was cut off at 0 and 255 cannot be won back, so the reverse gets a colour that stays in
    // range: (100 + 100, 10 + 20, 200 - 20).
    node->setColor(ccc3(100, 10, 200));
    applyAt(*ccReverseAction(*tint), *node, 1);
    EXPECT_EQ(node->color(), ccc3(200, 30, 180));
}
