#include "base/core/LGameTimerListenerEntry.h"

LGameTimerListenerEntry::LGameTimerListenerEntry(platform::Object& target, platform::TargetAction<float> action,
    double interval, TimerBlock timerBlock, bool oneShot)
    : m_interval(interval)
    , m_target(target)
    , m_action(std::move(action))
    , m_timerBlock(std::move(timerBlock))
    , m_oneShot(oneShot)
{
}

bool LGameTimerListenerEntry::hasTarget(const platform::Object& target) const
{
    // An expired reference may carry the address of a dead object that a new one now reuses.
    return m_target.address() == &target && !m_target.expired();
}

void LGameTimerListenerEntry::clearTarget()
{
    m_target.clear();
    m_action = {};
    m_timerBlock = nullptr;
}

void LGameTimerListenerEntry::tick(double delta)
{
    // Removed, or gone, earlier in this tick: a block too stays silent, since it
    // may well refer to the listener that is no longer there.
    Ref<platform::Object> listener = m_target.lock();
    if (!listener)
        return;
    m_elapsed += delta;
    if (m_elapsed < m_interval)
        return;
    Ref<LGameTimerListenerEntry> protect { *this };
    double elapsed = m_elapsed;
    if (m_timerBlock) {
        TimerBlock block = m_timerBlock; // the call may clear the entry's own copy
        block(elapsed);
    } else {
        m_action.invoke(static_cast<float>(elapsed));
    }
    m_elapsed = 0;
    if (m_oneShot)
        clearTarget();
}
