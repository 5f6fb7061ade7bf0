#pragma once

// The one source of time. Two readings, kept apart:
//   now()       monotonic seconds (timers, frames, elapsed time); its origin means nothing
//   wallTime()  device time, seconds since 1970 (saved models, dates shown to the player)
// The game runs on the real clock; tests put a ManualClock in its place so that run loops
// move through virtual time without sleeping.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class ManualClock;

class Clock {
public:
    Clock();
    // A clock still installed as the shared one takes itself out (the real clock serves again).
    virtual ~Clock();
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    virtual double now() const = 0;
    virtual double wallTime() const = 0;
    // Non-null when time only moves when told to (run loops then jump from timer to timer).
    virtual ManualClock* asManual() { return nullptr; }

    // Tells whether this clock still exists, for holders that cannot own it (a run loop
    // bound to a test's clock checks it at every reading).
    std::weak_ptr<const void> liveness() const { return m_liveness; }

    // The process-wide clock: the real one unless a test installed another.
    static Clock& shared();
    // The shared clock's time, read so that a manual clock destroyed by another thread
    // at the same moment is never read (the real clock is read without a lock).
    static double sharedNow();
    // Installed until resetShared(), another setShared() or the clock's destruction.
    static void setShared(Clock& clock);
    static void resetShared();

    // Installs a clock as the shared one for the lifetime of the scope.
    class ScopedOverride {
    public:
        explicit ScopedOverride(Clock& clock);
        ~ScopedOverride();
        ScopedOverride(const ScopedOverride&) = delete;
        ScopedOverride& operator=(const ScopedOverride&) = delete;

    private:
        Clock* m_previous;
        std::weak_ptr<const void> m_previousLiveness; // null when the real clock was in place
    };

private:
    std::shared_ptr<const void> m_liveness;
};

// 1 January 2001 00:00:00 UTC in seconds since 1970: the epoch the game's stored and sent times
// count from (request and login times, page times, analytics batch names, property-list dates).
inline constexpr double kReferenceDateSince1970 = 978307200.0;

// The shared clock's wall time, counted from the reference date.
inline double wallTimeSinceReferenceDate()
{
    return Clock::shared().wallTime() - kReferenceDateSince1970;
}

// steady_clock for now(), system_clock for wallTime().
class RealClock final : public Clock {
public:
    static RealClock& instance();
    double now() const override;
    double wallTime() const override;
};

// Time that moves only through advance()/advanceTo() (tests and the self-check).
// Reads are safe from any thread; wall time moves together with the monotonic time.
class ManualClock final : public Clock {
public:
    static constexpr double kDefaultWallTime = 1700000000.0; // 2023-11-14 22:13:20 UTC

    explicit ManualClock(double start = 0.0, double wallTime = kDefaultWallTime);

    double now() const override { return m_now.load(std::memory_order_acquire); }
    double wallTime() const override { return m_wallOffset.load(std::memory_order_acquire) + now(); }
    ManualClock* asManual() override { return this; }

    void advance(double seconds);
    // Moves forward to `time`; never backwards (a time in the past changes nothing).
    void advanceTo(double time);
    // Sets device time without touching the monotonic reading (as a user changing the date would).
    void setWallTime(double secondsSince1970);

    // Run loops that wait for someone else to move this clock listen here. A listener
    // removes itself when destroyed and may outlive its clock: the clock's destructor
    // calls every listener one last time and detaches it, so a loop waiting on a test's
    // clock wakes up, sees isClockGone() and never touches the clock again.
    class AdvanceListener {
    public:
        AdvanceListener() = default;
        AdvanceListener(AdvanceListener&&) noexcept = default;
        AdvanceListener& operator=(AdvanceListener&& other) noexcept;
        ~AdvanceListener() { remove(); }

        void remove();
        // Safe to ask without the clock (it reads state the listener shares with it).
        bool isClockGone() const;

    private:
        friend class ManualClock;
        struct Registry;
        std::shared_ptr<Registry> m_registry;
        uint64_t m_token = 0;
    };

    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // The callback runs on the advancing (or destroying) thread, under the listener lock.
    [[nodiscard]] AdvanceListener addAdvanceListener(std::function<void()> callback);
    // The shared clock, with `callback` registered as an advance listener in the same
    // step when it is a manual clock: another thread that destroys the clock cannot
    // come between reading it and listening to it. `manual` is the clock as a manual
    // clock (or null), found in the same step: once the step is over, only the listener
    // may tell whether the clock is still there.
    static Clock& sharedListening(std::function<void()> callback, AdvanceListener& listener, ManualClock*& manual);
    // How many are registered now (a test can tell from it that a loop is waiting).
    size_t advanceListenerCount() const;

private:
    void notifyAdvance();

    std::atomic<double> m_now;
    std::atomic<double> m_wallOffset;
    // Shared with the listeners, so that one can be removed after the clock is gone.
    std::shared_ptr<AdvanceListener::Registry> m_listeners;
};

} // namespace platform
