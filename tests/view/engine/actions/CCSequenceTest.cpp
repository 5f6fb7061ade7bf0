/*
 * Runs sequences and spawns on a node in virtual frames and checks where the node ends, when each
 * part is updated and how many actions are still running. Scripts are built from moves, places,
 * call blocks and recorders, handed to runAction and then driven by tick. The first tick of a
 * timed action only starts its clock, so the expected frame counts here are one higher than
 * duration divided by frame time suggests.
 */
#include "view/engine/actions/CCSequence.h"

#include "support/ActionTestSupport.h"
#include "view/engine/actions/CCCallBlock.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCMoveTo.h"
#include "view/engine/actions/CCPlace.h"
#include "view/engine/actions/CCSpawn.h"

using Engine_Sequence = ActionTest;

TEST_F(Engine_Sequence, TimedActionOfZeroDurationFinishesOnItsSecondStep)
{
    Ref<CCNode> node = runningNode();
    Ref<Recorder> recorder = Recorder::withDuration(0);
    EXPECT_EQ(recorder->duration(), kCCActionMinimumDuration);
    node->runAction(recorder);
    // The first step delivers 0 and starts the clock; the second, 0.016 s later, is already past
    // the minimum duration and delivers 1, which also removes the action.
    tick(0.016f, 2);
    EXPECT_EQ(recorder->values, (std::vector<float> { 0, 1 }));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

// Frames that do not divide the parts' durations still land every part exactly on its end.
TEST_F(Engine_Sequence, ScriptsEndExactlyAtTheirEndStates)
{
    struct Case {
        const char* name;
        ccTime dt;
        CGPoint end;
        Ref<CCFiniteTimeAction> (*build)();
    };
    // Each end state depends on all parts being applied. With 2 s frames the second frame passes
    // the whole 1.5 s script at once, and still both offsets must count: 10 + 7 = 17 across and 0
    // + 3 = 3 up.
    const Case cases[] = {
        { "two moves", 0.3f, { 30, 40 },
            [] {
                return CCSequence::actions(CCMoveBy::actionWithDuration_position(0.5f, ccp(10, 0)),
                    CCMoveTo::actionWithDuration_position(0.7f, ccp(30, 40)), nullptr);
            } },
        { "frame skipping whole parts", 2.0f, { 17, 3 },
            [] {
                return CCSequence::actions(CCMoveBy::actionWithDuration_position(0.25f, ccp(10, 0)),
                    CCMoveBy::actionWithDuration_position(0.25f, ccp(7, 3)),
                    CCMoveBy::actionWithDuration_position(1, ccp(0, 0)), nullptr);
            } },
        { "place, then move", 1.0f / 60, { -5, 12 },
            [] {
                return CCSequence::actions(CCPlace::actionWithPosition(ccp(100, 100)),
                    CCMoveTo::actionWithDuration_position(1, ccp(-5, 12)), nullptr);
            } },
        { "move, then place", 0.4f, { 1, 2 },
            [] {
                return CCSequence::actions(CCMoveTo::actionWithDuration_position(1, ccp(50, 50)),
                    CCPlace::actionWithPosition(ccp(1, 2)), nullptr);
            } },
        { "spawn with a longer part", 0.15f, { 30, 10 },
            [] {
                // The recorder stretches the spawn to 2 s, so the 1 s move has to hold its end
                // while the longer part runs on.
                return CCSpawn::actions(
                    CCMoveBy::actionWithDuration_position(1, ccp(30, 10)), Recorder::withDuration(2), nullptr);
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<CCNode> node = runningNode();
        Ref<CCFiniteTimeAction> script = c.build();
        node->runAction(script);
        // The first frame only starts the clock; done on the frame whose time reaches the duration.
        int frames = 1;
        for (float elapsed = 0; elapsed < script->duration(); ++frames)
            elapsed += c.dt;
        // All frames but the last are played first, so an action that finishes a frame early is
        // caught as well as one that finishes late.
        tick(c.dt, frames - 1);
        EXPECT_EQ(node->numberOfRunningActions(), 1u);
        tick(c.dt);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        EXPECT_EQ(node->position(), c.end);
    }
}

TEST_F(Engine_Sequence, CallBackFirstRunsInTheFrameTheMoveStarts)
{
    Ref<CCNode> node = runningNode();
    std::vector<std::string> trace;
    Ref<Recorder> move = Recorder::withDuration(1);
    node->runAction(CCSequence::actions(CCCallBlock::actionWithBlock([&] { trace.push_back("call"); }), move, nullptr));
    // runAction alone must not call the block; it waits for the first frame.
    EXPECT_TRUE(trace.empty());
    tick(0.5f);
    EXPECT_EQ(trace, std::vector<std::string> { "call" });
    // The block takes no time, so the move gets its starting 0 in the same frame. The 0.5 s of
    // that frame is not counted towards the move.
    EXPECT_EQ(move->values, std::vector<float> { 0 });
}

TEST_F(Engine_Sequence, CallBackLastRunsAfterTheMoveEnded)
{
    Ref<CCNode> node = runningNode();
    int calls = 0;
    Ref<Recorder> move = Recorder::withDuration(1);
    node->runAction(CCSequence::actions(move, CCCallBlock::actionWithBlock([&] { ++calls; }), nullptr));
    // Two frames of 0.6 s bring the move to 0.6 only. The third reaches 1.2 s, which is cut to 1
    // for the move, and the block runs in that same frame.
    tick(0.6f, 2);
    EXPECT_EQ(calls, 0);
    tick(0.6f);
    EXPECT_EQ(move->values, (std::vector<float> { 0, 0.6f, 1 }));
    EXPECT_EQ(calls, 1);
}

TEST_F(Engine_Sequence, ListsFoldIntoPairs)
{
    Ref<Recorder> a = Recorder::withDuration(1);
    Ref<Recorder> b = Recorder::withDuration(2);
    Ref<Recorder> c = Recorder::withDuration(3);
    // A list of one is returned as the action itself, without a wrapping sequence.
    EXPECT_EQ(CCSequence::actions(a, nullptr), a);
    // The list ends at the first null, so the action after it is not seen and the result is null.
    EXPECT_EQ(CCSequence::actions(nullptr, a), nullptr);
    Ref<CCFiniteTimeAction> three = CCSequence::actionsWithArray({ a, b, c });
    ASSERT_TRUE(dynamic_cast<CCSequence*>(three.get()));
    // The durations add up through the nested pairs: 1 + 2 + 3 = 6.
    EXPECT_FLOAT_EQ(three->duration(), 6);
}

TEST_F(Engine_Sequence, ReversePlaysTheReversedPartsInOppositeOrder)
{
    Ref<CCNode> node = runningNode();
    Ref<CCFiniteTimeAction> there = CCSequence::actions(CCMoveBy::actionWithDuration_position(1, ccp(10, 0)),
        CCMoveBy::actionWithDuration_position(1, ccp(0, 5)), nullptr);
    std::vector<CGPoint> path;
    // There and back take 2 s each. As the first of the nine half-second ticks only starts the
    // clock, path[i] is the position at i * 0.5 s: index 4 is the turning point at 2 s and index 8
    // the end at 4 s.
    node->runAction(CCSequence::actions(there, there->reverse(), nullptr));
    for (int i = 0; i < 9; ++i) {
        tick(0.5f);
        path.push_back(node->position());
    }
    // Back the way it came: first down, then left.
    EXPECT_EQ(path[4], ccp(10, 5));
    EXPECT_EQ(path[6], ccp(10, 0));
    EXPECT_EQ(path[8], ccp(0, 0));
}

TEST_F(Engine_Sequence, CopyStartsFreshAndLeavesTheOriginalAlone)
{
    Ref<CCNode> node = runningNode();
    Ref<CCFiniteTimeAction> original = CCSequence::actions(CCMoveBy::actionWithDuration_position(1, ccp(10, 0)),
        CCMoveBy::actionWithDuration_position(1, ccp(10, 0)), nullptr);
    node->runAction(original);
    // Leaves the original half done at x = 10. In the next three ticks it adds its remaining 10,
    // while the copy starts its own clock and adds the full 20, giving 40.
    tick(1, 2);
    node->runAction(ccCopyAction(*original));
    tick(1, 3);
    EXPECT_EQ(node->position(), ccp(40, 0));
}
