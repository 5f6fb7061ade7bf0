#pragma once

// An event source attached to a run loop (the display link is one). The loop fires
// it in its next pass after signal() (from any thread), or in the first pass at or
// after its fire date. Subclasses override fire(); plain sources call their handler.
// A source may also name a file descriptor: the loop then waits on it itself, and a
// readable descriptor fires the source like a signal, with no thread in between.
// When the descriptor is an epoll set, the loop waits in that set (with its own
// wake-up descriptor added to it) and hands the source the events it took, so that
// nothing waits twice and the source need not ask the set again.
// A source may instead do the loop's waiting itself (a library that has a wait call of
// its own): the loop then calls its waiter rather than sleeping, and hands it the
// descriptors it would have polled, its own wake-up one among them.

#include "platform/foundation/Object.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <poll.h>
#include <span>
#include <vector>

namespace platform {

class RunLoop;

class RunLoopSource : public Object {
public:
    static constexpr double kNever = std::numeric_limits<double>::infinity();

    explicit RunLoopSource(std::function<void()> handler = {});
    ~RunLoopSource() override;

    // Any thread: marks the source and wakes its loop.
    void signal();
    bool isSignalled() const { return m_signalled.load(std::memory_order_acquire); }
    // Any thread: fire (once) when the loop's clock reaches `date`; kNever clears it.
    // A source that fires at a steady rate sets its next date from fire().
    void setFireDate(double date);
    double fireDate() const { return m_fireDate.load(std::memory_order_acquire); }

    // The descriptor the loop polls for reading; set before the source is added. -1: none.
    void setDescriptor(int descriptor)
    {
        m_descriptor = descriptor;
        m_descriptorIsEpollSet = false;
    }
    // An epoll set instead: the loop takes its events for the source (see takeReadyEvents).
    void setEpollDescriptor(int descriptor)
    {
        m_descriptor = descriptor;
        m_descriptorIsEpollSet = true;
    }
    int descriptor() const { return m_descriptor; }
    bool descriptorIsEpollSet() const { return m_descriptorIsEpollSet; }

    // An event the loop took from the source's epoll set: its mask and its data word.
    struct ReadyEvent {
        uint32_t events;
        uint64_t data;
    };
    // From fire(), on the loop's thread: true when the loop has looked at the epoll set
    // since the last call, with what it found appended to `events` (possibly nothing);
    // false when the source must look itself.
    bool takeReadyEvents(std::vector<ReadyEvent>& events);

    // A source that does the loop's waiting; set before the source is added, one such
    // source a loop. The loop calls the waiter on its own thread instead of sleeping, with
    // the longest wait in seconds (< 0: no limit; 0: only look, and no descriptors) and
    // the descriptors the loop waits for (another thread's wake-up among them): the
    // waiter returns when one of those is ready or the time is up, with their `revents`
    // set as poll() sets them. It may return earlier; the loop then waits again. It marks
    // the source with markReady() when it found work for it.
    using Waiter = std::function<void(double timeout, std::span<pollfd> descriptors)>;
    void setWaiter(Waiter waiter) { m_waiter = std::move(waiter); }
    bool hasWaiter() const { return static_cast<bool>(m_waiter); }
    // On the loop's own thread: whether the waiter has anything of its own to wait for
    // (true by default). While it has not, the loop sleeps as it would without it, which
    // is cheaper to wake, and the waiter is not called.
    void setWaiterBusy(bool busy) { m_waiterBusy = busy; }
    bool waiterBusy() const { return m_waiterBusy; }
    // On the loop's own thread (its waiter, a pass): fire in this pass or the next
    // without waking the loop, which is awake.
    void markReady() { m_signalled.store(true, std::memory_order_release); }

    // Whether a loop holds the source (a reset loop lets its sources go).
    bool isAttached() const;

    // Removed sources are not fired again, even if already signalled.
    void invalidate();
    bool isValid() const { return m_valid.load(std::memory_order_acquire); }

protected:
    virtual void fire();

private:
    friend class RunLoop;

    void attach(RunLoop* loop);
    void detach();
    void wakeLoop();
    // Called by the loop: true (and the marks cleared) when due at `now`.
    bool takeIfReady(double now);

    std::function<void()> m_handler;
    Waiter m_waiter;
    bool m_waiterBusy = true; // the loop's thread only
    std::atomic<bool> m_signalled { false };
    std::atomic<bool> m_valid { true };
    std::atomic<double> m_fireDate { kNever };
    // Loop thread only: what the loop took from the epoll set for the next fire().
    void handReadyEvents(const ReadyEvent* events, size_t count);

    int m_descriptor = -1;
    bool m_descriptorIsEpollSet = false;
    bool m_eventsLooked = false; // since the last takeReadyEvents()
    bool m_lookedByWait = false; // since the last pass: the pass need not look again
    std::vector<ReadyEvent> m_readyEvents;
    mutable std::mutex m_loopMutex; // guards m_loop against the loop going away during a wake-up
    RunLoop* m_loop = nullptr;
};

} // namespace platform
