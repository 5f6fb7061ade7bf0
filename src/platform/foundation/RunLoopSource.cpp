/*
 * Keeps the ready state of one run loop source: a signalled flag and a fire date that other
 * threads may set, each followed by a wake-up of the attached loop. The loop collects both through
 * takeIfReady(), and for an epoll set it passes in the events it took, which fire() can fetch with
 * takeReadyEvents().
 */
#include "platform/foundation/RunLoopSource.h"

#include "platform/foundation/RunLoop.h"

#include <utility>

namespace platform {
namespace {

constexpr double kSourceDueTolerance = 1e-9;

} // namespace

RunLoopSource::RunLoopSource(std::function<void()> handler)
    : m_handler(std::move(handler))
{
}

RunLoopSource::~RunLoopSource() = default;

void RunLoopSource::signal()
{
    // Stored before the wake-up, so that the woken loop finds the mark.
    m_signalled.store(true, std::memory_order_release);
    wakeLoop();
}

void RunLoopSource::setFireDate(double date)
{
    m_fireDate.store(date, std::memory_order_release);
    wakeLoop(); // the loop may be sleeping toward a later date
}

void RunLoopSource::invalidate()
{
    m_valid.store(false, std::memory_order_release);
}

void RunLoopSource::fire()
{
    if (m_handler)
        m_handler();
}

void RunLoopSource::attach(RunLoop* loop)
{
    std::lock_guard lock(m_loopMutex);
    m_loop = loop;
}

void RunLoopSource::detach()
{
    std::lock_guard lock(m_loopMutex);
    m_loop = nullptr;
}

bool RunLoopSource::isAttached() const
{
    std::lock_guard lock(m_loopMutex);
    return m_loop != nullptr;
}

void RunLoopSource::wakeLoop()
{
    // Under the lock: the loop detaches its sources before it goes away.
    std::lock_guard lock(m_loopMutex);
    if (m_loop)
        m_loop->wake();
}

bool RunLoopSource::takeReadyEvents(std::vector<ReadyEvent>& events)
{
    // A look that found nothing still returns true, with `events` unchanged; a second call without
    // a new look returns false.
    if (!std::exchange(m_eventsLooked, false))
        return false;
    events.insert(events.end(), m_readyEvents.begin(), m_readyEvents.end());
    m_readyEvents.clear();
    return true;
}

void RunLoopSource::handReadyEvents(const ReadyEvent* events, size_t count)
{
    m_eventsLooked = true;
    m_lookedByWait = true;
    m_readyEvents.insert(m_readyEvents.end(), events, events + count);
    // An empty look leaves the source unmarked, so it causes no firing.
    if (count)
        m_signalled.store(true, std::memory_order_release);
}

bool RunLoopSource::takeIfReady(double now)
{
    if (!isValid())
        return false;
    // The exchange uses up the mark: several signals before one pass, or a signal together with a
    // due date, give one firing.
    bool ready = m_signalled.exchange(false, std::memory_order_acq_rel);
    double date = m_fireDate.load(std::memory_order_acquire);
    if (date <= now + kSourceDueTolerance) {
        // Cleared unless fire() or another thread already set a new date meanwhile.
        m_fireDate.compare_exchange_strong(date, kNever, std::memory_order_acq_rel);
        ready = true;
    }
    return ready;
}

} // namespace platform
