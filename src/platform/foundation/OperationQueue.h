#pragma once

// A small pool of worker threads running blocks, at most maxConcurrentOperationCount
// at a time, in the order they were added. Workers are made on demand, named after the
// queue, and live until the queue goes away. Each operation runs inside its own
// RunLoop::ReleaseScope. A concurrent operation goes on after its block returns (a
// transfer that another thread drives): it keeps its place among the running ones, and
// no worker, until it is ended.

#include "platform/foundation/Object.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class OperationQueue final : public Object {
public:
    static constexpr int kDefaultMaxConcurrentOperationCount = 4;

    explicit OperationQueue(
        std::string name = {}, int maxConcurrentOperationCount = kDefaultMaxConcurrentOperationCount);
    // Runs what is still queued, then stops the workers. Must not be the last release
    // from inside one of its own operations.
    ~OperationQueue() override;

    // A queue that runs one operation at a time, in order.
    static Ref<OperationQueue> serialQueue(std::string name);
    // The process-wide background queue (default priority), made on first use.
    static OperationQueue& backgroundQueue();
    // The queue whose worker runs the caller; null elsewhere.
    static OperationQueue* currentQueue();

    const std::string& name() const;
    void setName(std::string name);
    int maxConcurrentOperationCount() const;
    // At least 1. Lowering it lets running operations finish; raising it starts queued ones.
    void setMaxConcurrentOperationCount(int count);

    void addOperation(std::function<void()> block);

    // Ends a concurrent operation; copies share one end, and the first call counts
    // (from any thread). Dropped uncalled, it ends the operation.
    class Completion {
    public:
        void operator()() const { end({}); }
        // Ends it with `block`, run on a worker that keeps the operation's place until
        // the block returns.
        void endWith(std::function<void()> block) const { end(std::move(block)); }
        // Ends it; a concurrent operation waiting for the place starts at once on the
        // calling thread instead of on a worker (its start must not block, as always).
        void endStartingNextHere() const { end({}, true); }

    private:
        friend class OperationQueue;
        struct State;
        void end(std::function<void()> then, bool startNextHere = false) const;
        std::shared_ptr<State> m_state;
    };
    // `start` runs when a place is free: at once on the calling thread when one is,
    // else on a worker; it must not block. The operation then runs until its
    // Completion ends it.
    void addConcurrentOperation(std::function<void(Completion)> start);
    // Queued plus running operations.
    size_t operationCount() const;
    // Drops the operations that have not started yet; running ones finish normally.
    void cancelAllOperations();
    // Blocks until nothing is queued or running. Not callable from this queue's own workers.
    void waitUntilAllOperationsAreFinished();

    std::string description() const override;

private:
    struct QueuedOperation {
        std::function<void()> block;
        std::function<void(Completion)> start; // a concurrent operation
    };

    void workerMain();
    void startWorkersIfNeededLocked();
    Completion makeCompletion();
    void endConcurrentOperation(std::function<void()> then, bool startNextHere = false);

    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_allFinished;
    std::string m_name;
    int m_maxConcurrent;
    std::deque<QueuedOperation> m_pending;
    // Ends of concurrent operations, run before anything queued: they hold their places.
    std::deque<std::function<void()>> m_endings;
    size_t m_running = 0; // places taken, concurrent operations and endings included
    size_t m_idleWorkers = 0;
    bool m_shuttingDown = false;
    std::vector<std::thread> m_workers;
};

} // namespace platform
