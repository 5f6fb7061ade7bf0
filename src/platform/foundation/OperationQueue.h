#pragma once

// A small pool of worker threads running blocks, at most maxConcurrentOperationCount
// at a time, in the order they were added. Workers are made on demand, named after the
// queue, and live until the queue goes away. Each operation runs inside its own
// RunLoop::ReleaseScope.

#include "platform/foundation/Object.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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
    // Queued plus running operations.
    size_t operationCount() const;
    // Drops the operations that have not started yet; running ones finish normally.
    void cancelAllOperations();
    // Blocks until nothing is queued or running. Not callable from this queue's own workers.
    void waitUntilAllOperationsAreFinished();

    std::string description() const override;

private:
    void workerMain();
    void startWorkersIfNeededLocked();

    mutable std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_allFinished;
    std::string m_name;
    int m_maxConcurrent;
    std::deque<std::function<void()>> m_pending;
    size_t m_running = 0;
    size_t m_idleWorkers = 0;
    bool m_shuttingDown = false;
    std::vector<std::thread> m_workers;
};

} // namespace platform
