#pragma once

// A thread's event loop: timers, performed blocks, sources, deferred releases.
//
// The main thread runs RunLoop::main(). A loop reads the time from its clock; with a
// ManualClock it works in virtual time: when it has nothing to do before its next
// timer it moves the clock straight there instead of sleeping, so runFor(2.0) ends
// exactly two virtual seconds later. With the real clock it sleeps until the next
// timer, a post from another thread or a source signal on a futex word of its own, so
// that a hand-over from another thread is one wake-up call and nothing is left to read
// back; a loop with sources that name a file descriptor sleeps in poll() on those
// instead, so that a ready descriptor wakes it directly. A loop whose one such source names
// an epoll set sleeps in that set itself, its own wake-up descriptor added to it, and hands the source what it found. A
// loop with a source that does its own waiting waits in that source instead, handing it the descriptors it would have
// polled, while that source has something to wait for (otherwise the loop sleeps as it would without it).
//
// One pass: the blocks posted before the pass, then the timers due, then the sources
// that are signalled or due, then (when nothing else is ready) the idle blocks, and
// finally the objects given to releaseLater() during the pass are released. Work
// added during a pass runs in a later pass; a timer fires at most once per pass.

#include "platform/foundation/Object.h"
#include "platform/foundation/RunLoopSource.h"
#include "platform/foundation/TargetAction.h"
#include "platform/foundation/Timer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <poll.h>
#include <span>
#include <vector>

namespace platform {

class Clock;
class Thread;

class RunLoop : public Object {
public:
    static constexpr double kForever = std::numeric_limits<double>::infinity();

    // Creation. The default loop follows Clock::shared() (read at each use).
    RunLoop();
    explicit RunLoop(Clock& clock);
    ~RunLoop() override;

    // The main thread's loop (made on first use, from any thread) and the calling
    // thread's loop (the main loop on the main thread; made on first use elsewhere).
    static RunLoop& main();
    static RunLoop& current();
    bool isMain() const;
    // True when the caller is on the thread that runs this loop.
    bool isCurrentThread() const;

    Clock& clock() const;
    double now() const;

    // Timers. A repeating timer keeps to its grid (start + n * interval) while the loop
    // keeps up; one that fell a whole interval behind fires once and re-arms from now.
    // A zero-interval repeat fires once per pass (in virtual time it holds the clock
    // still, so end such a run with runOnce() or a predicate).
    Ref<Timer> scheduleRepeating(double interval, std::function<void()> block);
    Ref<Timer> scheduleOnce(double delay, std::function<void()> block);
    // Target forms: `method` is void() or void(Timer&) of the target (or a base); the
    // target is not kept alive, and the timer is dropped at its first firing after the
    // target went away.
    template <typename T, typename C, typename M> Ref<Timer> scheduleRepeating(double interval, T& target, M C::*method)
    {
        return addTimer(interval, interval, true, {}, TargetAction<Timer&>(target, method));
    }
    template <typename T, typename C, typename M> Ref<Timer> scheduleOnce(double delay, T& target, M C::*method)
    {
        return addTimer(delay, 0, false, {}, TargetAction<Timer&>(target, method));
    }
    // Invalidates the timers made for exactly this (target, member function) pair.
    template <typename T, typename C, typename M> void invalidateTimers(T& target, M C::*method)
    {
        invalidateTimersMatching(TargetAction<Timer&>(target, method));
    }
    // Invalidates every timer whose target is `target`.
    void invalidateTimersForTarget(const Object& target);
    size_t timerCount() const; // valid timers

    // Performs. perform() and post() are the same and safe from any thread: the block
    // runs in the loop's next pass.
    void perform(std::function<void()> block);
    void post(std::function<void()> block) { perform(std::move(block)); }
    // The same, except that from inside a pass of another thread's loop the wake-up is
    // held until that pass's sources have fired (or, posted later in the pass, until it
    // ends): what one pass hands over (several outcomes of one look at the sockets) wakes
    // the loop once, and the poster is not cut off in the middle of its work by the thread
    // it woke, nor does that thread wait for the poster's idle blocks and releases. Any
    // plain perform() meanwhile, from any thread (a performAndWait() from that pass too),
    // wakes the loop at once.
    void performWakingAfterPass(std::function<void()> block);
    Ref<Timer> performAfterDelay(double delay, std::function<void()> block);
    // Runs at the end of the first pass that finds nothing else ready (before the loop sleeps).
    void performWhenIdle(std::function<void()> block);
    // Runs the block on this loop's thread and waits for it; at once when already there.
    // An exception thrown by the block is rethrown to the waiting caller.
    void performAndWait(std::function<void()> block);
    static void performOnMainThread(std::function<void()> block, bool waitUntilDone = false);

    // Sources
    void addSource(Ref<RunLoopSource> source);
    void removeSource(RunLoopSource& source);

    // Running. Every run call does at least one pass unless its predicate already holds.
    // runOnce: waits up to `timeout` for something to be ready, then does one pass;
    // returns whether any work ran.
    bool runOnce(double timeout = 0);
    // Until the predicate holds (returns true), stop() or the deadline (returns false).
    bool runUntil(const std::function<bool()>& predicate, double deadline = kForever);
    void runUntilDate(double date);
    void runFor(double seconds);
    // Until stop().
    void run();
    // Any thread: the innermost run call returns after its current pass. A stop asked
    // while the loop is not running ends its next run call after one pass.
    void stop();
    // Any thread: ends the current wait and makes the loop do a pass.
    void wake();

    // Virtual time: whether this loop moves a manual clock forward when it has nothing
    // to do. True for the main loop and loops made by hand; false for the loops of other
    // threads, which wait for the driving loop (or a test) to move the clock.
    void setDrivesVirtualTime(bool drives) { m_drivesVirtualTime.store(drives, std::memory_order_release); }
    bool drivesVirtualTime() const { return m_drivesVirtualTime.load(std::memory_order_acquire); }
    // While `hold` answers true, such a loop does not move the clock when it has nothing
    // to do: it waits for work from other threads instead (asking again every
    // millisecond), so what they hand over lands at the virtual moment it was asked for,
    // however long it took. Set and cleared (with none) on the loop's own thread.
    void setVirtualTimeHold(std::function<bool()> hold) { m_virtualTimeHold = std::move(hold); }

    // Holds a reference until the current pass of the calling thread's run loop ends
    // (or the innermost ReleaseScope closes). Outside any pass the object is held until
    // the end of the thread's next pass.
    static void releaseLater(Ref<Object> object);
    // A scope that releases what releaseLater() collected inside it; each pass opens
    // one, and so does each operation of an OperationQueue.
    class ReleaseScope {
    public:
        ReleaseScope();
        ~ReleaseScope();
        ReleaseScope(const ReleaseScope&) = delete;
        ReleaseScope& operator=(const ReleaseScope&) = delete;

    private:
        std::vector<Ref<Object>> m_objects;
    };

    // Tests: drops every timer (invalidated), source, pending block and stop request.
    void reset();
    // Tests: a loop without descriptor sources sleeps on its condition variable from now
    // on instead of its futex word.
    void sleepOnConditionForTesting();

    std::string description() const override;

private:
    friend class Thread;
    class RunScope;
    class HeldWakes;

    Ref<Timer> addTimer(
        double delay, double interval, bool repeats, std::function<void()> block, TargetAction<Timer&> action);
    void invalidateTimersMatching(const TargetAction<Timer&>& action);
    void bindToCurrentThread();
    static void adoptAsCurrent(Ref<RunLoop> loop);

    bool pass();
    void fireTimer(Timer& timer, double now);
    bool runIdleBlocksIfIdle();
    // Waits until something is ready or `limit` (a date of the clock) passes.
    void waitUntilReady(double limit);
    // -infinity when something is ready now, else the date of the next timer or source.
    // Pending idle blocks count as ready only for deciding whether to sleep.
    double nextEventDateLocked(bool countIdleBlocks) const;
    bool takeStopRequest();
    // Wakes a loop that sleeps on its condition, its word or in poll().
    void notifyWaiter();
    // Marks the sources whose descriptors are readable; waits up to `timeout` seconds
    // (< 0: without limit) unless one is, or the loop is woken.
    void pollDescriptorSources(const std::vector<Ref<RunLoopSource>>& sources, double timeout);
    // Marks the sources whose entries came back ready, and empties our wake-up counter
    // when it is the entry after them.
    static void takePolledDescriptors(const std::vector<Ref<RunLoopSource>>& sources, std::span<const pollfd> entries);
    // Lets a source that does the loop's waiting wait for the loop, with the descriptors
    // of `sources` and our wake-up descriptor.
    void waitInSource(RunLoopSource& waiter, const std::vector<Ref<RunLoopSource>>& sources, double timeout);
    // The same for a lone source whose descriptor is an epoll set: waits in the set and
    // hands the source its events. `timeout` 0 only looks.
    void waitInEpollSet(RunLoopSource& source, double timeout);
    // Our wake-up descriptor in (or out of) a source's epoll set; under m_mutex.
    void joinEpollSetLocked(RunLoopSource& source);
    void leaveEpollSetLocked();
    // Our wake-up descriptor, made on first need; false when none could be made.
    bool ensureWakeDescriptorLocked();
    // Sleeps on our word while it still holds `seen`, up to `timeout` seconds (< 0: no limit).
    void sleepOnWord(uint32_t seen, double timeout);

    Clock* m_clock; // null: Clock::shared()
    std::weak_ptr<const void> m_clockLiveness; // checked before every use of m_clock
    std::atomic<bool> m_drivesVirtualTime { true };
    std::function<bool()> m_virtualTimeHold; // the loop's own thread only
    std::atomic<int> m_ownerThread { 0 }; // OS thread id; 0 until first run
    std::atomic<bool> m_stopRequested { false };

    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_wakePending = false;
    // m_wakePending was set by a post whose wake-up another thread holds until its pass
    // ends (performWakingAfterPass); set under m_mutex.
    std::atomic<bool> m_wakeHeld { false };
    std::vector<std::function<void()>> m_posted;
    std::vector<std::function<void()>> m_idleBlocks;
    std::atomic<bool> m_hasIdleBlocks { false }; // m_idleBlocks is not empty; set under m_mutex
    std::vector<Ref<Timer>> m_timers;
    std::vector<Ref<RunLoopSource>> m_sources;
    uint64_t m_nextTimerSequence = 0;
    // Buffers of the loop's own thread, kept between passes so that a pass allocates none
    // (a nested pass, finding them taken, makes its own); the posted blocks' one changes
    // places with m_posted in each pass.
    std::vector<std::function<void()>> m_spareBlocks;
    std::vector<Ref<RunLoopSource>> m_spareSources;
    std::vector<Ref<RunLoopSource>> m_waitSources; // the wait's descriptor sources, under m_mutex
    std::vector<pollfd> m_waitEntries; // what a waiting source is handed; the loop's thread only
    // An eventfd that wakes the loop out of poll(), a source's epoll set or a source's
    // wait; made with the first descriptor source.
    std::atomic<int> m_wakeDescriptor { -1 };
    // How the loop waits right now, set under m_mutex before it waits: nothing, on a
    // descriptor (poll(), an epoll set or a waiting source, woken by m_wakeDescriptor),
    // or on m_sleepWord.
    enum WaitKind : int { kNotWaiting = 0, kWaitingOnDescriptor = 1, kWaitingOnWord = 2 };
    std::atomic<int> m_waitingIn { kNotWaiting };
    // Moved on by every wake-up of a loop that sleeps on it (a futex word).
    std::atomic<uint32_t> m_sleepWord { 0 };
    // The source whose epoll set holds our wake-up descriptor, and that set (guarded by m_mutex).
    RunLoopSource* m_joinedSource = nullptr;
    int m_joinedSet = -1;
    bool m_sleepOnCondition = false; // guarded by m_mutex
};

} // namespace platform
