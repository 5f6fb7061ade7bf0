#include "platform/foundation/OperationQueue.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <pthread.h>

namespace platform {
namespace {

thread_local OperationQueue* t_currentQueue = nullptr;

} // namespace

OperationQueue::OperationQueue(std::string name, int maxConcurrentOperationCount)
    : m_name(std::move(name))
    , m_maxConcurrent(std::max(1, maxConcurrentOperationCount))
{
}

OperationQueue::~OperationQueue()
{
    // It would wait for the very operation that is destroying it.
    QV_ASSERT(t_currentQueue != this, "queue \"%s\" destroyed from one of its own operations", m_name);
    std::vector<std::thread> workers;
    {
        std::unique_lock lock(m_mutex);
        m_allFinished.wait(lock, [this] { return m_pending.empty() && m_running == 0; });
        m_shuttingDown = true;
        workers.swap(m_workers);
    }
    m_workAvailable.notify_all();
    for (auto& worker : workers)
        worker.join();
}

Ref<OperationQueue> OperationQueue::serialQueue(std::string name)
{
    return makeRef<OperationQueue>(std::move(name), 1);
}

OperationQueue& OperationQueue::backgroundQueue()
{
    // Never destroyed: work may still be queued while the process exits.
    static OperationQueue* queue = makeRef<OperationQueue>("background", 4).leakRef();
    return *queue;
}

OperationQueue* OperationQueue::currentQueue()
{
    return t_currentQueue;
}

const std::string& OperationQueue::name() const
{
    // Names are set during set-up, before operations run; the reference is not guarded.
    return m_name;
}

void OperationQueue::setName(std::string name)
{
    std::lock_guard lock(m_mutex);
    m_name = std::move(name);
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    {
        std::lock_guard lock(m_mutex);
        m_maxConcurrent = std::max(1, count);
        startWorkersIfNeededLocked();
    }
    m_workAvailable.notify_all();
}

void OperationQueue::addOperation(std::function<void()> block)
{
    QV_ASSERT(block, "no operation to add");
    bool canRunNow;
    {
        std::lock_guard lock(m_mutex);
        QV_ASSERT(!m_shuttingDown, "operation added to a queue that is going away");
        m_pending.push_back({ std::move(block), {} });
        startWorkersIfNeededLocked();
        canRunNow = m_running < static_cast<size_t>(m_maxConcurrent);
    }
    // With every place taken a woken worker would only go back to sleep: the ending that
    // frees a place wakes one.
    if (canRunNow)
        m_workAvailable.notify_one();
}

struct OperationQueue::Completion::State {
    // Not a reference that keeps the queue: a completion dropped on one of the queue's own
    // workers could then be the last one and destroy the queue from inside it. The queue's
    // destructor waits for every running operation to end instead, and ending touches the
    // queue only under its lock.
    OperationQueue* queue = nullptr;
    std::atomic<bool> ended { false };

    ~State()
    {
        if (!ended.exchange(true))
            queue->endConcurrentOperation({});
    }
};

void OperationQueue::Completion::end(std::function<void()> then, bool startNextHere) const
{
    if (m_state && !m_state->ended.exchange(true))
        m_state->queue->endConcurrentOperation(std::move(then), startNextHere);
}

OperationQueue::Completion OperationQueue::makeCompletion()
{
    Completion completion;
    completion.m_state = std::make_shared<Completion::State>();
    completion.m_state->queue = this;
    return completion;
}

void OperationQueue::addConcurrentOperation(std::function<void(Completion)> start)
{
    QV_ASSERT(start, "no operation to add");
    bool wakeWorker = false;
    {
        std::lock_guard lock(m_mutex);
        QV_ASSERT(!m_shuttingDown, "operation added to a queue that is going away");
        if (!m_pending.empty() || m_running >= static_cast<size_t>(m_maxConcurrent)) {
            m_pending.push_back({ {}, std::move(start) });
            startWorkersIfNeededLocked();
            start = nullptr;
            // Only when a place is free: otherwise the ending that frees one wakes a worker.
            wakeWorker = m_running < static_cast<size_t>(m_maxConcurrent);
        } else {
            ++m_running;
        }
    }
    if (!start) {
        if (wakeWorker)
            m_workAvailable.notify_one();
        return;
    }
    // A free place: no hand-over to a worker just to start something that does not block.
    start(makeCompletion());
}

void OperationQueue::endConcurrentOperation(std::function<void()> then, bool startNextHere)
{
    std::function<void(Completion)> next;
    const bool endsWithBlock = bool(then);
    {
        std::lock_guard lock(m_mutex);
        if (endsWithBlock) {
            m_endings.push_back(std::move(then));
            startWorkersIfNeededLocked();
        } else {
            --m_running;
            if (startNextHere && !m_pending.empty() && m_pending.front().start
                && m_running < static_cast<size_t>(m_maxConcurrent)) {
                // It takes the place at once; the queue cannot go while it runs.
                next = std::move(m_pending.front().start);
                m_pending.pop_front();
                ++m_running;
            }
            if (m_pending.empty() && m_running == 0)
                m_allFinished.notify_all();
        }
        // Only a worker with something to do is woken: an ending, or an operation for the
        // place just freed. Still under the lock: once it is released, a destructor waiting
        // for this ending may free the queue.
        if (endsWithBlock || (!m_pending.empty() && m_running < static_cast<size_t>(m_maxConcurrent)))
            m_workAvailable.notify_one();
    }
    if (next)
        next(makeCompletion());
}

void OperationQueue::startWorkersIfNeededLocked()
{
    // One worker per operation that may run now, up to the maximum; idle ones are reused.
    while (m_workers.size() < static_cast<size_t>(m_maxConcurrent)
        && m_pending.size() + m_endings.size() > m_idleWorkers) {
        ++m_idleWorkers; // counts as idle until it takes its first operation
        m_workers.emplace_back([this] { workerMain(); });
    }
}

void OperationQueue::workerMain()
{
    {
        std::lock_guard lock(m_mutex);
        std::string threadName = m_name.empty() ? "queue" : m_name;
        ::pthread_setname_np(::pthread_self(), threadName.substr(0, 15).c_str());
    }
    t_currentQueue = this;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_workAvailable.wait(lock, [this] {
            return m_shuttingDown || !m_endings.empty()
                || (!m_pending.empty() && m_running < static_cast<size_t>(m_maxConcurrent));
        });
        if (m_shuttingDown)
            break;
        std::function<void()> operation;
        std::function<void(Completion)> start;
        --m_idleWorkers;
        if (!m_endings.empty()) {
            // Its place is already taken.
            operation = std::move(m_endings.front());
            m_endings.pop_front();
        } else {
            operation = std::move(m_pending.front().block);
            start = std::move(m_pending.front().start);
            m_pending.pop_front();
            ++m_running;
        }
        lock.unlock();
        if (start) {
            {
                RunLoop::ReleaseScope releaseScope;
                start(makeCompletion());
                start = nullptr;
            }
            lock.lock();
            ++m_idleWorkers;
            continue;
        }
        {
            RunLoop::ReleaseScope releaseScope;
            operation();
            operation = nullptr; // its captures go before the queue counts it finished
        }
        lock.lock();
        --m_running;
        ++m_idleWorkers;
        if (m_pending.empty() && m_running == 0)
            m_allFinished.notify_all();
        else if (!m_pending.empty())
            m_workAvailable.notify_one();
    }
    t_currentQueue = nullptr;
}

size_t OperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.size() + m_running;
}

void OperationQueue::cancelAllOperations()
{
    std::deque<QueuedOperation> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_pending);
        if (m_running == 0)
            m_allFinished.notify_all();
    }
    // Destroyed outside the lock: captures may add operations or wait on this queue.
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    QV_ASSERT(t_currentQueue != this, "queue \"%s\" waits for itself from one of its own operations", m_name);
    std::unique_lock lock(m_mutex);
    m_allFinished.wait(lock, [this] { return m_pending.empty() && m_running == 0; });
}

std::string OperationQueue::description() const
{
    std::lock_guard lock(m_mutex);
    return stringWithFormat("<OperationQueue %p \"%s\" max=%d running=%zu pending=%zu>", static_cast<const void*>(this),
        m_name, m_maxConcurrent, m_running, m_pending.size());
}

} // namespace platform
