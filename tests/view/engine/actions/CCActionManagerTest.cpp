/*
 * Checks how the action manager steps actions when actions, targets or the manager itself change
 * during a frame. Recorders note each progress value they receive, so a list of values shows in
 * which frames an action was stepped. An action's first step has progress 0 whatever the tick
 * length, and time counts from the second step on. Many tests put a call-back in a sequence, which
 * makes the change happen in the middle of the manager's own loop.
 */
#include "view/engine/actions/CCActionManager.h"

#include "platform/foundation/Assert.h"
#include "support/ActionTestSupport.h"
#include "view/engine/actions/CCCallBlock.h"
#include "view/engine/actions/CCCallBlockN.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/actions/CCSequence.h"
#include "view/engine/support/CCArray.h"

using Engine_ActionManager = ActionTest;

TEST_F(Engine_ActionManager, StepsActionsInsideTheSchedulerTick)
{
    Ref<CCNode> node = runningNode();
    Ref<Recorder> recorder = Recorder::withDuration(1);
    node->runAction(recorder);
    EXPECT_TRUE(recorder->values.empty()); // started at once, first stepped by the next frame
    // Three ticks give two elapsed intervals, 0.25 and 0.5, after the first step at 0.
    tick(0.25f, 3);
    EXPECT_EQ(recorder->values, (std::vector<float> { 0, 0.25f, 0.5f }));
}

TEST_F(Engine_ActionManager, FinishedActionIsStoppedOnceAndTheNextOneStillStepsThatFrame)
{
    Ref<CCNode> node = runningNode();
    Ref<Recorder> shortOne = Recorder::withDuration(0.5f);
    Ref<Recorder> longOne = Recorder::withDuration(2);
    node->runAction(shortOne);
    node->runAction(longOne);
    // The second tick ends the short action. The long one then moves down to its place in the
    // list, and a loop that simply went on to the next index would miss it for this frame.
    tick(0.5f, 2);
    EXPECT_EQ(shortOne->stops, 1);
    EXPECT_EQ(shortOne->last(), 1.0f);
    EXPECT_EQ(longOne->values.size(), 2u); // moved into the freed slot, still stepped
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    tick(0.5f, 4);
    // Finished actions are dropped, so later frames must not stop the short one again.
    EXPECT_EQ(shortOne->stops, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(Engine_ActionManager, PausedTargetStandsStillAndContinuesAfterResume)
{
    Ref<CCNode> node = runningNode();
    node->runAction(CCMoveBy::actionWithDuration_position(1, ccp(100, 0)));
    tick(0.25f, 2); // progress 0, 0.25
    manager().pauseTarget(node.get());
    // A new action on a paused target waits with its siblings, whatever it asks for.
    Ref<Recorder> recorder = Recorder::withDuration(1);
    // The flag false asks for an unpaused start, but pausing belongs to the target and the
    // existing record decides.
    manager().addAction_target_paused(recorder.get(), node.get(), false);
    tick(0.25f, 4);
    EXPECT_FLOAT_EQ(node->position().x, 25);
    EXPECT_TRUE(recorder->values.empty());
    EXPECT_EQ(node->numberOfRunningActions(), 2u); // paused actions still count
    manager().resumeTarget(node.get());
    // The move continues from 0.25 with 0.5, 0.75 and 1. The four paused ticks are not caught up.
    tick(0.25f, 3);
    EXPECT_FLOAT_EQ(node->position().x, 100);
}

TEST_F(Engine_ActionManager, TagsFindAndRemoveTheFirstMatchOnly)
{
    Ref<CCNode> node = runningNode();
    Ref<Recorder> first = Recorder::withDuration(1);
    Ref<Recorder> second = Recorder::withDuration(1);
    first->setTag(7);
    second->setTag(7);
    node->runAction(first);
    node->runAction(second);
    // Actions are searched in the order they were added, so the second one with tag 7 shows up
    // only after the first is gone.
    EXPECT_EQ(node->getActionByTag(7), first.get());
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), second.get());
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    EXPECT_EQ(node->getActionByTag(8), nullptr);
    // The invalid tag marks actions without a tag, so searching for it is an error and not a
    // search without result.
    EXPECT_THROW(node->getActionByTag(kCCActionTagInvalid), platform::AssertionFailedException);
}

TEST_F(Engine_ActionManager, RunningTheSameActionTwiceIsAnAssertion)
{
    Ref<CCNode> node = runningNode();
    Ref<Recorder> recorder = Recorder::withDuration(1);
    node->runAction(recorder);
    // A second run would list the same object twice and step it twice per frame.
    EXPECT_THROW(node->runAction(recorder), platform::AssertionFailedException);
}

TEST_F(Engine_ActionManager, CountIsZeroForUnknownTargetsAndAfterTheLastActionEnds)
{
    Ref<CCNode> node = runningNode();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    node->runAction(Recorder::withDuration(0.5f));
    tick(0.5f, 2);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(Engine_ActionManager, ActionAddedDuringAFrameIsSteppedInThatFrameFromProgressZero)
{
    Ref<CCNode> stepped = runningNode();
    Ref<CCNode> later = runningNode();
    Ref<Recorder> toSelf = Recorder::withDuration(1);
    Ref<Recorder> toLater = Recorder::withDuration(1);
    // The empty call only gives `stepped` its record before `later` gets one, which fixes the
    // order of their turns.
    stepped->runAction(CCCallBlock::actionWithBlock([&] {}));
    later->runAction(Recorder::withDuration(5)); // gives `later` a record behind `stepped`
    stepped->runAction(CCSequence::actions(Recorder::withDuration(0.1f), CCCallBlock::actionWithBlock([&] {
        stepped->runAction(toSelf);
        later->runAction(toLater);
    }),
        nullptr));
    // The sequence's recorder lasts 0.1, so the call-back fires on the second tick. `stepped` is
    // then in the middle of its turn and `later` is still to come, and both new actions get their
    // first step in that same frame.
    tick(0.1f, 2);
    EXPECT_EQ(toSelf->values, std::vector<float> { 0 });
    EXPECT_EQ(toLater->values, std::vector<float> { 0 });
}

TEST_F(Engine_ActionManager, StepThatStopsAllActionsOfItsTargetFinishesOnALiveAction)
{
    Ref<CCNode> node = runningNode();
    Ref<Recorder> sibling = Recorder::withDuration(1);
    Ref<Recorder> afterStop = Recorder::withDuration(1);
    // The sequence is held only by the manager when its call-back removes it.
    node->runAction(CCSequence::actions(
        CCCallBlockN::actionWithBlock([](CCNode* target) { target->stopAllActions(); }), afterStop, nullptr));
    node->runAction(sibling);
    // The first tick runs the call-back, which removes the sequence while it is being stepped. The
    // manager has to hold the action until the step returns, as the sequence still starts its
    // second part.
    tick(0.1f);
    EXPECT_EQ(afterStop->values, std::vector<float> { 0 }); // the sequence went on after the removal
    EXPECT_TRUE(sibling->values.empty());
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    tick(0.1f);
    // After that frame the sequence is gone, so no second value arrives.
    EXPECT_EQ(afterStop->values.size(), 1u);
}

TEST_F(Engine_ActionManager, RecordEmptiedDuringItsTurnSurvivesWhenRefilled)
{
    Ref<CCNode> node = runningNode();
    Ref<Recorder> replacement = Recorder::withDuration(1);
    node->runAction(CCSequence::actions(CCCallBlockN::actionWithBlock([&](CCNode* target) {
        // Stopping everything empties the target's record in the middle of its turn, and the next
        // line fills it again. Whether to delete the record must be decided after the step, or the
        // replacement would be lost.
        target->stopAllActions();
        target->runAction(replacement);
    }),
        Recorder::withDuration(1), nullptr));
    tick(0.25f, 3);
    // The first value belongs to the very frame in which the call-back ran, so no frame is
    // skipped.
    EXPECT_EQ(replacement->values, (std::vector<float> { 0, 0.25f, 0.5f }));
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(Engine_ActionManager, ActionRemovingItsOwnTargetFromTheTreeSurvivesAndReleasesIt)
{
    Ref<CCNode> parent = runningNode();
    Weak<CCNode> watched;
    Ref<Recorder> after = Recorder::withDuration(1);
    {
        Ref<CCNode> child = makeRef<CCNode>();
        parent->addChild(child); // the parent owns it, and it is now running
        // A weak reference does not keep the child alive. Once the block ends, this test holds no
        // strong reference to it.
        watched = child;
        child->runAction(CCSequence::actions(
            CCCallBlockN::actionWithBlock([](CCNode* target) { target->removeFromParentAndCleanup(true); }), after,
            nullptr));
    }
    tick(0.1f);
    // Removal takes away the parent's reference, so the manager's own hold must last until the
    // child's turn is over.
    EXPECT_EQ(after->values, std::vector<float> { 0 }); // ran on a live node after the removal
    EXPECT_TRUE(watched.expired()); // and the node went once the frame let go of it
    EXPECT_EQ(parent->children()->count(), 0u);
}

TEST_F(Engine_ActionManager, PurgingTheManagerFromAStepIsSafe)
{
    Ref<CCNode> node = runningNode();
    Ref<Recorder> sibling = Recorder::withDuration(1);
    // The purge happens on the second tick, when the leading 0.1 seconds are over, with the
    // sibling's step still to come in that frame.
    node->runAction(CCSequence::actions(Recorder::withDuration(0.1f),
        CCCallBlock::actionWithBlock([] { CCActionManager::purgeSharedManager(); }), nullptr));
    node->runAction(sibling);
    tick(0.1f, 2);
    // The old manager has to stay alive until its frame ends, although it is no longer the shared
    // one.
    EXPECT_EQ(sibling->values.size(), 2u); // the frame went on with the old manager
    tick(0.1f);
    EXPECT_EQ(sibling->values.size(), 2u); // which is gone with its actions
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(Engine_ActionManager, TargetsEmptiedByAnotherTargetsStepKeepEveryOtherTurn)
{
    // Four targets in order; the second's step empties the first (already stepped) and
    // the third (not yet stepped) this frame. The fourth is still stepped once.
    std::vector<Ref<CCNode>> nodes;
    std::vector<Ref<Recorder>> recorders;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(runningNode());
        recorders.push_back(Recorder::withDuration(1));
    }
    nodes[0]->runAction(recorders[0]);
    nodes[1]->runAction(CCSequence::actions(CCCallBlock::actionWithBlock([&] {
        nodes[0]->stopAllActions();
        nodes[2]->stopAllActions();
    }),
        recorders[1], nullptr));
    nodes[2]->runAction(recorders[2]);
    nodes[3]->runAction(recorders[3]);
    // In the first tick the second target's call-back runs. Removing a record before or after the
    // current position must not shift the loop, or the fourth target would be skipped or stepped
    // twice. The second tick shows that the survivors carry on in step, both at 0.25.
    tick(0.25f, 2);
    EXPECT_EQ(recorders[0]->values, std::vector<float> { 0 });
    EXPECT_EQ(recorders[1]->values, (std::vector<float> { 0, 0.25f }));
    EXPECT_TRUE(recorders[2]->values.empty());
    EXPECT_EQ(recorders[3]->values, (std::vector<float> { 0, 0.25f }));
    EXPECT_EQ(nodes[0]->numberOfRunningActions(), 0u);
    EXPECT_EQ(nodes[2]->numberOfRunningActions(), 0u);
}
