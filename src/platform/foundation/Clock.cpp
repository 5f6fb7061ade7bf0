#include "platform/foundation/Clock.h"

#include "platform/foundation/Assert.h"

#include <chrono>

namespace platform {
namespace {

std::atomic<Clock*> g_sharedClock { nullptr };

} // namespace

Clock& Clock::shared()
{
    if (Clock* clock = g_sharedClock.load(std::memory_order_acquire))
        return *clock;
    return RealClock::instance();
}

void Clock::setShared(Clock& clock)
{
    g_sharedClock.store(&clock, std::memory_order_release);
}

void Clock::resetShared()
{
    g_sharedClock.store(nullptr, std::memory_order_release);
}

Clock::ScopedOverride::ScopedOverride(Clock& clock)
    : m_previous(g_sharedClock.load(std::memory_order_acquire))
{
    setShared(clock);
}

Clock::ScopedOverride::~ScopedOverride()
{
    g_sharedClock.store(m_previous, std::memory_order_release);
}

RealClock& RealClock::instance()
{
    // Stateless and never destroyed, so it is safe to read during static destruction.
    static RealClock* clock = new RealClock;
    return *clock;
}

// The only place in the project that reads the system clocks.
double RealClock::now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double RealClock::wallTime() const
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(double start, double wallTime)
    : m_now(start)
    , m_wallOffset(wallTime - start)
{
}

void ManualClock::advance(double seconds)
{
    QV_ASSERT(seconds >= 0, "a clock cannot go back (advance by %f)", seconds);
    double current = m_now.load(std::memory_order_acquire);
    while (!m_now.compare_exchange_weak(current, current + seconds, std::memory_order_acq_rel))
        ;
    notifyAdvance();
}

void ManualClock::advanceTo(double time)
{
    double current = m_now.load(std::memory_order_acquire);
    while (current < time && !m_now.compare_exchange_weak(current, time, std::memory_order_acq_rel))
        ;
    if (current < time)
        notifyAdvance();
}

void ManualClock::setWallTime(double secondsSince1970)
{
    m_wallOffset.store(secondsSince1970 - now(), std::memory_order_release);
}

uint64_t ManualClock::addAdvanceListener(std::function<void()> callback)
{
    std::lock_guard lock(m_listenersMutex);
    uint64_t token = m_nextToken++;
    m_listeners.emplace_back(token, std::move(callback));
    return token;
}

void ManualClock::removeAdvanceListener(uint64_t token)
{
    std::lock_guard lock(m_listenersMutex);
    std::erase_if(m_listeners, [token](const auto& entry) { return entry.first == token; });
}

void ManualClock::notifyAdvance()
{
    // Called under the lock so that a listener cannot be removed (and its run loop
    // destroyed) while it is being called.
    std::lock_guard lock(m_listenersMutex);
    for (auto& entry : m_listeners)
        entry.second();
}

} // namespace platform
