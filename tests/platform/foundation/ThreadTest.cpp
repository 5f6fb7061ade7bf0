#include "platform/foundation/Thread.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <pthread.h>
#include <string>
#include <thread>

using platform::Clock;
using platform::ManualClock;
using platform::RunLoop;
using platform::Thread;

namespace {

// Tests that use the main loop run it on a manual clock and leave it clean.
class Foundation_ThreadWithMainLoop : public testing::Test {
protected:
    void SetUp() override { RunLoop::main().reset(); }
    void TearDown() override { RunLoop::main().reset(); }

    ManualClock m_clock;
    Clock::ScopedOverride m_override { m_clock };
};

std::string osThreadName()
{
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

} // namespace

TEST(Foundation_Thread, NamedThreadRunsItsLoopAndPerformsOnItself)
{
    Ref<Thread> worker = makeRef<Thread>("qv-test-worker");
    worker->start();

    struct Seen {
        std::string osName;
        Thread* current = nullptr;
        RunLoop* loop = nullptr;
        bool onMain = true;
    } seen;
    worker->performAndWait([&] {
        seen.osName = osThreadName();
        seen.current = Thread::current();
        seen.loop = &RunLoop::current();
        seen.onMain = platform::isMainThread();
    });
    EXPECT_EQ(seen.osName, "qv-test-worker");
    EXPECT_EQ(seen.current, worker.get());
    EXPECT_EQ(seen.loop, &worker->runLoop());
    EXPECT_FALSE(seen.onMain);
    EXPECT_TRUE(worker->isExecuting());

    // Asynchronous performs run in order on the thread.
    std::string trace;
    std::promise<void> done;
    worker->perform([&] { trace += "a "; });
    worker->perform([&] {
        trace += "b ";
        done.set_value();
    });
    done.get_future().wait();
    EXPECT_EQ(trace, "a b ");

    worker->stop();
    worker->join();
    EXPECT_TRUE(worker->isFinished());
    EXPECT_FALSE(worker->isExecuting());
    EXPECT_EQ(Thread::current(), nullptr);
}

TEST(Foundation_Thread, BodyRunsItsLoopInSlicesUntilStopped)
{
    Ref<Thread> network = makeRef<Thread>("Network");
    std::atomic<int> slices { 0 };
    network->start([&] {
        // The network thread's shape: a loop run in one-second slices until cancelled.
        while (!Thread::current()->isCancelled()) {
            RunLoop::current().runFor(1.0);
            ++slices;
        }
    });
    std::promise<bool> ran;
    network->perform([&] { ran.set_value(Thread::current() != nullptr); });
    EXPECT_TRUE(ran.get_future().get());
    network->stop(); // ends the current slice at once
    network->join();
    EXPECT_GE(slices.load(), 1);
}

TEST(Foundation_Thread, DestroyingARunningThreadStopsAndJoinsIt)
{
    std::atomic<bool> finished { false };
    {
        Ref<Thread> worker = makeRef<Thread>("qv-short-lived");
        worker->start([&] {
            RunLoop::current().run();
            finished = true;
        });
        worker->performAndWait([] {});
    }
    EXPECT_TRUE(finished.load());
}

TEST_F(Foundation_ThreadWithMainLoop, WorkerPerformsOnTheMainThreadWithAndWithoutWaiting)
{
    std::string trace; // written on the main thread only
    bool finished = false;
    std::atomic<bool> syncRanBeforeReturn { false };
    Ref<Thread> worker = makeRef<Thread>("qv-poster");
    worker->start([&] {
        RunLoop::performOnMainThread(
            [&] { trace += platform::isMainThread() ? "async-on-main " : "async-elsewhere "; });
        RunLoop::performOnMainThread([&] { trace += "sync "; }, true);
        syncRanBeforeReturn = trace.find("sync") != std::string::npos; // ordered by the wait
        RunLoop::performOnMainThread([&] { finished = true; });
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return finished; }));
    worker->join();
    EXPECT_EQ(trace, "async-on-main sync ");
    EXPECT_TRUE(syncRanBeforeReturn.load());
    EXPECT_EQ(m_clock.now(), 0.0); // only posts: virtual time stood still

    // On the main thread a waiting perform runs at once.
    RunLoop::performOnMainThread([&] { trace += "inline "; }, true);
    EXPECT_EQ(trace, "async-on-main sync inline ");
}

TEST_F(Foundation_ThreadWithMainLoop, ThreadLoopTimersFollowVirtualTimeMovedElsewhere)
{
    Ref<Thread> worker = makeRef<Thread>("qv-timer");
    worker->start();
    std::promise<double> firedAt;
    // Scheduled synchronously, so the timer's date is 1.0 of virtual time.
    worker->performAndWait(
        [&] { RunLoop::current().scheduleOnce(1.0, [&] { firedAt.set_value(Clock::shared().now()); }); });
    // The worker's loop never moves the clock itself; the main loop does.
    RunLoop::main().runFor(1.0);
    EXPECT_EQ(firedAt.get_future().get(), 1.0);
    worker->stop();
    worker->join();
}

TEST(Foundation_Thread, MainThreadIsKnownAndCheckedEverywhere)
{
    EXPECT_TRUE(platform::isMainThread());
    EXPECT_NO_THROW(QV_ASSERT_MAIN_THREAD());

    std::atomic<bool> onMain { true };
    std::atomic<bool> checkFired { false };
    std::atomic<bool> foreignRunFired { false };
    platform::ManualClock clock;
    RunLoop loop(clock);
    loop.runOnce(); // binds the loop to this thread
    std::thread other([&] {
        onMain = platform::isMainThread();
        try {
            QV_ASSERT_MAIN_THREAD();
        } catch (const platform::AssertionFailedException&) {
            checkFired = true;
        }
        try {
            loop.runOnce();
        } catch (const platform::AssertionFailedException&) {
            foreignRunFired = true;
        }
    });
    other.join();
    EXPECT_FALSE(onMain.load());
#ifndef NDEBUG
    EXPECT_TRUE(checkFired.load());
#endif
    EXPECT_TRUE(foreignRunFired.load()); // a run loop runs on one thread only
}
