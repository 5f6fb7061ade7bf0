/*
 * Runs repeating, looping, sped-up and time-reversed actions frame by frame and checks when they
 * finish and where they leave the node. The first tick after a start counts as time 0, so a run
 * takes one frame more than its duration divided by dt. Most of the expectations concern the
 * borders between rounds, where time could be lost or a round played too often or too seldom.
 */
#include "view/engine/actions/CCRepeat.h"

#include "support/ActionTestSupport.h"
#include "view/engine/actions/CCCallBlock.h"
#include "view/engine/actions/CCFadeOut.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCRepeatForever.h"
#include "view/engine/actions/CCReverseTime.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/actions/CCSpeed.h"

#include <cmath>

using Engine_Repeat = ActionTest;

// The rounds' shares of the whole add up to 1 only approximately in floats; every
// count and frame rate must still finish, on time, exactly at the end position.
TEST_F(Engine_Repeat, RepeatFinishesOnTimeExactlyAtTheEnd)
{
    struct Case {
        uint32_t times;
        ccTime roundSeconds;
        ccTime dt;
    };
    // The last case has a frame of 2.5 s, longer than two rounds, so a single update must carry
    // the node across several of them.
    const Case cases[] = { { 1, 1, 0.25f }, { 2, 1, 0.25f }, { 3, 1, 1.0f / 60 }, { 3, 0.1f, 1.0f / 30 },
        { 7, 0.3f, 0.05f }, { 10, 0.1f, 1.0f / 60 }, { 5, 1, 2.5f } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.times << " x " << c.roundSeconds << " s at dt " << c.dt);
        Ref<CCNode> node = runningNode();
        Ref<CCRepeat> repeat = CCRepeat::actionWithAction_times(
            CCMoveBy::actionWithDuration_position(c.roundSeconds, ccp(10, -3)), c.times);
        node->runAction(repeat);
        // The first frame only starts the clock; done on the frame whose time reaches the duration.
        int frames = 1;
        // Adds dt up in floats, step by step, instead of dividing, so that rounding is part of the
        // count. For 2 rounds of 1 s at 0.25 s, 8 steps reach 2 and frames ends at 9: still
        // running after 8 ticks, done after the ninth.
        for (float elapsed = 0; elapsed < repeat->duration(); ++frames)
            elapsed += c.dt;
        tick(c.dt, frames - 1);
        EXPECT_EQ(node->numberOfRunningActions(), 1u);
        tick(c.dt);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        // Compared exactly: the last round must be brought to its very end, whatever the shares
        // add up to.
        EXPECT_EQ(node->position(), ccp(10.0f * c.times, -3.0f * c.times));
    }
}

TEST_F(Engine_Repeat, RepeatOfAFadeEndsAtTheFadesEnd)
{
    Ref<ColorNode> node = runningNode<ColorNode>();
    node->runAction(CCRepeat::actionWithAction_times(CCFadeOut::actionWithDuration(1), 2));
    tick(0.5f, 5);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // Ending must not start another round, which would set the opacity back to 255.
    EXPECT_EQ(node->opacity(), 0);
}

TEST_F(Engine_Repeat, InstantActionIsPerformedTheGivenNumberOfTimes)
{
    for (uint32_t times : { 0u, 1u, 3u }) {
        SCOPED_TRACE(times);
        Ref<CCNode> node = runningNode();
        int calls = 0;
        Ref<CCRepeat> repeat = CCRepeat::actionWithAction_times(CCCallBlock::actionWithBlock([&] { ++calls; }), times);
        node->runAction(repeat);
        EXPECT_EQ(calls, times > 0 ? 1 : 0); // starting performs the first round
        tick(0.1f, 2);
        // The ticks bring the rounds that are left, none of them for 0 or 1.
        EXPECT_EQ(calls, static_cast<int>(times));
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        // Copies and reverses keep the count the repeat was built with.
        calls = 0;
        node->runAction(ccCopyAction(*repeat));
        node->runAction(repeat->reverse());
        tick(0.1f, 2);
        // Copy and reverse run side by side on the same counter, hence twice the count.
        EXPECT_EQ(calls, 2 * static_cast<int>(times));
    }
}

TEST_F(Engine_Repeat, ZeroRoundsOfATimedActionChangeNothing)
{
    Ref<ColorNode> node = runningNode<ColorNode>();
    // Without a round the whole lasts no time, although the fade inside takes 1 s; it is done at
    // the first tick and must not jump to the fade's end.
    node->runAction(CCRepeat::actionWithAction_times(CCFadeOut::actionWithDuration(1), 0));
    tick(0.1f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->opacity(), 255);
}

TEST_F(Engine_Repeat, RepeatForeverCarriesTheOvershootIntoTheNextRound)
{
    Ref<CCNode> node = runningNode();
    Ref<CCRepeatForever> loop
        = CCRepeatForever::actionWithAction(CCMoveBy::actionWithDuration_position(1, ccp(100, 0)));
    node->runAction(loop);
    tick(0.4f, 4); // 0, 0.4, 0.8, then 1.2: the second round already 0.2 s in
    EXPECT_FLOAT_EQ(loop->innerAction()->elapsed(), 0.2f);
    EXPECT_FLOAT_EQ(node->position().x, 120);
    // Another 40 s, 41.2 s in all, which puts x at about 4120. A loop that began each round at 0
    // would fall behind by the overshoot every time.
    tick(0.4f, 100);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_NEAR(node->position().x, 100 * (1.2f + 0.4f * 100), 0.05f); // no time lost at 100 restarts
}

TEST_F(Engine_Repeat, SpeedScalesTheInnerTime)
{
    Ref<CCNode> node = runningNode();
    node->runAction(CCSpeed::actionWithAction_speed(CCMoveBy::actionWithDuration_position(1, ccp(8, 0)), 2));
    // The second frame is at 0.25 s, which is 0.5 s for the inner move: half of 8. One more frame
    // brings the inner time to 1 s and ends it after half its normal duration.
    tick(0.25f, 2);
    EXPECT_FLOAT_EQ(node->position().x, 4);
    tick(0.25f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(node->position().x, 8);
}

TEST_F(Engine_Repeat, ReverseTimePlaysTheActionBackwards)
{
    Ref<Recorder> inner = Recorder::withDuration(1);
    Ref<CCNode> node = runningNode();
    node->runAction(CCReverseTime::actionWithAction(inner));
    tick(0.25f, 5);
    // The inner action gets 1 minus the progress, so it starts at its end and finishes exactly on
    // 0.
    EXPECT_EQ(inner->values, (std::vector<float> { 1, 0.75f, 0.5f, 0.25f, 0 }));
}
