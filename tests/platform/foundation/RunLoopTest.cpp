#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Thread.h"
#include "support/ThreadSleep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <memory>
#include <poll.h>
#include <span>
#include <string>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::Clock;
using platform::ManualClock;
using platform::RunLoop;
using platform::RunLoopSource;
using platform::Timer;

namespace {

// Logs its own destruction so a test can compare a whole trace.
class LoopTraceObject : public platform::Object {
public:
    LoopTraceObject(std::string name, std::string& trace)
        : m_name(std::move(name))
        , m_trace(trace)
    {
    }
    ~LoopTraceObject() override { m_trace += "destroy(" + m_name + ") "; }

private:
    std::string m_name;
    std::string& m_trace;
};

// A timer target: "<name>.tick@<time> " per call.
class Ticker : public platform::Object {
public:
    Ticker(std::string name, std::string& trace, ManualClock& clock)
        : m_name(std::move(name))
        , m_trace(trace)
        , m_clock(clock)
    {
    }
    void tick(Timer&) { m_trace += m_name + ".tick@" + std::to_string(m_clock.now()).substr(0, 4) + " "; }
    void tock() { m_trace += m_name + ".tock "; }

private:
    std::string m_name;
    std::string& m_trace;
    ManualClock& m_clock;
};

struct RepeatCase {
    double start;
    double interval;
    double duration;
    int expectedCalls;
};

class Foundation_RunLoopRepeat : public testing::TestWithParam<RepeatCase> { };

// A non-blocking pipe whose read end feeds a source that drains it, counting the bytes.
struct DrainedPipe {
    DrainedPipe()
    {
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            ends[0] = ends[1] = -1;
        source = makeRef<RunLoopSource>([this] {
            char byte;
            while (::read(ends[0], &byte, 1) == 1)
                ++reads;
        });
        source->setDescriptor(ends[0]);
    }
    ~DrainedPipe()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
    DrainedPipe(const DrainedPipe&) = delete;
    DrainedPipe& operator=(const DrainedPipe&) = delete;

    int ends[2];
    int reads = 0;
    Ref<RunLoopSource> source;
};

} // namespace

TEST(Foundation_RunLoop, RepeatingTimerFiresEightTimesInTwoSeconds)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::vector<double> fired;
    auto timer = loop.scheduleRepeating(0.25, [&] { fired.push_back(clock.now()); });
    loop.runFor(2.0); // advances the clock; never sleeps
    EXPECT_EQ(fired, (std::vector<double> { 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0 }));
    EXPECT_EQ(clock.now(), 2.0);
    EXPECT_TRUE(timer->isValid());
    EXPECT_EQ(timer->fireDate(), 2.25);
}

// The run ends exactly at its deadline, and a grid of awkward intervals neither drifts
// nor loses the call that falls on the deadline.
TEST_P(Foundation_RunLoopRepeat, RunForEndsExactlyAtTheDeadline)
{
    const RepeatCase& c = GetParam();
    ManualClock clock(c.start);
    RunLoop loop(clock);
    int calls = 0;
    auto timer = loop.scheduleRepeating(c.interval, [&] { ++calls; });
    loop.runFor(c.duration);
    EXPECT_EQ(calls, c.expectedCalls);
    EXPECT_EQ(clock.now(), c.start + c.duration);
}

INSTANTIATE_TEST_SUITE_P(Intervals, Foundation_RunLoopRepeat,
    testing::Values(RepeatCase { 0.0, 0.25, 2.0, 8 }, RepeatCase { 100.0, 0.25, 2.0, 8 },
        RepeatCase { 0.0, 0.1, 1.0, 10 }, RepeatCase { 0.3, 0.1, 0.7, 7 }, RepeatCase { 0.0, 1.0 / 60.0, 1.0, 60 },
        RepeatCase { 0.0, 0.3, 1.0, 3 }, RepeatCase { 5.0, 3.0, 2.0, 0 }));

TEST(Foundation_RunLoop, OneShotTimerFiresOnceAndBecomesInvalid)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::vector<double> fired;
    auto once = loop.scheduleOnce(0.5, [&] { fired.push_back(clock.now()); });
    auto delayed = loop.performAfterDelay(0.1, [&] { fired.push_back(clock.now()); });
    auto cancelled = loop.scheduleOnce(0.2, [&] { fired.push_back(-1); });
    cancelled->invalidate();
    loop.runFor(2.0);
    EXPECT_EQ(fired, (std::vector<double> { 0.1, 0.5 }));
    EXPECT_FALSE(once->isValid());
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(Foundation_RunLoop, TimerInvalidatingItselfAndAnotherWhileFiring)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::string trace;
    Ref<Timer> a, b;
    int aCalls = 0;
    a = loop.scheduleRepeating(0.5, [&] {
        trace += "a ";
        if (++aCalls == 2) {
            a->invalidate();
            b->invalidate(); // due in the same pass, after a: must not run
        }
    });
    b = loop.scheduleRepeating(0.5, [&] { trace += "b "; });
    loop.runFor(3.0);
    EXPECT_EQ(trace, "a b a ");
    EXPECT_FALSE(a->isValid());
    EXPECT_FALSE(b->isValid());
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(Foundation_RunLoop, TargetTimersCompareByTargetAndMethod)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::string trace;
    Ref<Ticker> ticker = makeRef<Ticker>("t", trace, clock);
    Ref<Ticker> other = makeRef<Ticker>("o", trace, clock);
    loop.scheduleRepeating(0.5, *ticker, &Ticker::tick);
    loop.scheduleRepeating(0.5, *ticker, &Ticker::tock);
    loop.scheduleRepeating(0.5, *other, &Ticker::tick);
    loop.runFor(0.5);
    EXPECT_EQ(trace, "t.tick@0.50 t.tock o.tick@0.50 ");

    // Only the (ticker, tick) pair goes; the same method on another target stays.
    trace.clear();
    loop.invalidateTimers(*ticker, &Ticker::tick);
    loop.runFor(0.5);
    EXPECT_EQ(trace, "t.tock o.tick@1.00 ");

    trace.clear();
    loop.invalidateTimersForTarget(*other);
    loop.runFor(0.5);
    EXPECT_EQ(trace, "t.tock ");
    EXPECT_EQ(loop.timerCount(), 1u);
}

TEST(Foundation_RunLoop, TargetTimerIsDroppedWhenTargetGoesAway)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::string trace;
    Ref<Ticker> ticker = makeRef<Ticker>("t", trace, clock);
    Ref<Timer> timer = loop.scheduleRepeating(0.25, *ticker, &Ticker::tick);
    loop.runFor(0.5);
    EXPECT_EQ(trace, "t.tick@0.25 t.tick@0.50 ");
    EXPECT_EQ(ticker->retainCount(), 1u); // the timer does not keep its target

    ticker = nullptr;
    loop.runFor(1.0); // would touch freed memory if the timer still called it
    EXPECT_EQ(trace, "t.tick@0.25 t.tick@0.50 ");
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(Foundation_RunLoop, LateRepeatingTimerFiresOnceThenRearmsFromNow)
{
    ManualClock clock;
    RunLoop loop(clock);
    int calls = 0;
    auto timer = loop.scheduleRepeating(0.25, [&] { ++calls; });
    clock.advance(1.0); // the loop stalled for four intervals
    loop.runOnce();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(timer->fireDate(), 1.25);
    loop.runFor(0.5);
    EXPECT_EQ(calls, 3);
}

TEST(Foundation_RunLoop, VirtualTimeStandsStillWhileTheHoldSaysSoAndWhatArrivesMeanwhileLandsAtThatMoment)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::atomic<bool> waiting { true };
    std::vector<double> fired;
    double answeredAt = -1;
    auto timer = loop.scheduleOnce(0.5, [&] { fired.push_back(clock.now()); });
    loop.setVirtualTimeHold([&] { return waiting.load(); });
    // Another thread answers some real milliseconds later, as a server does.
    std::thread answer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        loop.perform([&] {
            answeredAt = clock.now();
            waiting = false;
        });
    });
    loop.runFor(1.0);
    answer.join();
    loop.setVirtualTimeHold({});
    EXPECT_EQ(answeredAt, 0.0);
    EXPECT_EQ(fired, (std::vector<double> { 0.5 }));
    EXPECT_EQ(clock.now(), 1.0);
}

TEST(Foundation_RunLoop, ZeroIntervalRepeatRunsOncePerPass)
{
    ManualClock clock;
    RunLoop loop(clock);
    int calls = 0;
    auto timer = loop.scheduleRepeating(0.0, [&] { ++calls; });
    for (int pass = 1; pass <= 3; ++pass) {
        loop.runOnce();
        EXPECT_EQ(calls, pass);
    }
    timer->invalidate();
    EXPECT_EQ(clock.now(), 0.0);
}

TEST(Foundation_RunLoop, WorkAddedDuringAPassRunsInTheNextPass)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::string trace;
    loop.perform([&] {
        trace += "a ";
        loop.perform([&] { trace += "b "; });
        loop.scheduleOnce(0, [&] { trace += "timer "; });
        loop.performWhenIdle([&] { trace += "idle "; });
    });
    EXPECT_TRUE(loop.runOnce());
    EXPECT_EQ(trace, "a ");
    EXPECT_TRUE(loop.runOnce());
    // Posted blocks, then timers; idle blocks once nothing else is ready.
    EXPECT_EQ(trace, "a b timer idle ");
    EXPECT_FALSE(loop.runOnce());
    EXPECT_EQ(clock.now(), 0.0);
}

TEST(Foundation_RunLoop, PostsFromEightThreadsArriveExactlyOnceInOrder)
{
    constexpr int kThreads = 8;
    constexpr int kPostsPerThread = 500;
    ManualClock clock;
    RunLoop loop(clock);
    std::vector<std::vector<int>> received(kThreads); // touched only on the loop's thread
    int total = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPostsPerThread; ++i)
                loop.post([&, t, i] {
                    received[t].push_back(i);
                    ++total;
                });
        });
    }
    // No timers: the loop sleeps until posts wake it (virtual time does not move).
    EXPECT_TRUE(loop.runUntil([&] { return total == kThreads * kPostsPerThread; }));
    for (auto& poster : posters)
        poster.join();
    loop.runOnce();
    EXPECT_EQ(total, kThreads * kPostsPerThread);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(received[t].size(), size_t(kPostsPerThread));
        for (int i = 0; i < kPostsPerThread; ++i)
            ASSERT_EQ(received[t][i], i);
    }
    EXPECT_EQ(clock.now(), 0.0);
}

// A hand-over whose wake-up waits for the end of the poster's pass: the loop it went to
// sleeps on through the rest of that pass, then takes all the pass handed it. Nobody
// else's hand-over waits for that pass: another thread's post wakes the loop at once, and
// so does a performAndWait from inside the pass (it would otherwise wait on a loop that
// was never woken). Outside any pass nothing is held, and a pass that waits lets go.
TEST(Foundation_RunLoop, AWakeUpHeldUntilThePostersPassEndsDelaysNobodyElse)
{
    RunLoop target(platform::RealClock::instance());
    std::atomic<pid_t> targetThread { 0 };
    std::atomic<int> taken { 0 };
    std::atomic<bool> done { false };
    std::thread runner([&] {
        targetThread = ::gettid();
        target.runUntil([&] { return done.load(); }, target.now() + 60);
    });
    while (!targetThread.load())
        std::this_thread::yield();
    auto waitForTaken = [&](int count) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (taken.load() < count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return taken.load() == count;
    };
    auto asleep = [&] { return testsupport::waitUntilThreadSleepsIn(targetThread, { SYS_futex }); };
    RunLoop poster(platform::RealClock::instance());

    ASSERT_TRUE(asleep());
    poster.perform([&] {
        target.performWakingAfterPass([&] { ++taken; });
        target.performWakingAfterPass([&] { ++taken; });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(taken.load(), 0) << "woken before the poster's pass ended";
    });
    poster.runOnce();
    EXPECT_TRUE(waitForTaken(2));

    ASSERT_TRUE(asleep());
    poster.perform([&] {
        target.performWakingAfterPass([&] { ++taken; });
        std::thread([&] { target.perform([&] { ++taken; }); }).join();
        EXPECT_TRUE(waitForTaken(4)) << "another thread's post waited for the pass";
    });
    poster.runOnce();

    ASSERT_TRUE(asleep());
    poster.perform([&] {
        target.performWakingAfterPass([&] { ++taken; });
        target.performAndWait([&] { ++taken; });
        EXPECT_EQ(taken.load(), 6);
    });
    poster.runOnce();

    ASSERT_TRUE(asleep());
    target.performWakingAfterPass([&] { ++taken; });
    EXPECT_TRUE(waitForTaken(7));

    // A pass that goes on to wait in a loop of its own (here for the target's answer) lets
    // its held wake-ups go first, also those of the pass around it.
    ASSERT_TRUE(asleep());
    bool answered = false;
    poster.perform([&] {
        target.performWakingAfterPass([&] {
            ++taken;
            poster.perform([&] { answered = true; });
        });
        poster.perform([&] {
            const double deadline = poster.now() + 20;
            EXPECT_TRUE(poster.runUntil([&] { return answered; }, deadline)) << "the held wake-up never went";
        });
        poster.runOnce();
    });
    poster.runOnce();
    EXPECT_TRUE(waitForTaken(8));

    done = true;
    target.wake();
    runner.join();
}

TEST(Foundation_RunLoop, ReleaseLaterKeepsObjectAliveUntilThePassEnds)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::string trace;
    Weak<LoopTraceObject> watched;
    loop.perform([&] {
        Ref<LoopTraceObject> made = makeRef<LoopTraceObject>("x", trace);
        watched = made;
        RunLoop::releaseLater(made); // a convenience constructor hands it out like this
    });
    loop.perform([&] { trace += watched.lock() ? "alive " : "gone "; }); // same pass
    loop.runOnce();
    trace += "after-pass ";
    EXPECT_EQ(trace, "alive destroy(x) after-pass ");

    // Outside any pass, the next pass of the thread releases it.
    trace.clear();
    RunLoop::releaseLater(makeRef<LoopTraceObject>("y", trace));
    EXPECT_EQ(trace, "");
    loop.runOnce();
    EXPECT_EQ(trace, "destroy(y) ");
}

// What a thread still holds for a later pass goes when the thread exits, and what those
// objects hand over as they go (a view leaving its superview schedules work for the end
// of the pass) goes with them, never into the list being torn down.
TEST(Foundation_RunLoop, ReleasesLeftAtThreadExitMayHandOverMore)
{
    class HandsOver : public platform::Object {
    public:
        HandsOver(std::string& trace, int depth)
            : m_trace(trace)
            , m_depth(depth)
        {
        }
        ~HandsOver() override
        {
            m_trace += "destroy(" + std::to_string(m_depth) + ") ";
            if (m_depth < 3)
                RunLoop::releaseLater(makeRef<HandsOver>(m_trace, m_depth + 1));
        }

    private:
        std::string& m_trace;
        int m_depth;
    };
    std::string trace;
    std::thread worker([&] { RunLoop::releaseLater(makeRef<HandsOver>(trace, 0)); });
    worker.join();
    EXPECT_EQ(trace, "destroy(0) destroy(1) destroy(2) destroy(3) ");
}

TEST(Foundation_RunLoop, SourceFiresWhenSignalledOrWhenDue)
{
    ManualClock clock;
    RunLoop loop(clock);
    std::vector<double> fired;
    auto source = makeRef<RunLoopSource>([&] { fired.push_back(clock.now()); });
    loop.addSource(source);

    std::thread signaller([&] { source->signal(); });
    EXPECT_TRUE(loop.runUntil([&] { return fired.size() == 1; })); // woken by the signal
    signaller.join();
    EXPECT_EQ(fired, (std::vector<double> { 0.0 }));

    // A due date moves virtual time to it, fires once, and is cleared.
    source->setFireDate(0.75);
    loop.runFor(2.0);
    EXPECT_EQ(fired, (std::vector<double> { 0.0, 0.75 }));
    EXPECT_EQ(source->fireDate(), RunLoopSource::kNever);

    loop.removeSource(*source);
    source->signal();
    loop.runOnce();
    EXPECT_EQ(fired.size(), 2u);
}

TEST(Foundation_RunLoop, StopEndsTheRunAfterTheCurrentPass)
{
    ManualClock clock;
    RunLoop loop(clock);
    int calls = 0;
    auto timer = loop.scheduleRepeating(0.5, [&] {
        if (++calls == 3)
            loop.stop();
    });
    loop.run();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(clock.now(), 1.5);

    // A stop asked while the loop is not running ends the next run after one pass.
    loop.stop();
    loop.run();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(clock.now(), 1.5);
}

TEST(Foundation_RunLoop, ResetDropsTimersAndPendingWork)
{
    ManualClock clock;
    RunLoop loop(clock);
    int calls = 0;
    auto timer = loop.scheduleRepeating(0.1, [&] { ++calls; });
    loop.perform([&] { ++calls; });
    loop.reset();
    EXPECT_FALSE(timer->isValid());
    loop.runFor(1.0);
    EXPECT_EQ(calls, 0);
}

// A loop of another thread (the network thread, say) waiting on a test's manual clock must
// let go of it when that clock is replaced and destroyed, and go on with the one in its place.
TEST(Foundation_RunLoop, WaitingLoopOfAnotherThreadOutlivesItsManualClock)
{
    ManualClock next(100.0);
    Clock::ScopedOverride useNext(next);
    Ref<platform::Thread> worker = makeRef<platform::Thread>("qv-clock-waiter");
    {
        auto first = std::make_unique<ManualClock>();
        Clock::ScopedOverride useFirst(*first);
        worker->start();
        // Nothing scheduled: the worker's loop waits for someone to move `first`.
        while (first->advanceListenerCount() == 0)
            std::this_thread::yield();
    }

    std::promise<double> firedAt;
    worker->performAndWait(
        [&] { RunLoop::current().scheduleOnce(1.0, [&] { firedAt.set_value(Clock::shared().now()); }); });
    // The worker now hears `next` move.
    next.advance(1.0);
    EXPECT_EQ(firedAt.get_future().get(), 101.0);
    worker->stop();
    worker->join();
}

// A thread's loop with neither timers nor dated sources sleeps without asking the clock;
// a timer or a source's date set from another thread wakes it, and each fires, no earlier
// than its date.
TEST(Foundation_RunLoop, TimerAndSourceDateSetFromAnotherThreadFireOnTimeInALoopWithoutTimers)
{
    Ref<platform::Thread> worker = makeRef<platform::Thread>("qv-timerless");
    worker->start();
    RunLoop* loop = nullptr;
    worker->performAndWait([&] { loop = &RunLoop::current(); });
    std::promise<double> timerAt;
    std::promise<double> sourceAt;
    std::atomic<int> sourceFirings { 0 };
    auto source = makeRef<RunLoopSource>([&] {
        if (sourceFirings++ == 0)
            sourceAt.set_value(Clock::shared().now());
    });
    loop->addSource(source);
    // Asleep with nothing dated: only a hand-over wakes it.
    worker->performAndWait([] {});

    const double start = loop->now();
    loop->scheduleOnce(0.05, [&] { timerAt.set_value(Clock::shared().now()); });
    source->setFireDate(start + 0.08);
    std::future<double> timer = timerAt.get_future();
    std::future<double> dated = sourceAt.get_future();
    ASSERT_EQ(timer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(dated.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_GE(timer.get(), start + 0.05 - 1e-6);
    EXPECT_GE(dated.get(), start + 0.08 - 1e-6);
    worker->performAndWait([&] { loop->removeSource(*source); });
    EXPECT_EQ(sourceFirings.load(), 1);
    worker->stop();
    worker->join();
}

TEST(Foundation_RunLoop, LoopUsedAfterItsClockIsGoneIsAnAssertion)
{
    auto clock = std::make_unique<ManualClock>(5.0);
    RunLoop loop(*clock);
    EXPECT_EQ(loop.now(), 5.0);
    clock.reset();
    EXPECT_THROW(loop.now(), platform::AssertionFailedException);
}

using testsupport::waitUntilThreadSleepsIn;

TEST(Foundation_RunLoop, SourceWithADescriptorFiresWhenItIsReadable)
{
    RunLoop loop(platform::RealClock::instance());
    DrainedPipe pipe;
    ASSERT_GE(pipe.ends[0], 0);
    loop.addSource(pipe.source);
    double deadline = loop.now() + 30;

    // Nothing else to do: the loop sleeps until the descriptor is readable.
    const pid_t loopThread = ::gettid();
    std::thread writer([&] {
        EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, { SYS_ppoll }));
        EXPECT_EQ(::write(pipe.ends[1], "x", 1), 1);
    });
    EXPECT_TRUE(loop.runUntil([&] { return pipe.reads == 1; }, deadline));
    writer.join();

    // While it sleeps on the descriptor, a block from another thread still wakes it.
    bool posted = false;
    std::thread poster([&] {
        EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, { SYS_ppoll }));
        loop.perform([&] { posted = true; });
    });
    EXPECT_TRUE(loop.runUntil([&] { return posted; }, deadline));
    poster.join();

    // A loop that never sleeps still looks at the descriptor in each pass.
    ASSERT_EQ(::write(pipe.ends[1], "yz", 2), 2);
    loop.perform([] {});
    loop.runOnce();
    EXPECT_EQ(pipe.reads, 3);

    loop.removeSource(*pipe.source);
}

// The descriptors an epoll set watches, as the kernel lists them.
static int epollSetMembers(int set)
{
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(set));
    int members = 0;
    for (std::string line; std::getline(info, line);)
        members += line.starts_with("tfd:");
    return members;
}

TEST(Foundation_RunLoop, SourceWithAnEpollSetGetsTheEventsTheLoopTookWhileItWaitedThere)
{
    RunLoop loop(platform::RealClock::instance());
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    int set = ::epoll_create1(EPOLL_CLOEXEC);
    ASSERT_GE(set, 0);
    epoll_event interest {};
    interest.events = EPOLLIN;
    interest.data.u64 = 42;
    ASSERT_EQ(::epoll_ctl(set, EPOLL_CTL_ADD, ends[0], &interest), 0);

    // What each firing was handed, and whether the loop had looked at all.
    std::vector<std::vector<uint64_t>> handed;
    Ref<RunLoopSource> source;
    source = makeRef<RunLoopSource>([&] {
        std::vector<RunLoopSource::ReadyEvent> events;
        std::vector<uint64_t> data;
        if (!source->takeReadyEvents(events))
            data.push_back(0); // the loop did not look: the source would have to
        for (const RunLoopSource::ReadyEvent& event : events)
            data.push_back(event.data);
        handed.push_back(data);
        char byte;
        while (::read(ends[0], &byte, 1) == 1) { }
    });
    source->setEpollDescriptor(set);
    loop.addSource(source);
    double deadline = loop.now() + 30;

    // The loop sleeps in the set: a readable member wakes it, and the event reaches the
    // source with its data word, nothing else (not the loop's own wake-up).
    const pid_t loopThread = ::gettid();
    const std::initializer_list<long> epollWaits = { SYS_epoll_pwait2, SYS_epoll_wait };
    std::thread writer([&] {
        EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, epollWaits));
        EXPECT_EQ(::write(ends[1], "x", 1), 1);
    });
    EXPECT_TRUE(loop.runUntil([&] { return !handed.empty(); }, deadline));
    writer.join();
    EXPECT_EQ(handed, (std::vector<std::vector<uint64_t>> { { 42 } }));

    // A block from another thread wakes it out of the set; the source is not fired for it.
    bool posted = false;
    std::thread poster([&] {
        EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, epollWaits));
        loop.perform([&] { posted = true; });
    });
    EXPECT_TRUE(loop.runUntil([&] { return posted; }, deadline));
    poster.join();
    EXPECT_EQ(handed.size(), 1u);

    // A loop that never sleeps still looks in the set each pass, and so does a signal's firing.
    ASSERT_EQ(::write(ends[1], "y", 1), 1);
    loop.perform([] {});
    loop.runOnce();
    source->signal();
    loop.runOnce();
    EXPECT_EQ(handed, (std::vector<std::vector<uint64_t>> { { 42 }, { 42 }, {} }));

    // The set held the loop's wake-up descriptor beside the pipe; removed, the source's
    // set holds the pipe alone again.
    EXPECT_EQ(epollSetMembers(set), 2);
    loop.removeSource(*source);
    EXPECT_EQ(epollSetMembers(set), 1);
    ::close(set);
    ::close(ends[0]);
    ::close(ends[1]);
}

TEST(Foundation_RunLoop, ASourceThatDoesTheWaitingIsWokenByHandOversTimersAndTheLoopsDescriptors)
{
    RunLoop loop(platform::RealClock::instance());
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);

    // A waiter that sleeps in ppoll() on what the loop hands it, as a library's wait would.
    std::vector<double> timeouts; // of the waits that may sleep
    int looks = 0; // of the calls that only look
    bool findsWork = false;
    int fired = 0;
    Ref<RunLoopSource> waiting = makeRef<RunLoopSource>([&] { ++fired; });
    waiting->setWaiter([&](double timeout, std::span<pollfd> descriptors) {
        if (timeout == 0) {
            EXPECT_TRUE(descriptors.empty());
            ++looks;
            return;
        }
        timeouts.push_back(timeout);
        timespec limit {};
        limit.tv_sec = time_t(timeout);
        limit.tv_nsec = long((timeout - double(limit.tv_sec)) * 1e9);
        ::ppoll(descriptors.data(), descriptors.size(), timeout < 0 ? nullptr : &limit, nullptr);
        if (findsWork)
            waiting->markReady();
    });
    loop.addSource(waiting);
    int reads = 0;
    auto piped = makeRef<RunLoopSource>([&] {
        char byte;
        while (::read(ends[0], &byte, 1) == 1)
            ++reads;
    });
    piped->setDescriptor(ends[0]);
    loop.addSource(piped);
    double deadline = loop.now() + 30;
    const pid_t loopThread = ::gettid();

    // Another thread's hand-over ends the wait; the waiting source is not fired for it.
    bool posted = false;
    std::thread poster([&] {
        EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, { SYS_ppoll }));
        loop.perform([&] { posted = true; });
    });
    EXPECT_TRUE(loop.runUntil([&] { return posted; }, deadline));
    poster.join();
    EXPECT_FALSE(timeouts.empty());
    EXPECT_EQ(fired, 0);

    // The loop's own descriptors are waited for in the same wait (and the wake-up was
    // taken, so that the loop sleeps again first).
    std::thread writer([&] {
        EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, { SYS_ppoll }));
        EXPECT_EQ(::write(ends[1], "x", 1), 1);
    });
    EXPECT_TRUE(loop.runUntil([&] { return reads == 1; }, deadline));
    writer.join();

    // A timer bounds the wait, and fires when due.
    bool timerFired = false;
    loop.scheduleOnce(0.05, [&] { timerFired = true; });
    timeouts.clear();
    EXPECT_TRUE(loop.runUntil([&] { return timerFired; }, deadline));
    ASSERT_FALSE(timeouts.empty());
    EXPECT_GT(timeouts.front(), 0);
    EXPECT_LE(timeouts.front(), 0.05);

    // Work the waiter found fires the source in the pass after the wait.
    findsWork = true;
    loop.runOnce(0.01);
    EXPECT_EQ(fired, 1);
    findsWork = false;

    // A pass that did not wait lets the source look, without sleeping.
    int looksBefore = looks;
    loop.perform([] {});
    loop.runOnce();
    EXPECT_EQ(looks, looksBefore + 1);

    loop.removeSource(*piped);
    loop.removeSource(*waiting);
    ::close(ends[0]);
    ::close(ends[1]);
}

// A waiting source with nothing of its own to wait for is left out: the loop sleeps as
// a loop without it would (on its word, or in poll() for the other sources'
// descriptors), never calls the waiter, and a hand-over wakes it; made busy again, the
// source does the waiting.
TEST(Foundation_RunLoop, AWaitingSourceWithNothingToWaitForLeavesTheLoopToSleepItsOwnWay)
{
    RunLoop loop(platform::RealClock::instance());
    int waits = 0;
    Ref<RunLoopSource> waiting = makeRef<RunLoopSource>([] {});
    waiting->setWaiter([&](double timeout, std::span<pollfd> descriptors) {
        ++waits;
        if (timeout != 0)
            ::ppoll(descriptors.data(), descriptors.size(), nullptr, nullptr);
    });
    waiting->setWaiterBusy(false);
    loop.addSource(waiting);
    const double deadline = loop.now() + 30;
    const pid_t loopThread = ::gettid();
    auto wakeWhenAsleepIn = [&](std::initializer_list<long> calls, int& posted) {
        const int before = posted;
        std::thread poster([&] {
            EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, calls));
            loop.perform([&] { ++posted; });
        });
        EXPECT_TRUE(loop.runUntil([&] { return posted == before + 1; }, deadline));
        poster.join();
    };

    int posted = 0;
    for (int i = 0; i < 3; ++i)
        wakeWhenAsleepIn({ SYS_futex }, posted);
    EXPECT_EQ(waits, 0);

    // With a descriptor source beside it, the loop polls that descriptor itself.
    DrainedPipe pipe;
    ASSERT_GE(pipe.ends[0], 0);
    loop.addSource(pipe.source);
    wakeWhenAsleepIn({ SYS_ppoll }, posted);
    std::thread writer([&] {
        EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, { SYS_ppoll }));
        EXPECT_EQ(::write(pipe.ends[1], "x", 1), 1);
    });
    EXPECT_TRUE(loop.runUntil([&] { return pipe.reads == 1; }, deadline));
    writer.join();
    EXPECT_EQ(waits, 0);
    loop.removeSource(*pipe.source);

    // Busy again: the source waits for the loop, and the hand-over ends its wait.
    loop.perform([&] { waiting->setWaiterBusy(true); });
    loop.runOnce();
    wakeWhenAsleepIn({ SYS_ppoll }, posted);
    EXPECT_GT(waits, 0);
    loop.removeSource(*waiting);
}

TEST(Foundation_RunLoop, WakeUpsEndOneWaitInAnEpollSetEachAndTheLoopSleepsAgain)
{
    RunLoop loop(platform::RealClock::instance());
    int set = ::epoll_create1(EPOLL_CLOEXEC);
    ASSERT_GE(set, 0);
    auto source = makeRef<RunLoopSource>([] {});
    source->setEpollDescriptor(set);
    loop.addSource(source);
    double deadline = loop.now() + 60;
    const pid_t loopThread = ::gettid();
    const std::initializer_list<long> epollWaits = { SYS_epoll_pwait2, SYS_epoll_wait };

    // Each block posted while the loop sleeps in the set wakes it; after each the loop
    // sleeps there again rather than finding its own wake-up still pending.
    int posted = 0;
    std::thread poster([&] {
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, epollWaits));
            loop.perform([&] { ++posted; });
        }
    });
    EXPECT_TRUE(loop.runUntil([&] { return posted == 20; }, deadline));
    poster.join();

    // Out of the set, the loop waits in poll() on the same wake-up descriptor, whose
    // count the wake-ups in the set left behind: it takes that once and sleeps.
    loop.removeSource(*source);
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    auto plain = makeRef<RunLoopSource>([] {});
    plain->setDescriptor(ends[0]);
    loop.addSource(plain);
    std::thread pollPoster([&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, { SYS_ppoll }));
            loop.perform([&] { ++posted; });
        }
    });
    EXPECT_TRUE(loop.runUntil([&] { return posted == 23; }, deadline));
    pollPoster.join();

    loop.removeSource(*plain);
    ::close(ends[0]);
    ::close(ends[1]);
    ::close(set);
}

// A loop with nothing but timers and posts to wait for sleeps on a futex word of its own
// (one wake-up call ends the sleep, nothing is read back), and each way of giving it work
// ends that sleep: a block posted from another thread, a source signalled there, a timer
// coming due, a descriptor source added there (the loop then waits on the descriptor
// too), stop(). How a loop without descriptor sources sleeps: on its word, or on its
// condition variable (tests).
struct SleepCase {
    const char* name;
    bool onCondition;
};

class Foundation_RunLoopSleep : public ::testing::TestWithParam<SleepCase> { };

TEST_P(Foundation_RunLoopSleep, ALoopWithoutDescriptorsSleepsAndEveryHandOverWakesIt)
{
    RunLoop loop(platform::RealClock::instance());
    if (GetParam().onCondition)
        loop.sleepOnConditionForTesting();
    const double deadline = loop.now() + 60;
    const pid_t loopThread = ::gettid();
    const std::initializer_list<long> sleepCalls = { SYS_futex };
    // Runs `wake` on another thread once the loop sleeps, and the loop until `done` holds.
    auto wakeWhenAsleep = [&](const std::function<void()>& wake, const std::function<bool()>& done) {
        std::thread waker([&] {
            EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, sleepCalls));
            wake();
        });
        EXPECT_TRUE(loop.runUntil(done, deadline));
        waker.join();
    };

    // Hand-overs one after another: none is lost, and the loop sleeps again after each.
    int posted = 0;
    for (int i = 0; i < 20; ++i)
        wakeWhenAsleep([&] { loop.perform([&] { ++posted; }); }, [&, i] { return posted == i + 1; });

    int signalled = 0;
    auto source = makeRef<RunLoopSource>([&] { ++signalled; });
    loop.addSource(source);
    wakeWhenAsleep([&] { source->signal(); }, [&] { return signalled == 1; });

    // A timer far off when the loop went to sleep, made sooner by another thread: the
    // loop wakes to take the new date, then sleeps until it.
    bool fired = false;
    Ref<Timer> timer = loop.scheduleOnce(3600, [&] { fired = true; });
    double movedAt = 0;
    wakeWhenAsleep(
        [&] {
            movedAt = loop.now();
            loop.scheduleOnce(0.05, [&] { fired = true; });
        },
        [&] { return fired; });
    EXPECT_GE(loop.now(), movedAt + 0.05);
    timer->invalidate();

    // A descriptor source added from another thread: the loop wakes, and from then on
    // waits on the descriptor as well.
    {
        DrainedPipe pipe;
        ASSERT_GE(pipe.ends[0], 0);
        Ref<RunLoopSource> piped = pipe.source;
        wakeWhenAsleep([&] { loop.addSource(piped); }, [&] { return piped->isAttached(); });
        std::thread writer([&] {
            EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, { SYS_ppoll }));
            EXPECT_EQ(::write(pipe.ends[1], "x", 1), 1);
        });
        EXPECT_TRUE(loop.runUntil([&] { return pipe.reads == 1; }, deadline));
        writer.join();
        loop.removeSource(*piped);
    }

    // Back to its own way of sleeping (the wake-up count the poll() left behind taken on
    // the way), a stop from another thread ends the run.
    std::thread stopper([&] {
        EXPECT_TRUE(waitUntilThreadSleepsIn(loopThread, sleepCalls));
        loop.stop();
    });
    loop.runUntilDate(deadline);
    EXPECT_LT(loop.now(), deadline);
    stopper.join();
    loop.removeSource(*source);
}

INSTANTIATE_TEST_SUITE_P(Ways, Foundation_RunLoopSleep,
    ::testing::Values(SleepCase { "OnItsWord", false }, SleepCase { "OnItsCondition", true }),
    [](const ::testing::TestParamInfo<SleepCase>& info) { return std::string(info.param.name); });
