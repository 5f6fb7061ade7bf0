#include "platform/foundation/Timer.h"

#include "platform/foundation/Format.h"

namespace platform {

Timer::Timer(double fireDate, double interval, bool repeats, std::function<void()> block, TargetAction<Timer&> action)
    : m_fireDate(fireDate)
    , m_interval(interval)
    , m_repeats(repeats)
    , m_anchor(fireDate)
    , m_block(std::move(block))
    , m_action(std::move(action))
{
}

void Timer::fire()
{
    if (m_action) {
        if (!m_action.invoke(*this))
            invalidate(); // the target went away: drop the timer without calling anything
        return;
    }
    if (m_block)
        m_block();
}

void Timer::rearm(double now)
{
    ++m_count;
    double next = m_anchor + static_cast<double>(m_count) * m_interval;
    if (next <= now) {
        // Fell behind (or a zero interval): one call for the whole gap, then a fresh grid.
        m_anchor = now + m_interval;
        m_count = 0;
        next = m_anchor;
    }
    m_fireDate.store(next, std::memory_order_release);
}

void Timer::dropCallback()
{
    // The target pair stays: it captures nothing, and other threads may compare it.
    m_block = nullptr;
}

std::string Timer::description() const
{
    return stringWithFormat("<Timer %p fireDate=%.3f interval=%.3f%s%s>", static_cast<const void*>(this), fireDate(),
        m_interval, m_repeats ? " repeats" : "", isValid() ? "" : " invalid");
}

} // namespace platform
