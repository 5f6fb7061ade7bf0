#pragma once

// The game's one slow clock: a single repeating 0.25-second timer on the main run
// loop that drives any number of listeners, each with its own interval. A listener
// accumulates the time that passes between ticks and is called, with the seconds
// accumulated, on the first tick at which they reach its interval; then it starts
// again from zero, or, when registered as one-shot, is dropped. Time spent stopped
// (in the background) counts for nobody.
//
// Listeners are not kept alive: one that goes away without removing itself is
// never called, and dropped at the next tick (or by a later registration, so that
// they do not pile up while the timer is stopped). A listener may add and remove
// listeners (its own or others') from within its call: one added is first visited
// by the next tick, one removed before its turn is not called. Main thread only.
//
//   LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 2.0); // calls timerFired(float)

#include "base/core/LGameTimerListener.h"
#include "base/core/LGameTimerListenerEntry.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/TargetAction.h"
#include "platform/foundation/Timer.h"

#include <type_traits>
#include <unordered_map>
#include <vector>

class LGameTimer : public platform::Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using TimerBlock = LGameTimerListenerEntry::TimerBlock;
    static constexpr double kTickInterval = 0.25;

    // The one per process, made on first use (from any thread).
    static Ref<LGameTimer> sharedTimer();
    // Stops and forgets it with every listener (the data reset, tests).
    static void resetSharedTimer();

    // Running
    void startTimer();
    void stopTimer();
    bool isRunning() const;

    // Listeners: `target` is an Object; the forms without a block need it to be an
    // LGameTimerListener too. A second registration of the same target with an equal
    // interval is ignored, whatever its block or one-shot flag.
    template <typename T> void addTimerListener_tickIntervalSeconds(T& target, double interval)
    {
        addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(target, interval, nullptr, false);
    }
    template <typename T> void addOneShotTimerListener_tickIntervalSeconds(T& target, double interval)
    {
        addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(target, interval, nullptr, true);
    }
    template <typename T>
    void addOneShotTimerListener_tickIntervalSeconds_withTimerBlock(T& target, double interval, TimerBlock block)
    {
        addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(target, interval, std::move(block), true);
    }
    template <typename T>
    void addTimerListener_tickIntervalSeconds_withTimerBlock_oneShot(
        T& target, double interval, TimerBlock block, bool oneShot)
    {
        static_assert(std::is_base_of_v<platform::Object, T>, "game-timer listeners are platform::Object subclasses");
        platform::TargetAction<float> action;
        if constexpr (std::is_base_of_v<LGameTimerListener, T>)
            action = platform::TargetAction<float>(target, &LGameTimerListener::timerFired);
        QV_ASSERT(action || block, "a game-timer listener without a block must answer timerFired");
        addEntry(target, std::move(action), interval, std::move(block), oneShot);
    }
    // Clears the first live entry of the target; the entry goes at the next tick. A
    // target registered with two intervals needs two calls.
    void removeTimerListener(const platform::Object& target);
    // Drops every dead entry now.
    void clearInvalidTimers();

    // One tick of the platform timer.
    void timerFired(platform::Timer& timer);

    // Entries in the list, dead ones included until the next tick (or until a
    // registration finds the list grown to twice its size after the last sweep).
    size_t listenerCount() const { return m_entries.size(); }

    explicit LGameTimer(Passkey) { }
    ~LGameTimer() override;

private:
    void addEntry(platform::Object& target, platform::TargetAction<float> action, double interval, TimerBlock block,
        bool oneShot);

    std::vector<Ref<LGameTimerListenerEntry>> m_entries;
    // m_entries by the address of their target when registered (dead ones included).
    std::unordered_multimap<const platform::Object*, LGameTimerListenerEntry*> m_byTarget;
    // Dead entries are swept at a registration once the list holds this many.
    size_t m_sweepAt = kFirstSweep;
    static constexpr size_t kFirstSweep = 64;
    Ref<platform::Timer> m_timer; // none while stopped
    double m_lastTick = 0; // seconds of the monotonic clock
};
