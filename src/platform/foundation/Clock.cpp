#include "platform/foundation/Clock.h"

#include "platform/foundation/Assert.h"

#include <chrono>
#include <mutex>
#include <utility>

namespace platform {
namespace {

std::atomic<Clock*> g_sharedClock { nullptr };
// Taken by a manual clock's destructor before it lets go of the shared place, and by
// ManualClock::sharedListening while it reads the shared clock and listens to it.
std::mutex g_sharedManualClockLock;

} // namespace

Clock::Clock()
    : m_liveness(std::make_shared<char>(0))
{
}

Clock::~Clock()
{
    // Never leave the shared clock dangling.
    Clock* self = this;
    g_sharedClock.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

Clock& Clock::shared()
{
    if (Clock* clock = g_sharedClock.load(std::memory_order_acquire))
        return *clock;
    return RealClock::instance();
}

double Clock::sharedNow()
{
    if (!g_sharedClock.load(std::memory_order_acquire))
        return RealClock::instance().now();
    std::lock_guard lock(g_sharedManualClockLock);
    return shared().now();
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
    if (m_previous)
        m_previousLiveness = m_previous->liveness();
    setShared(clock);
}

Clock::ScopedOverride::~ScopedOverride()
{
    // The clock this scope replaced may have gone meanwhile: then the real one serves.
    bool previousAlive = m_previous && !m_previousLiveness.expired();
    g_sharedClock.store(previousAlive ? m_previous : nullptr, std::memory_order_release);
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

struct ManualClock::AdvanceListener::Registry {
    std::mutex mutex;
    std::vector<std::pair<uint64_t, std::function<void()>>> listeners;
    uint64_t nextToken = 1;
    // Set before the clock's destructor calls the listeners for the last time.
    std::atomic<bool> clockGone { false };
};

ManualClock::AdvanceListener& ManualClock::AdvanceListener::operator=(AdvanceListener&& other) noexcept
{
    if (this != &other) {
        remove();
        m_registry = std::move(other.m_registry);
        m_token = std::exchange(other.m_token, 0);
    }
    return *this;
}

void ManualClock::AdvanceListener::remove()
{
    if (!m_registry)
        return;
    {
        std::lock_guard lock(m_registry->mutex);
        std::erase_if(m_registry->listeners, [this](const auto& entry) { return entry.first == m_token; });
    }
    m_registry.reset();
}

bool ManualClock::AdvanceListener::isClockGone() const
{
    return m_registry && m_registry->clockGone.load(std::memory_order_acquire);
}

ManualClock::ManualClock(double start, double wallTime)
    : m_now(start)
    , m_wallOffset(wallTime - start)
    , m_listeners(std::make_shared<AdvanceListener::Registry>())
{
}

Clock& ManualClock::sharedListening(std::function<void()> callback, AdvanceListener& listener, ManualClock*& manual)
{
    // The real clock (the shared place empty) never goes away and is never listened to:
    // no lock for it. A clock set a moment later is heard at the next wait, as it would be
    // had it been set just after the lock below.
    if (!g_sharedClock.load(std::memory_order_acquire)) {
        manual = nullptr;
        return RealClock::instance();
    }
    std::lock_guard lock(g_sharedManualClockLock);
    Clock& clock = Clock::shared();
    manual = clock.asManual();
    if (manual)
        listener = manual->addAdvanceListener(std::move(callback));
    return clock;
}

ManualClock::~ManualClock()
{
    {
        // Off the shared place first, while no other thread is between reading it and
        // listening to it (sharedListening); the base destructor finds nothing left to do.
        std::lock_guard lock(g_sharedManualClockLock);
        Clock* self = this;
        g_sharedClock.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    // A run loop of another thread may be waiting on this clock: wake it one last time
    // with the clock marked gone, so it lets go and reads Clock::shared() afresh.
    std::lock_guard lock(m_listeners->mutex);
    m_listeners->clockGone.store(true, std::memory_order_release);
    for (auto& entry : m_listeners->listeners)
        entry.second();
    m_listeners->listeners.clear();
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

ManualClock::AdvanceListener ManualClock::addAdvanceListener(std::function<void()> callback)
{
    AdvanceListener listener;
    std::lock_guard lock(m_listeners->mutex);
    listener.m_registry = m_listeners;
    listener.m_token = m_listeners->nextToken++;
    m_listeners->listeners.emplace_back(listener.m_token, std::move(callback));
    return listener;
}

size_t ManualClock::advanceListenerCount() const
{
    std::lock_guard lock(m_listeners->mutex);
    return m_listeners->listeners.size();
}

void ManualClock::notifyAdvance()
{
    // Called under the lock so that a listener cannot be removed (and its run loop
    // destroyed) while it is being called.
    std::lock_guard lock(m_listeners->mutex);
    for (auto& entry : m_listeners->listeners)
        entry.second();
}

} // namespace platform
