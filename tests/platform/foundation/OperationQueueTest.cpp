#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using platform::OperationQueue;

namespace {

// Operations wait here until the test opens it. The wait is bounded only so that a
// broken queue fails the test instead of hanging it.
class Gate {
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_condition.notify_all();
    }
    bool waitOpen()
    {
        std::unique_lock lock(m_mutex);
        return m_condition.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

class Foundation_OperationQueueConcurrency : public testing::TestWithParam<int> { };

} // namespace

// The first wave waits until `max` operations run at once, so the peak equals the
// maximum exactly; a queue that ran more (or fewer) would show it.
TEST_P(Foundation_OperationQueueConcurrency, RunsAtMostMaxConcurrentOperationsAndWaitsForAll)
{
    const int max = GetParam();
    constexpr int kOperations = 32;
    Ref<OperationQueue> queue = makeRef<OperationQueue>("qv-test-pool", max);
    std::atomic<int> running { 0 }, peak { 0 }, done { 0 };
    Gate firstWaveFull;
    std::atomic<bool> gateHeld { true };
    for (int i = 0; i < kOperations; ++i) {
        queue->addOperation([&, i] {
            int now = ++running;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now))
                ;
            if (now == max)
                firstWaveFull.open();
            if (i < max)
                gateHeld = firstWaveFull.waitOpen() && gateHeld;
            --running;
            ++done;
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(gateHeld.load());
    EXPECT_EQ(peak.load(), max);
    EXPECT_EQ(done.load(), kOperations);
    EXPECT_EQ(queue->operationCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Limits, Foundation_OperationQueueConcurrency, testing::Values(1, 2, 4));

TEST(Foundation_OperationQueue, SerialQueueRunsInOrderOnItsOwnWorker)
{
    Ref<OperationQueue> queue = OperationQueue::serialQueue("qv-serial");
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
    EXPECT_EQ(queue->name(), "qv-serial");
    std::vector<int> order; // serial: no two operations touch it at once
    std::atomic<int> onQueue { 0 };
    for (int i = 0; i < 100; ++i) {
        queue->addOperation([&, i] {
            order.push_back(i);
            if (OperationQueue::currentQueue() == queue.get())
                ++onQueue;
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    ASSERT_EQ(order.size(), 100u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(onQueue.load(), 100);
    EXPECT_EQ(OperationQueue::currentQueue(), nullptr);
}

TEST(Foundation_OperationQueue, CancelDropsOnlyOperationsNotYetStarted)
{
    Ref<OperationQueue> queue = OperationQueue::serialQueue("qv-cancel");
    Gate started, release;
    std::atomic<int> ran { 0 };
    queue->addOperation([&] {
        started.open();
        release.waitOpen();
        ++ran;
    });
    for (int i = 0; i < 9; ++i)
        queue->addOperation([&] { ++ran; });
    ASSERT_TRUE(started.waitOpen());
    EXPECT_EQ(queue->operationCount(), 10u);
    queue->cancelAllOperations();
    EXPECT_EQ(queue->operationCount(), 1u); // the running one finishes normally
    release.open();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 1);
}

TEST(Foundation_OperationQueue, RaisingTheLimitStartsQueuedOperations)
{
    Ref<OperationQueue> queue = makeRef<OperationQueue>("qv-raise", 1);
    Gate bothRunning;
    std::atomic<int> running { 0 };
    std::atomic<bool> sawBoth { true };
    for (int i = 0; i < 2; ++i) {
        queue->addOperation([&] {
            if (++running == 2)
                bothRunning.open();
            sawBoth = bothRunning.waitOpen() && sawBoth;
        });
    }
    // With a limit of 1 the second operation could never start and both would wait.
    queue->setMaxConcurrentOperationCount(2);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawBoth.load());
}

TEST(Foundation_OperationQueue, EachOperationReleasesWhatItDeferred)
{
    Ref<OperationQueue> queue = OperationQueue::serialQueue("qv-release");
    Weak<platform::Object> deferred;
    bool aliveInNextOperation = true;
    queue->addOperation([&] {
        Ref<platform::Object> made = makeRef<platform::Object>();
        deferred = made;
        platform::RunLoop::releaseLater(made);
    });
    queue->addOperation([&] { aliveInNextOperation = !deferred.expired(); });
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(aliveInNextOperation);
}

TEST(Foundation_OperationQueue, WaitingFromItsOwnOperationIsAnAssertion)
{
    Ref<OperationQueue> queue = OperationQueue::serialQueue("qv-self-wait");
    std::atomic<bool> asserted { false };
    queue->addOperation([&] {
        try {
            queue->waitUntilAllOperationsAreFinished(); // would wait for itself forever
        } catch (const platform::AssertionFailedException&) {
            asserted = true;
        }
    });
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(asserted.load());
}

TEST(Foundation_OperationQueue, BackgroundQueueIsSharedAndRuns)
{
    OperationQueue& background = OperationQueue::backgroundQueue();
    EXPECT_EQ(&background, &OperationQueue::backgroundQueue());
    std::atomic<int> ran { 0 };
    for (int i = 0; i < 8; ++i)
        background.addOperation([&] { ++ran; });
    background.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 8);
}

TEST(Foundation_OperationQueue, ConcurrentOperationHoldsItsPlaceUntilItEnds)
{
    Ref<OperationQueue> queue = OperationQueue::serialQueue("qv-concurrent-test");
    std::mutex mutex;
    std::optional<OperationQueue::Completion> firstEnd;
    std::thread::id startedOn;
    // A free place: started at once, on the adding thread.
    queue->addConcurrentOperation([&](OperationQueue::Completion done) {
        std::lock_guard lock(mutex);
        startedOn = std::this_thread::get_id();
        firstEnd = std::move(done);
    });
    EXPECT_EQ(startedOn, std::this_thread::get_id());
    EXPECT_EQ(queue->operationCount(), 1u);

    // The place is taken: the next one waits, and so does the first one's ending.
    std::atomic<bool> secondStarted { false };
    std::atomic<bool> secondStartedBeforeTheEndingReturned { false };
    queue->addConcurrentOperation([&](OperationQueue::Completion) {
        secondStarted = true; // its completion is dropped uncalled, which ends it
    });
    EXPECT_FALSE(secondStarted);
    EXPECT_EQ(queue->operationCount(), 2u);

    Gate endingRan;
    OperationQueue* endingQueue = nullptr;
    {
        std::lock_guard lock(mutex);
        firstEnd->endWith([&] {
            endingQueue = OperationQueue::currentQueue();
            secondStartedBeforeTheEndingReturned = secondStarted.load();
            endingRan.open();
        });
        firstEnd->endWith([] { ADD_FAILURE() << "ended twice"; });
    }
    ASSERT_TRUE(endingRan.waitOpen());
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(endingQueue, queue.get()) << "the ending runs on a worker of the queue";
    EXPECT_FALSE(secondStartedBeforeTheEndingReturned);
    EXPECT_TRUE(secondStarted);
    EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(Foundation_OperationQueue, AQueueLetGoWhileItsLastConcurrentOperationRunsGoesWhenItEnds)
{
    // The owner lets go while the last operation still runs on a worker; the queue must go
    // when that operation ends, never from the worker itself.
    Ref<OperationQueue> queue = OperationQueue::serialQueue("qv-let-go-test");
    std::optional<OperationQueue::Completion> first;
    queue->addConcurrentOperation([&](OperationQueue::Completion done) { first = std::move(done); });
    Gate started;
    Gate release;
    queue->addConcurrentOperation([&](OperationQueue::Completion) {
        started.open();
        release.waitOpen(); // its completion is dropped on the worker when this returns
    });
    (*first)();
    ASSERT_TRUE(started.waitOpen());
    std::atomic<bool> gone { false };
    std::thread owner([&, held = std::move(queue)]() mutable {
        held = nullptr; // waits for the running operation
        gone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(gone) << "the queue went while its operation still ran";
    release.open();
    owner.join();
    EXPECT_TRUE(gone);
}

TEST(Foundation_OperationQueue, AnEndingCanStartTheNextConcurrentOperationOnItsOwnThread)
{
    Ref<OperationQueue> queue = OperationQueue::serialQueue("qv-start-next-test");
    std::optional<OperationQueue::Completion> first;
    queue->addConcurrentOperation([&](OperationQueue::Completion done) { first = std::move(done); });
    std::optional<OperationQueue::Completion> second;
    std::thread::id secondStartedOn;
    queue->addConcurrentOperation([&](OperationQueue::Completion done) {
        secondStartedOn = std::this_thread::get_id();
        second = std::move(done);
    });
    // A plain block behind it still goes to a worker once the place is free again.
    Gate blockRan;
    queue->addOperation([&] { blockRan.open(); });
    EXPECT_EQ(queue->operationCount(), 3u);

    first->endStartingNextHere();
    EXPECT_EQ(secondStartedOn, std::this_thread::get_id()) << "started before the ending returned, right here";
    EXPECT_EQ(queue->operationCount(), 2u);
    first->endStartingNextHere(); // a second end counts for nothing
    EXPECT_EQ(queue->operationCount(), 2u);

    second->endStartingNextHere(); // not a concurrent operation next: a worker runs it
    ASSERT_TRUE(blockRan.waitOpen());
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue->operationCount(), 0u);
}
