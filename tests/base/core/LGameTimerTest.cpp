#include "base/core/LGameTimer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using platform::Clock;
using platform::ManualClock;
using platform::RunLoop;

namespace {

// A listener that writes "<name>@<time>:<elapsed> " for every call, and may run test
// code inside its call.
class Listener : public platform::Object, public LGameTimerListener {
public:
    Listener(std::string name, std::string& trace, ManualClock& clock)
        : m_name(std::move(name))
        , m_trace(trace)
        , m_clock(clock)
    {
    }
    void timerFired(float elapsed) override
    {
        ++calls;
        char line[96];
        std::snprintf(line, sizeof line, "%s@%g:%g ", m_name.c_str(), m_clock.now(), elapsed);
        m_trace += line;
        if (duringCall)
            duringCall();
    }

    int calls = 0;
    std::function<void()> duringCall;

private:
    std::string m_name;
    std::string& m_trace;
    ManualClock& m_clock;
};

// The main run loop on a manual clock, a fresh game timer, and both left clean.
class Core_LGameTimer : public ::testing::Test {
protected:
    Core_LGameTimer()
    {
        RunLoop::main().reset();
        LGameTimer::resetSharedTimer();
    }
    ~Core_LGameTimer() override
    {
        LGameTimer::resetSharedTimer();
        RunLoop::main().reset();
    }

    Ref<Listener> listener(const char* name) { return makeRef<Listener>(name, m_trace, m_clock); }
    static Ref<LGameTimer> timer() { return LGameTimer::sharedTimer(); }
    static void runFor(double seconds) { RunLoop::main().runFor(seconds); }

    ManualClock m_clock;
    Clock::ScopedOverride m_override { m_clock };
    std::string m_trace;
};

} // namespace

TEST_F(Core_LGameTimer, ListenersAreCalledAtTheirOwnIntervalsAndStoppedTimeCountsForNobody)
{
    auto half = listener("half");
    auto two = listener("two");
    auto once = listener("once");
    timer()->addTimerListener_tickIntervalSeconds(*half, 0.5);
    timer()->addTimerListener_tickIntervalSeconds(*two, 2.0);
    timer()->addOneShotTimerListener_tickIntervalSeconds(*once, 1.0);
    timer()->startTimer();
    runFor(2.0);
    EXPECT_EQ(m_trace, "half@0.5:0.5 half@1:0.5 once@1:1 half@1.5:0.5 half@2:0.5 two@2:2 ");

    // In the background: no ticks, and the time does not count when the timer starts again.
    timer()->stopTimer();
    m_trace.clear();
    runFor(60.0);
    EXPECT_EQ(m_trace, "");
    timer()->startTimer();
    runFor(2.0);
    EXPECT_EQ(m_trace, "half@62.5:0.5 half@63:0.5 half@63.5:0.5 half@64:0.5 two@64:2 ");
    EXPECT_EQ(once->calls, 1);
    EXPECT_EQ(timer()->listenerCount(), 2u); // the spent one-shot is gone
}

TEST_F(Core_LGameTimer, IntervalsBetweenTicksAreMetAtTheNextTickAndTheExcessIsDropped)
{
    auto every = listener("zero");
    auto tenth = listener("tenth");
    auto third = listener("third");
    timer()->addTimerListener_tickIntervalSeconds(*every, 0.0);
    timer()->addTimerListener_tickIntervalSeconds(*tenth, 0.1);
    timer()->addTimerListener_tickIntervalSeconds(*third, 0.3);
    timer()->startTimer();
    runFor(1.0);
    EXPECT_EQ(every->calls, 4);
    EXPECT_EQ(tenth->calls, 4);
    EXPECT_EQ(third->calls, 2); // at 0.5 and 1.0: 0.5 s each, the 0.2 s over is not carried
    EXPECT_NE(m_trace.find("zero@0.25:0.25 "), std::string::npos);
    EXPECT_NE(m_trace.find("third@1:0.5 "), std::string::npos);
}

TEST_F(Core_LGameTimer, ARegistrationIsOnePerTargetAndInterval)
{
    auto hud = listener("hud");
    timer()->addTimerListener_tickIntervalSeconds(*hud, 5.0);
    timer()->addOneShotTimerListener_tickIntervalSeconds(*hud, 5.0); // same target and interval: ignored
    EXPECT_EQ(timer()->listenerCount(), 1u);
    timer()->addTimerListener_tickIntervalSeconds(*hud, 10.0);
    EXPECT_EQ(timer()->listenerCount(), 2u);

    // One removal clears only the first registration.
    timer()->removeTimerListener(*hud);
    timer()->startTimer();
    runFor(20.0);
    EXPECT_EQ(m_trace, "hud@10:10 hud@20:10 ");
    EXPECT_EQ(timer()->listenerCount(), 1u);
}

TEST_F(Core_LGameTimer, ARegistrationIsOnePerTargetAndIntervalAmongManyListeners)
{
    std::vector<Ref<Listener>> all;
    for (int i = 0; i < 300; ++i)
        all.push_back(listener("many"));
    for (int round = 0; round < 2; ++round) {
        for (const Ref<Listener>& each : all)
            timer()->addTimerListener_tickIntervalSeconds(*each, 1.0);
    }
    EXPECT_EQ(timer()->listenerCount(), 300u);

    // Half go away, one is removed; a tick drops their entries.
    for (size_t i = 0; i < all.size(); i += 2)
        all[i] = nullptr;
    timer()->removeTimerListener(*all[1]);
    timer()->startTimer();
    runFor(0.25);
    EXPECT_EQ(timer()->listenerCount(), 149u);

    // Registered again: ignored for those still registered, a new entry for the removed one.
    for (size_t i = 1; i < all.size(); i += 2)
        timer()->addTimerListener_tickIntervalSeconds(*all[i], 1.0);
    EXPECT_EQ(timer()->listenerCount(), 150u);
    runFor(1.0);
    for (size_t i = 1; i < all.size(); i += 2)
        EXPECT_EQ(all[i]->calls, 1) << "listener " << i;
}

TEST_F(Core_LGameTimer, AListenerThatGoesAwayIsDroppedAndNeverCalled)
{
    auto kept = listener("kept");
    auto gone = listener("gone");
    timer()->addTimerListener_tickIntervalSeconds(*gone, 0.25);
    timer()->addTimerListener_tickIntervalSeconds(*kept, 0.25);
    timer()->startTimer();
    gone = nullptr; // went away without removing itself
    runFor(0.25);
    EXPECT_EQ(m_trace, "kept@0.25:0.25 ");
    EXPECT_EQ(timer()->listenerCount(), 1u);

    // A new object at the dead one's address is a new listener, not a duplicate.
    auto another = listener("another");
    timer()->addTimerListener_tickIntervalSeconds(*another, 0.25);
    EXPECT_EQ(timer()->listenerCount(), 2u);
}

TEST_F(Core_LGameTimer, ListenersThatGoAwayWhileTheTimerIsStoppedDoNotPileUp)
{
    // Loading saved game after saved game with the timer stopped: every model registers
    // and goes away, and no tick ever clears their entries.
    auto kept = listener("kept");
    timer()->addTimerListener_tickIntervalSeconds(*kept, 0.25);
    for (int i = 0; i < 5000; ++i) {
        auto passing = listener("passing");
        timer()->addTimerListener_tickIntervalSeconds(*passing, 0.25);
    }
    EXPECT_LT(timer()->listenerCount(), 200u);

    // The live one is still registered once, and still called.
    timer()->addTimerListener_tickIntervalSeconds(*kept, 0.25);
    timer()->startTimer();
    runFor(0.5);
    EXPECT_EQ(m_trace, "kept@0.25:0.25 kept@0.5:0.25 ");
    EXPECT_EQ(timer()->listenerCount(), 1u);
}

TEST_F(Core_LGameTimer, ListenersMadeAtTheAddressOfDeadOnesAreRegisteredOncePerInterval)
{
    // Each listener is made where the one before it was (as a heap that hands a freed
    // block straight back), registers and goes away while the timer is stopped; the
    // last one stays.
    struct SameSpot : Listener {
        using Listener::Listener;
        static void* operator new(size_t) { return storage(); }
        static void operator delete(void*) { }
        static void* storage()
        {
            alignas(std::max_align_t) static unsigned char bytes[sizeof(Listener) + 64];
            return bytes;
        }
    };
    for (int i = 0; i < 40; ++i) {
        Ref<SameSpot> passing = makeRef<SameSpot>("passing", m_trace, m_clock);
        timer()->addTimerListener_tickIntervalSeconds(*passing, 0.25);
        timer()->addTimerListener_tickIntervalSeconds(*passing, 0.25); // the same again: ignored
    }
    Ref<SameSpot> last = makeRef<SameSpot>("last", m_trace, m_clock);
    for (int round = 0; round < 3; ++round) {
        timer()->addTimerListener_tickIntervalSeconds(*last, 0.25);
        timer()->addTimerListener_tickIntervalSeconds(*last, 0.5);
    }
    EXPECT_EQ(timer()->listenerCount(), 42u); // 40 dead ones, until a sweep or tick

    timer()->startTimer();
    runFor(0.5);
    EXPECT_EQ(m_trace, "last@0.25:0.25 last@0.5:0.25 last@0.5:0.5 ");
    EXPECT_EQ(timer()->listenerCount(), 2u);
    // Registered again, now that the dead entries are gone: still once per interval.
    timer()->addTimerListener_tickIntervalSeconds(*last, 0.25);
    timer()->addTimerListener_tickIntervalSeconds(*last, 0.5);
    EXPECT_EQ(timer()->listenerCount(), 2u);
}

TEST_F(Core_LGameTimer, ListenersMayAddAndRemoveListenersDuringATick)
{
    auto remover = listener("remover");
    auto removed = listener("removed");
    auto quitter = listener("quitter");
    auto adder = listener("adder");
    auto added = listener("added");
    auto victim = listener("victim");
    timer()->addTimerListener_tickIntervalSeconds(*remover, 0.5);
    timer()->addTimerListener_tickIntervalSeconds(*removed, 0.5);
    timer()->addTimerListener_tickIntervalSeconds(*quitter, 0.25);
    timer()->addTimerListener_tickIntervalSeconds(*adder, 0.5);
    timer()->addTimerListener_tickIntervalSeconds(*victim, 0.5);
    remover->duringCall = [&] { timer()->removeTimerListener(*removed); };
    quitter->duringCall = [&] { timer()->removeTimerListener(*quitter); };
    adder->duringCall = [&] {
        timer()->addTimerListener_tickIntervalSeconds(*added, 0.0);
        victim = nullptr; // the last reference to a listener later in this tick
    };
    timer()->startTimer();
    runFor(1.0);
    EXPECT_EQ(m_trace,
        "quitter@0.25:0.25 remover@0.5:0.5 adder@0.5:0.5 added@0.75:0.25 remover@1:0.5 adder@1:0.5 "
        "added@1:0.25 ");
    EXPECT_EQ(timer()->listenerCount(), 3u);
}

TEST_F(Core_LGameTimer, AListenerAddedWhileStoppedStartsCountingWithTheTimer)
{
    auto late = listener("late");
    timer()->startTimer();
    runFor(1.0);
    timer()->stopTimer();
    timer()->addTimerListener_tickIntervalSeconds(*late, 1.0);
    runFor(5.0);
    timer()->startTimer();
    runFor(0.75);
    EXPECT_EQ(late->calls, 0);
    runFor(0.25);
    EXPECT_EQ(m_trace, "late@7:1 ");
}

TEST_F(Core_LGameTimer, BlocksAreCalledWithTheElapsedSecondsUnlessTheirTargetIsGone)
{
    auto owner = listener("owner");
    auto remover = listener("remover");
    auto departed = listener("departed");
    auto removed = listener("removed");
    auto doomed = listener("doomed");
    std::string calls;
    timer()->addOneShotTimerListener_tickIntervalSeconds_withTimerBlock(
        *owner, 0.6, [&](double elapsed) { calls += "owner:" + std::to_string(elapsed).substr(0, 4) + " "; });
    timer()->addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(
        *remover, 0.5,
        [&](double) {
            timer()->removeTimerListener(*removed);
            doomed = nullptr;
        },
        false);
    timer()->addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(
        *departed, 0.25, [&](double) { calls += "departed "; }, false);
    timer()->addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(
        *removed, 0.25, [&](double) { calls += "removed "; }, false);
    timer()->addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(
        *doomed, 0.25, [&](double) { calls += "doomed "; }, false);
    departed = nullptr; // its block may refer to it: never called again
    timer()->startTimer();
    runFor(1.0);
    // "removed" and "doomed" are called at 0.25 s; at 0.5 s, before their turn, one is
    // removed and the other goes away: the blocks stay silent.
    EXPECT_EQ(calls, "removed doomed owner:0.75 ");
    EXPECT_EQ(owner->calls + remover->calls, 0); // blocks are called instead of timerFired
    EXPECT_EQ(timer()->listenerCount(), 1u);
}

TEST_F(Core_LGameTimer, StartingTwiceKeepsOneTimerAndStoppingDropsIt)
{
    timer()->startTimer();
    timer()->startTimer();
    EXPECT_EQ(RunLoop::main().timerCount(), 1u);
    EXPECT_TRUE(timer()->isRunning());
    timer()->stopTimer();
    EXPECT_FALSE(timer()->isRunning());
    EXPECT_EQ(RunLoop::main().timerCount(), 0u);

    // A run loop that dropped its timers (a reset) can be started on again.
    timer()->startTimer();
    RunLoop::main().reset();
    EXPECT_FALSE(timer()->isRunning());
    timer()->startTimer();
    EXPECT_EQ(RunLoop::main().timerCount(), 1u);
}

TEST_F(Core_LGameTimer, AListenerWithoutTimerFiredNeedsABlock)
{
    auto plain = makeRef<platform::Object>();
    EXPECT_THROW(timer()->addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(*plain, 1.0, nullptr, false),
        platform::AssertionFailedException);
    timer()->addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(
        *plain, 1.0, [](double) {}, false);
    EXPECT_EQ(timer()->listenerCount(), 1u);
}
