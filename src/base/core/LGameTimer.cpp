#include "base/core/LGameTimer.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"

#include <algorithm>
#include <mutex>

namespace {

struct SharedState {
    std::mutex mutex;
    Ref<LGameTimer> instance;
};

SharedState& sharedState()
{
    static platform::SharedSlot<SharedState> state;
    return state.value();
}

constexpr size_t kInitialCapacity = 128;

} // namespace

Ref<LGameTimer> LGameTimer::sharedTimer()
{
    std::lock_guard lock(sharedState().mutex);
    if (!sharedState().instance) {
        sharedState().instance = makeRef<LGameTimer>(Passkey());
        sharedState().instance->m_entries.reserve(kInitialCapacity);
    }
    return sharedState().instance;
}

void LGameTimer::resetSharedTimer()
{
    Ref<LGameTimer> dropped;
    {
        std::lock_guard lock(sharedState().mutex);
        dropped = std::move(sharedState().instance);
    }
    if (dropped)
        dropped->stopTimer();
}

LGameTimer::~LGameTimer()
{
    if (m_timer)
        m_timer->invalidate();
}

void LGameTimer::startTimer()
{
    QV_ASSERT_MAIN_THREAD();
    // A timer the run loop dropped (its reset) no longer runs, so it does not count.
    if (isRunning())
        return;
    m_timer = platform::RunLoop::main().scheduleRepeating(kTickInterval, *this, &LGameTimer::timerFired);
    m_lastTick = platform::Clock::shared().now();
}

void LGameTimer::stopTimer()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_timer)
        m_timer->invalidate();
    m_timer = nullptr;
}

bool LGameTimer::isRunning() const
{
    return m_timer && m_timer->isValid();
}

void LGameTimer::addEntry(
    platform::Object& target, platform::TargetAction<float> action, double interval, TimerBlock block, bool oneShot)
{
    QV_ASSERT_MAIN_THREAD();
    // Dead entries otherwise go only at a tick: with the timer stopped (the game in the
    // background, loading one saved game after another) they would pile up, and every
    // registration would walk them. Swept when the list reaches twice what it held after
    // the last sweep, so that sweeping costs a constant per registration.
    if (m_entries.size() >= m_sweepAt) {
        clearInvalidTimers();
        m_sweepAt = std::max(kFirstSweep, 2 * m_entries.size());
    }
    // Only the entries made for this address are compared (a saved game's tasks register
    // by the hundred when it loads). Those of listeners gone from it leave the index when
    // met (their entries stay in the list until a sweep): objects made one after the
    // other often take a dead one's address, and each registration there walked every
    // dead entry left at it.
    auto [it, last] = m_byTarget.equal_range(&target);
    while (it != last) {
        LGameTimerListenerEntry& entry = *it->second;
        if (entry.isDead()) {
            it = m_byTarget.erase(it);
            continue;
        }
        if (entry.targetAddress() == &target && entry.interval() == interval)
            return;
        ++it;
    }
    m_entries.push_back(
        makeRef<LGameTimerListenerEntry>(target, std::move(action), interval, std::move(block), oneShot));
    m_byTarget.emplace(&target, m_entries.back().get());
}

void LGameTimer::removeTimerListener(const platform::Object& target)
{
    QV_ASSERT_MAIN_THREAD();
    for (const Ref<LGameTimerListenerEntry>& entry : m_entries) {
        if (entry->hasTarget(target)) {
            entry->clearTarget();
            return;
        }
    }
}

void LGameTimer::clearInvalidTimers()
{
    if (std::erase_if(m_entries, [](const Ref<LGameTimerListenerEntry>& entry) { return entry->isDead(); }) == 0)
        return;
    // A cleared entry no longer knows its target's address: the index is made again
    // from the entries left.
    m_byTarget.clear();
    for (const Ref<LGameTimerListenerEntry>& entry : m_entries)
        m_byTarget.emplace(entry->targetAddress(), entry.get());
}

void LGameTimer::timerFired(platform::Timer&)
{
    QV_ASSERT_MAIN_THREAD();
    Ref<LGameTimer> protect { *this };
    clearInvalidTimers();
    double now = platform::Clock::shared().now();
    double delta = now - m_lastTick;
    m_lastTick = now;
    // Listeners may add and remove entries during their calls.
    std::vector<Ref<LGameTimerListenerEntry>> pass = m_entries;
    for (const Ref<LGameTimerListenerEntry>& entry : pass)
        entry->tick(delta);
}
