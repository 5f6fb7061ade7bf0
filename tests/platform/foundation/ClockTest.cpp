/*
 * Tests the clocks that the platform code reads its time from. A ManualClock moves only when told
 * to and calls its listeners at each move, while the RealClock follows the system. Either can be
 * the shared clock, installed by setShared() or for a scope by ScopedOverride. Much of the care
 * goes into lifetimes: a clock may be destroyed while listeners, scopes or another thread still
 * depend on it.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using platform::Clock;
using platform::ManualClock;
using platform::RealClock;
using platform::Thread;
using platform::Timer;

TEST(Foundation_Clock, ManualClockMovesOnlyForwardAndCarriesWallTime)
{
    // The first argument is the monotonic reading, the second the wall time. The steps used are
    // exact in binary, so the readings can be compared with ==.
    ManualClock clock(10.0, 1'000'000.0);
    EXPECT_EQ(clock.now(), 10.0);
    EXPECT_EQ(clock.wallTime(), 1'000'000.0);

    clock.advance(0.25);
    EXPECT_EQ(clock.now(), 10.25);
    EXPECT_EQ(clock.wallTime(), 1'000'000.25);

    clock.advanceTo(9.0); // the past: nothing happens
    EXPECT_EQ(clock.now(), 10.25);
    // Takes a target, not a distance: from 10.25 this moves the clock by 1.75.
    clock.advanceTo(12.0);
    EXPECT_EQ(clock.now(), 12.0);

    // A changed device date leaves the monotonic reading alone.
    clock.setWallTime(5'000.0);
    EXPECT_EQ(clock.now(), 12.0);
    EXPECT_EQ(clock.wallTime(), 5'000.0);
    // Wall time goes on from the changed date: 5000 + 1, with no trace of the earlier value.
    clock.advance(1.0);
    EXPECT_EQ(clock.wallTime(), 5'001.0);

    // A negative step is a caller's mistake and asserts, whereas advanceTo() with a past time is
    // quietly ignored.
    EXPECT_THROW(clock.advance(-1.0), platform::AssertionFailedException);
}

TEST(Foundation_Clock, AdvanceListenersHearEveryMoveUntilRemoved)
{
    ManualClock clock;
    int heard = 0;
    // The returned handle keeps the listener registered, so it must be stored for as long as calls
    // are wanted.
    ManualClock::AdvanceListener listener = clock.addAdvanceListener([&] { ++heard; });
    clock.advance(1.0);
    clock.advanceTo(0.5); // not a move
    clock.advanceTo(3.0);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(clock.advanceListenerCount(), 1u);
    listener.remove();
    clock.advance(1.0);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(clock.advanceListenerCount(), 0u);

    // Going out of scope removes it too.
    {
        ManualClock::AdvanceListener scoped = clock.addAdvanceListener([&] { ++heard; });
        EXPECT_EQ(clock.advanceListenerCount(), 1u);
    }
    EXPECT_EQ(clock.advanceListenerCount(), 0u);
}

TEST(Foundation_Clock, DestroyedClockCallsItsListenersOnceMoreAndDetachesThem)
{
    int heard = 0;
    // Declared outside the block so that it outlives the clock it belongs to.
    ManualClock::AdvanceListener listener;
    {
        auto clock = std::make_unique<ManualClock>();
        listener = clock->addAdvanceListener([&] { ++heard; });
        EXPECT_FALSE(listener.isClockGone());
    }
    // The clock was never advanced, so this single call comes from its destruction. It gives
    // anything waiting on the clock a chance to notice.
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(listener.isClockGone());
    listener.remove(); // the clock is gone: nothing to touch
}

TEST(Foundation_Clock, SharedClockIsRealUnlessOverridden)
{
    EXPECT_EQ(&Clock::shared(), &RealClock::instance());
    ManualClock manual(42.0);
    {
        Clock::ScopedOverride scope(manual);
        EXPECT_EQ(&Clock::shared(), &manual);
        EXPECT_EQ(Clock::shared().now(), 42.0);
    }
    EXPECT_EQ(&Clock::shared(), &RealClock::instance());

    // Unlike the scoped form, this stays until it is undone, and `manual` is still alive here, so
    // resetShared() is what brings the real clock back.
    Clock::setShared(manual);
    EXPECT_EQ(&Clock::shared(), &manual);
    Clock::resetShared();
    EXPECT_EQ(&Clock::shared(), &RealClock::instance());
}

// Saved times, request times and analytics batch names all count from this date.
TEST(Foundation_Clock, ReferenceDateIsTheFirstOf2001AndTimesCountFromItOnTheSharedClock)
{
    using namespace std::chrono;
    // The calendar computes the constant independently: 2001-01-01 is 978307200 seconds after the
    // start of 1970.
    EXPECT_EQ(platform::kReferenceDateSince1970,
        double(duration_cast<seconds>(sys_days { 2001y / January / 1 }.time_since_epoch()).count()));
    ManualClock manual(0.0, 1700000000.0);
    Clock::ScopedOverride scope(manual);
    EXPECT_EQ(platform::wallTimeSinceReferenceDate(), 1700000000.0 - 978307200.0);
    manual.advance(2.5);
    EXPECT_EQ(platform::wallTimeSinceReferenceDate(), 1700000002.5 - 978307200.0);
}

TEST(Foundation_Clock, DestroyedClockNeverStaysShared)
{
    {
        auto installed = std::make_unique<ManualClock>(1.0);
        Clock::setShared(*installed);
        // Destroyed while installed: the shared clock must fall back to the real one, not keep a
        // dangling pointer.
        installed.reset();
        EXPECT_EQ(&Clock::shared(), &RealClock::instance());
    }
    ManualClock outer(7.0);
    Clock::ScopedOverride useOuter(outer);
    {
        auto replaced = std::make_unique<ManualClock>(2.0);
        // Held by pointer so that the scope can be ended by hand, after its own clock is already
        // gone.
        auto scope = std::make_unique<Clock::ScopedOverride>(*replaced);
        {
            ManualClock inner(3.0);
            Clock::ScopedOverride useInner(inner);
            replaced.reset(); // the clock the inner scope will restore goes first
        }
        // The inner scope would have restored `replaced`, which no longer exists, so it falls back
        // to the real clock and not to `outer`. Ending the remaining scope then brings `outer`
        // back.
        EXPECT_EQ(&Clock::shared(), &RealClock::instance());
        scope.reset();
    }
    EXPECT_EQ(&Clock::shared(), &outer);
}

TEST(Foundation_Clock, RealClockIsMonotonicAndWallTimeIsSinceNineteenSeventy)
{
    RealClock& clock = RealClock::instance();
    double first = clock.now();
    double second = clock.now();
    // Two quick readings may be equal, so only going backwards is an error.
    EXPECT_LE(first, second);
    EXPECT_EQ(clock.asManual(), nullptr);
    EXPECT_GT(clock.wallTime(), 1'600'000'000.0); // after September 2020
}

// A thread whose run loop follows the shared clock keeps waiting and reading the time
// while the main thread installs and destroys manual clocks under it: the clock is
// never read after it is gone (the sanitizer build reports any such read).
TEST(Foundation_Clock, ASharedClockDestroyedUnderAWaitingThreadIsNeverReadAfterwards)
{
    Ref<Thread> thread = makeRef<Thread>("clock-follower");
    thread->start();
    // Atomic because the timer adds to it on the other thread. It is captured by reference, so the
    // thread must be joined before it goes out of scope.
    std::atomic<int> passes { 0 };
    Ref<Timer> ticker = thread->runLoop().scheduleRepeating(0.0005, [&passes] { passes.fetch_add(1); });
    // Many short rounds, because the race depends on where the other thread happens to be when a
    // clock goes away.
    for (int round = 0; round < 300; ++round) {
        auto clock = std::make_unique<ManualClock>(double(round));
        Clock::setShared(*clock);
        clock->advance(0.001);
        std::this_thread::yield();
        // Destroyed while still shared and without a reset first, just when the follower may be
        // reading it or waiting on it.
        clock.reset();
    }
    // The timer is ended on the thread whose loop runs it, and the call waits until that is done.
    // So no tick is under way or still to come when the thread is stopped, and the captured
    // reference stays valid.
    thread->performAndWait([&ticker] { ticker->invalidate(); });
    thread->stop();
    thread->join();
    EXPECT_EQ(&Clock::shared(), &RealClock::instance());
}
