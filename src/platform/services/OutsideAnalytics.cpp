/*
 * Keeps logged events in one process-wide queue behind a mutex, dropping the oldest once the limit
 * is passed.
 */
#include "platform/services/OutsideAnalytics.h"

#include <deque>
#include <mutex>

namespace platform {

namespace {

// A function-local static is built on first use, so logging also works during static
// initialisation.
std::mutex& eventsLock()
{
    static std::mutex lock;
    return lock;
}

std::deque<OutsideAnalytics::Event>& events()
{
    static std::deque<OutsideAnalytics::Event> kept;
    return kept;
}

} // namespace

void OutsideAnalytics::logEvent(const std::string& name)
{
    logEvent_withParameters(name, {});
}

void OutsideAnalytics::logEvent_withParameters(const std::string& name, const Parameters& parameters)
{
    std::lock_guard lock(eventsLock());
    events().push_back({ name, parameters });
    // One event is added per call, so removing one is enough: the 1001st pushes out the first.
    if (events().size() > kKeptEvents)
        events().pop_front();
}

std::vector<OutsideAnalytics::Event> OutsideAnalytics::recentEvents()
{
    std::lock_guard lock(eventsLock());
    // The copy is made under the lock, so callers can read it freely while others log.
    return { events().begin(), events().end() };
}

void OutsideAnalytics::reset()
{
    std::lock_guard lock(eventsLock());
    events().clear();
}

} // namespace platform
