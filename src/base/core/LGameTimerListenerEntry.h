#pragma once

// One registration with the game timer: a listener (not kept alive), its interval,
// the time accumulated towards it, and either the listener's timerFired or a block.

#include "base/core/LGameTimerListener.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/TargetAction.h"

#include <functional>

class LGameTimerListenerEntry : public platform::Object {
public:
    using TimerBlock = std::function<void(double elapsedSeconds)>;

    // `action` calls the target's timerFired; it may be empty when a block is given.
    LGameTimerListenerEntry(platform::Object& target, platform::TargetAction<float> action, double interval,
        TimerBlock timerBlock, bool oneShot);

    double interval() const { return m_interval; }
    double elapsed() const { return m_elapsed; }
    bool isOneShot() const { return m_oneShot; }
    // Dead: removed, spent (one-shot) or its listener went away. Dead entries are never called.
    bool isDead() const { return m_target.expired(); }
    bool hasTarget(const platform::Object& target) const;
    // Where the listener is (or was, once it went away); null once cleared.
    const platform::Object* targetAddress() const { return m_target.address(); }
    // Makes the entry dead (and frees its block); the timer drops it at its next tick.
    void clearTarget();

    // One tick: accumulates `delta` and, once the interval is reached, calls the
    // listener with the accumulated seconds and starts again from zero.
    void tick(double delta);

private:
    double m_interval;
    double m_elapsed = 0;
    Weak<platform::Object> m_target;
    platform::TargetAction<float> m_action;
    TimerBlock m_timerBlock;
    bool m_oneShot;
};
