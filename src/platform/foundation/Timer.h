#pragma once

// A timer scheduled on a run loop. The loop holds it until it is invalidated (a
// one-shot timer invalidates itself after firing); the Ref a caller gets back is
// only needed to invalidate it or read its schedule.

#include "platform/foundation/Object.h"
#include "platform/foundation/TargetAction.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace platform {

class RunLoop;

class Timer final : public Object {
public:
    // Made by RunLoop's schedule functions.
    Timer(double fireDate, double interval, bool repeats, std::function<void()> block, TargetAction<Timer&> action);

    void invalidate() { m_valid.store(false, std::memory_order_release); }
    bool isValid() const { return m_valid.load(std::memory_order_acquire); }
    // When it fires next, in seconds of its run loop's clock.
    double fireDate() const { return m_fireDate.load(std::memory_order_acquire); }
    double interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    // True when made for this (target, member function) pair.
    bool matches(const TargetAction<Timer&>& action) const { return m_action && m_action == action; }
    bool hasTarget(const Object& target) const { return m_action && m_action.hasTarget(target); }

    std::string description() const override;

private:
    friend class RunLoop;

    // Runs the callback once; the target form invalidates the timer when its target is gone.
    void fire();
    // Next date after a firing seen at `now`: on the grid when on time, from `now` when
    // the loop fell behind (never a burst of catch-up calls).
    void rearm(double now);
    // Frees the block's captures once the timer is invalid (loop thread only).
    void dropCallback();

    std::atomic<double> m_fireDate;
    const double m_interval;
    const bool m_repeats;
    std::atomic<bool> m_valid { true };
    // The grid: fire dates are anchor + n * interval, computed by multiplication so a
    // 0.1 s timer does not drift by accumulated rounding.
    double m_anchor;
    uint64_t m_count = 0;
    uint64_t m_sequence = 0; // scheduling order, breaks ties between equal fire dates
    std::function<void()> m_block;
    TargetAction<Timer&> m_action;
};

} // namespace platform
