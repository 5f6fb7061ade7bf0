/*
 * Pins down the order and timing in which the scheduler calls its targets, and what happens when a
 * target changes the schedule from inside its own call. Targets append their calls to one shared
 * trace string and the fixture's tick() closes each tick with "|", so a single string comparison
 * checks both order and tick. Within a tick the update entries run first, by ascending priority,
 * and the selector timers after them. A new timer spends its first tick starting its clock, which
 * is why many expected traces begin with an empty tick. The shared scheduler is purged around each
 * test so that no registration leaks into the next.
 */
#include "view/engine/nodes/CCScheduler.h"

#include "platform/foundation/Assert.h"
#include "view/engine/nodes/CCTimer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// A scheduler target that writes its calls to a shared trace and runs an
// optional hook inside each call.
class Target : public platform::Object {
public:
    using Hook = std::function<void(Target&, ccTime)>;
    // The trace is held by reference, so the string must outlive the target, including the time in
    // which only the scheduler holds it.
    Target(std::string name, std::string& trace)
        : name(std::move(name))
        , trace(trace)
    {
    }

    void update(ccTime dt) { call("", dt, onUpdate); }
    void tickA(ccTime dt) { call(".A", dt, onA); }
    void tickB(ccTime dt) { call(".B", dt, onB); }

    std::string name;
    std::string& trace;
    // Hooks can run after the scope that created them has ended. They should then use the Target&
    // they are given and not a captured local Ref.
    Hook onUpdate, onA, onB;
    // Holds the delta of the latest call of whichever kind, update or timer.
    ccTime lastDelta = 0;

private:
    void call(const char* what, ccTime dt, const Hook& hook)
    {
        // The delta and the trace entry are written before the hook runs, so text the hook appends
        // follows the call's own name.
        lastDelta = dt;
        // No space goes in at the start of the trace or right after "|", so a tick with calls "a"
        // and "b" reads "a b|" and one without calls reads just "|".
        trace += (trace.empty() || trace.back() == '|' ? "" : " ") + name + what;
        if (hook)
            hook(*this, dt);
    }
};

const SEL_SCHEDULE kA = CC_SELECTOR(Target::tickA);
const SEL_SCHEDULE kB = CC_SELECTOR(Target::tickB);

class Engine_CCScheduler : public ::testing::Test {
protected:
    void SetUp() override { CCScheduler::purgeSharedScheduler(); }
    void TearDown() override { CCScheduler::purgeSharedScheduler(); }

    CCScheduler& scheduler() { return *CCScheduler::sharedScheduler(); }
    // The returned Ref counts as one reference. A retainCount() of 1 therefore means the scheduler
    // has let go of the target.
    Ref<Target> target(const char* name) { return makeRef<Target>(name, trace); }
    // Ticks `count` times, separating the ticks' calls with "|".
    void tick(int count = 1, ccTime dt = 0.25f)
    {
        for (int i = 0; i < count; ++i) {
            scheduler().tick(dt);
            // Written after the scheduler returns, so an empty tick still leaves a mark and ticks
            // can be counted in the trace.
            trace += "|";
        }
    }

    std::string trace;
};

} // namespace

TEST_F(Engine_CCScheduler, UpdatesRunByPriorityThenTimers)
{
    Ref<Target> timed = target("timer");
    // Registered first on purpose: the timer must still come after the updates, whatever the order
    // of registration.
    scheduler().scheduleSelector_forTarget_interval_paused(kA, timed.get(), 0, false);
    // Given out of order, -5 before -10, so that sorting shows; z1 and z2 share priority 0 and
    // must keep their registration order.
    const std::pair<const char*, int> registrations[]
        = { { "n5", -5 }, { "n10", -10 }, { "z1", 0 }, { "z2", 0 }, { "p3", 3 } };
    std::vector<Ref<Target>> targets;
    for (auto [name, priority] : registrations) {
        targets.push_back(target(name));
        scheduler().scheduleUpdateForTarget_priority_paused(targets.back().get(), priority, false);
    }
    tick(2);
    EXPECT_EQ(trace, "n10 n5 z1 z2 p3|n10 n5 z1 z2 p3 timer.A|");
}

TEST_F(Engine_CCScheduler, TimersFireByIntervalRepeatAndDelay)
{
    struct Case {
        const char* name;
        ccTime interval;
        uint32_t repeat;
        ccTime delay;
        ccTime dt;
        int ticks;
        const char* expected; // "tick:elapsed" of every call
        bool stillScheduled;
    };
    // The first tick sets the clock to 0. With interval 0.5 and steps of 0.2 the sum reaches 0.6
    // at tick 4, and it restarts from 0, not from the extra 0.1, so the next call comes at tick 7.
    // Repeat 2 means three calls: the first and two more. After a delay the surplus is kept: 0.4
    // at tick 3 passes the delay of 0.3, the remaining 0.1 plus two steps gives 0.5 at tick 5.
    const Case cases[] = {
        { "every tick", 0, kCCRepeatForever, 0, 0.1f, 4, "2:0.10 3:0.10 4:0.10", true },
        { "interval 0.5 in 0.2 steps", 0.5f, kCCRepeatForever, 0, 0.2f, 8, "4:0.60 7:0.60", true },
        { "repeat 2", 1, 2, 0, 0.5f, 10, "3:1.00 5:1.00 7:1.00", false },
        { "once after a delay", 0, 0, 0.5f, 0.2f, 8, "4:0.60", false },
        { "forever after a delay", 0.5f, kCCRepeatForever, 0.3f, 0.2f, 9, "3:0.40 5:0.50 8:0.60", true },
    };
    for (const Case& c : cases) {
        // Each case starts with an empty scheduler; a repeating timer of the case before would
        // otherwise go on being called.
        CCScheduler::purgeSharedScheduler();
        std::string calls;
        int tickNumber = 0;
        Ref<Target> timed = target("t");
        timed->onA = [&](Target&, ccTime elapsed) {
            char text[32];
            std::snprintf(text, sizeof text, "%s%d:%.2f", calls.empty() ? "" : " ", tickNumber, elapsed);
            calls += text;
        };
        scheduler().scheduleSelector_forTarget_interval_paused_repeat_delay(
            kA, timed.get(), c.interval, false, c.repeat, c.delay);
        // The loop counts in the outer variable because the hook reads it to label its calls.
        for (tickNumber = 1; tickNumber <= c.ticks; ++tickNumber)
            scheduler().tick(c.dt);
        EXPECT_EQ(calls, c.expected) << c.name;
        // The scheduler holds a reference to every target it still calls.
        EXPECT_EQ(timed->retainCount() > 1, c.stillScheduled) << c.name;
    }
}

TEST_F(Engine_CCScheduler, SchedulingAgainChangesOnlyTheInterval)
{
    Ref<Target> timed = target("t");
    scheduler().scheduleSelector_forTarget_interval_paused_repeat_delay(kA, timed.get(), 1, false, 0, 0);
    // The second call finds kA already scheduled and changes its interval from 1 to 0.25. The
    // timer fires at tick 2 instead of tick 5, and still only once, since the repeat count of the
    // first call stays.
    scheduler().scheduleSelector_forTarget_interval_paused(kA, timed.get(), 0.25f, false); // forever is ignored
    tick(5);
    EXPECT_EQ(trace, "|t.A||||");
}

TEST_F(Engine_CCScheduler, TimerRemovingItselfFinishesItsCallAndTheNextTimerStillRuns)
{
    Ref<Target> timed = target("t");
    timed->onA = [&](Target& self, ccTime) {
        // Removes the timer that is being called. The rest of the hook must still run, and the
        // walk must neither skip B nor call it twice.
        scheduler().unscheduleSelector_forTarget(kA, &self);
        self.trace += " A-end";
    };
    scheduler().scheduleSelector_forTarget_interval_paused(kA, timed.get(), 0, false);
    scheduler().scheduleSelector_forTarget_interval_paused(kB, timed.get(), 0, false);
    tick(3);
    EXPECT_EQ(trace, "|t.A A-end t.B|t.B|");
}

TEST_F(Engine_CCScheduler, TargetHeldOnlyByTheSchedulerSurvivesRemovingAllItsTimersInItsCall)
{
    Weak<Target> watched;
    {
        Ref<Target> timed = target("t");
        watched = timed;
        timed->onA = [&](Target& self, ccTime) {
            // Drops both timers and the update entry, the last things that hold the target. It
            // must stay alive until its call returns, as the next line reads its members.
            scheduler().unscheduleAllSelectorsForTarget(&self);
            self.trace += " " + self.name + "-still-here";
        };
        scheduler().scheduleSelector_forTarget_interval_paused(kA, timed.get(), 0, false);
        scheduler().scheduleSelector_forTarget_interval_paused(kB, timed.get(), 0, false);
        scheduler().scheduleUpdateForTarget_priority_paused(timed.get(), 0, false);
    }
    tick(3);
    EXPECT_EQ(trace, "t|t t.A t-still-here||"); // B went with A; the update entry went after the tick
    // Being kept alive for the call must not turn into a leak: the target is gone once the ticks
    // are over.
    EXPECT_TRUE(watched.expired());
}

TEST_F(Engine_CCScheduler, TimersRecordEmptiedAndRefilledDuringItsTurnSurvives)
{
    Ref<Target> timed = target("t");
    timed->onA = [&](Target& self, ccTime) {
        // Leaves the target without timers for a moment while the scheduler is still working on
        // it. If the emptied record were thrown away after the call, B would go with it.
        scheduler().unscheduleAllSelectorsForTarget(&self);
        scheduler().scheduleSelector_forTarget_interval_paused(kB, &self, 0, false);
    };
    scheduler().scheduleSelector_forTarget_interval_paused(kA, timed.get(), 0, false);
    tick(4);
    // B is scheduled in tick 2, starts its clock in tick 3 and fires in tick 4.
    EXPECT_EQ(trace, "|t.A||t.B|");
}

TEST_F(Engine_CCScheduler, OnceTimerReplacedDuringItsCallKeepsTheReplacement)
{
    Ref<Target> timed = target("t");
    int calls = 0;
    timed->onA = [&](Target& self, ccTime) {
        // The replacement calls the same hook, so without this return it would replace itself
        // again on each call.
        if (++calls > 1)
            return;
        // A timer that runs once is removed when its call ends. That removal must hit the old
        // timer and not the new one, which has the same target and selector.
        scheduler().unscheduleSelector_forTarget(kA, &self);
        scheduler().scheduleSelector_forTarget_interval_paused_repeat_delay(kA, &self, 0, false, 0, 0);
    };
    scheduler().scheduleSelector_forTarget_interval_paused_repeat_delay(kA, timed.get(), 0, false, 0, 0);
    tick(5);
    // The replacement takes the freed slot, so it starts counting in the same tick.
    EXPECT_EQ(trace, "|t.A|t.A|||");
}

TEST_F(Engine_CCScheduler, UpdateTargetRemovedDuringTheTickIsSkippedAndReleasedAfterIt)
{
    Weak<Target> watchedSelf, watchedOther;
    {
        Ref<Target> self = target("self");
        Ref<Target> other = target("other");
        watchedSelf = self;
        watchedOther = other;
        self->onUpdate = [&](Target& me, ccTime) {
            scheduler().unscheduleUpdateForTarget(&me);
            // `other` has the later priority and has not run in this tick yet, so it has to be
            // skipped although the walk began with it registered. The temporary from lock() holds
            // it until the call returns.
            scheduler().unscheduleUpdateForTarget(watchedOther.lock().get());
            me.trace += " " + me.name + "-end";
        };
        scheduler().scheduleUpdateForTarget_priority_paused(self.get(), -1, false);
        scheduler().scheduleUpdateForTarget_priority_paused(other.get(), 1, false);
    }
    tick(2);
    // Neither target appears in the second tick, and the text after the removal shows that the
    // running call was completed.
    EXPECT_EQ(trace, "self self-end||");
    EXPECT_TRUE(watchedSelf.expired());
    EXPECT_TRUE(watchedOther.expired());
}

TEST_F(Engine_CCScheduler, RegisteringAgainDuringTheTickCancelsTheRemovalAndKeepsThePriority)
{
    Ref<Target> late = target("late");
    Ref<Target> early = target("early");
    late->onUpdate = [&](Target& me, ccTime) {
        scheduler().unscheduleUpdateForTarget(&me);
        // The entry is only marked for removal during the tick, so registering again revives it
        // where it is. With priority -7 in force, "late" would come before "early" in the second
        // tick.
        scheduler().scheduleUpdateForTarget_priority_paused(&me, -7, false);
    };
    scheduler().scheduleUpdateForTarget_priority_paused(late.get(), 5, false);
    scheduler().scheduleUpdateForTarget_priority_paused(early.get(), 1, false);
    tick(2);
    EXPECT_EQ(trace, "early late|early late|");
}

TEST_F(Engine_CCScheduler, TargetAddedDuringTheTickWaitsForItsTurn)
{
    Ref<Target> adder = target("adder");
    Ref<Target> added = target("added");
    Ref<Target> timed = target("timed");
    // The hook registers both targets again in ticks 2 and 3. As they are already known, each
    // still gets one call per tick.
    adder->onUpdate = [&](Target&, ccTime) {
        scheduler().scheduleUpdateForTarget_priority_paused(added.get(), 0, false);
        scheduler().scheduleSelector_forTarget_interval_paused(kA, timed.get(), 0, false);
    };
    scheduler().scheduleUpdateForTarget_priority_paused(adder.get(), -1, false);
    tick(3);
    // Appended behind the walk, the new update runs in the same tick; the new timer starts
    // counting in that tick's timer pass.
    EXPECT_EQ(trace, "adder added|adder added timed.A|adder added timed.A|");
}

TEST_F(Engine_CCScheduler, UpdateSlottedIntoTheRunningBandKeepsEveryOtherTurn)
{
    // The running entry has priority 5 and another waits at 9; the new one lands in
    // front of the running entry or between the two.
    const std::pair<int32_t, const char*> cases[] = {
        { 2, "p5 p9|new p5 p9|" }, // in front: first called in the next tick
        { 7, "p5 new p9|p5 new p9|" }, // behind: called in this tick already
    };
    for (const auto& [casePriority, expected] : cases) {
        const int32_t priority = casePriority; // a named copy for the lambda below
        CCScheduler::purgeSharedScheduler();
        trace.clear();
        Ref<Target> added = target("new");
        Ref<Target> running = target("p5");
        Ref<Target> last = target("p9");
        // From the second tick on this repeats a registration that exists, which must not add a
        // second entry.
        running->onUpdate = [&](Target&, ccTime) {
            scheduler().scheduleUpdateForTarget_priority_paused(added.get(), priority, false);
        };
        scheduler().scheduleUpdateForTarget_priority_paused(running.get(), 5, false);
        scheduler().scheduleUpdateForTarget_priority_paused(last.get(), 9, false);
        tick(2);
        EXPECT_EQ(trace, expected) << "priority " << priority;
    }
}

TEST_F(Engine_CCScheduler, TimersRecordsRemovedByAnotherTargetKeepEveryOtherTurn)
{
    Ref<Target> first = target("a");
    Ref<Target> remover = target("b");
    Ref<Target> removed = target("c");
    Ref<Target> last = target("d");
    // Takes out one record before and one after the running one. An index that is not adjusted
    // would make the walk skip "d" or call a target twice.
    remover->onA = [&](Target&, ccTime) {
        scheduler().unscheduleAllSelectorsForTarget(first.get()); // already called in this tick
        scheduler().unscheduleAllSelectorsForTarget(removed.get()); // not yet called
    };
    for (Target* t : { first.get(), remover.get(), removed.get(), last.get() })
        scheduler().scheduleSelector_forTarget_interval_paused(kA, t, 0, false);
    // Each timer's first tick only starts its clock, so the second tick shows the calls.
    scheduler().tick(0.25f);
    tick(2);
    EXPECT_EQ(trace, "a.A b.A d.A|b.A d.A|");
    // Only the test's own Ref is left, so the scheduler released both records' targets.
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(removed->retainCount(), 1u);
}

TEST_F(Engine_CCScheduler, PausedTargetIsSkippedAndItsTimersKeepTheirTime)
{
    Ref<Target> t = target("t");
    scheduler().scheduleSelector_forTarget_interval_paused(kA, t.get(), 1, false);
    scheduler().scheduleUpdateForTarget_priority_paused(t.get(), 0, false);
    // The first tick starts the clock and the second brings it to 0.25 of the interval of 1.
    tick(2);
    scheduler().pauseTarget(t.get());
    EXPECT_TRUE(scheduler().isTargetPaused(t.get()));
    tick(2);
    scheduler().resumeTarget(t.get());
    // Counting goes on from 0.25: 0.5, 0.75 and 1.0, so the timer fires in the third of these
    // ticks. The paused ticks add nothing.
    tick(3);
    EXPECT_EQ(trace, "t|t|||t|t|t t.A|");
}

TEST_F(Engine_CCScheduler, PauseStateIsReadFromTheTimersRecordOnly)
{
    Ref<Target> t = target("t");
    scheduler().scheduleUpdateForTarget_priority_paused(t.get(), 0, true);
    // The update entry is paused, as the empty tick below shows, yet the answer is false because
    // the target has no timers record so far.
    EXPECT_FALSE(scheduler().isTargetPaused(t.get()));
    tick();
    EXPECT_EQ(trace, "|");
    scheduler().scheduleSelector_forTarget_interval_paused(kA, t.get(), 0, true);
    EXPECT_TRUE(scheduler().isTargetPaused(t.get()));
    // One pause flag covers all timers of a target, so adding a timer with a different flag is
    // refused.
    EXPECT_THROW(scheduler().scheduleSelector_forTarget_interval_paused(kB, t.get(), 0, false),
        platform::AssertionFailedException);
}

TEST_F(Engine_CCScheduler, TimeScaleScalesEveryDeltaAndOneLeavesItExact)
{
    Ref<Target> t = target("t");
    scheduler().scheduleUpdateForTarget_priority_paused(t.get(), 0, false);
    scheduler().tick(0.1f);
    // An exact comparison: at scale 1 the delta must arrive with no rounding at all.
    EXPECT_EQ(t->lastDelta, 0.1f);
    scheduler().setTimeScale(0.5f);
    scheduler().tick(0.1f);
    EXPECT_EQ(t->lastDelta, 0.05f);

    ccTime timerDelta = 0;
    t->onA = [&](Target&, ccTime elapsed) { timerDelta = elapsed; };
    scheduler().scheduleSelector_forTarget_interval_paused(kA, t.get(), 0, false);
    scheduler().tick(0.5f);
    scheduler().tick(0.5f);
    // The first tick of 0.5 only starts the clock; the second adds 0.5 x 0.5 = 0.25, which
    // floating point holds exactly.
    EXPECT_EQ(timerDelta, 0.25f);
}

TEST_F(Engine_CCScheduler, PurgingDuringATickFinishesTheTickSafely)
{
    Weak<Target> watched;
    {
        Ref<Target> t = target("t");
        watched = t;
        t->onUpdate = [](Target& me, ccTime) {
            // Drops the shared scheduler while its tick is still on the stack, so the tick must
            // hold on to what it needs until it returns.
            CCScheduler::purgeSharedScheduler();
            me.trace += " purged";
        };
        scheduler().scheduleUpdateForTarget_priority_paused(t.get(), 0, false);
        scheduler().scheduleSelector_forTarget_interval_paused(kA, t.get(), 0, false);
    }
    tick();
    EXPECT_EQ(trace, "t purged|");
    EXPECT_TRUE(watched.expired());
}

TEST_F(Engine_CCScheduler, MisuseIsAnAssertion)
{
    Ref<Target> t = target("t");
    // Creates the shared scheduler, so that the attempt to make another one below is refused.
    scheduler();
    EXPECT_THROW(makeRef<CCScheduler>(), platform::AssertionFailedException);
    EXPECT_THROW(scheduler().scheduleSelector_forTarget_interval_paused(nullptr, t.get(), 0, false),
        platform::AssertionFailedException);
    EXPECT_THROW(scheduler().scheduleSelector_forTarget_interval_paused(kA, nullptr, 0, false),
        platform::AssertionFailedException);
    EXPECT_THROW(scheduler().unscheduleSelector_forTarget(kA, nullptr), platform::AssertionFailedException);
    // A null target alone is an error, but with both arguments null the call does nothing.
    EXPECT_NO_THROW(scheduler().unscheduleSelector_forTarget(nullptr, nullptr));
    EXPECT_THROW(scheduler().pauseTarget(nullptr), platform::AssertionFailedException);
}

TEST(Engine_CCTimer, DescriptionNamesTargetAndSelector)
{
    std::string trace;
    Ref<Target> t = makeRef<Target>("t", trace);
    Ref<CCTimer> timer = CCTimer::timerWithTarget_selector_interval(t.get(), kA, 2);
    EXPECT_EQ(timer->interval(), 2);
    std::string text = timer->description();
    // The description contains the type name in readable form, namespace included, so this text
    // changes if Target is moved to another namespace.
    EXPECT_NE(text.find("target:(anonymous namespace)::Target selector:(Target::tickA)"), std::string::npos) << text;
}
