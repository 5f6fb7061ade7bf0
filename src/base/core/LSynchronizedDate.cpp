/*
 * Computes the current time as the last server time stamp plus the monotonic time passed since it
 * arrived, or the device's wall time before any synchronisation. One mutex guards all four fields,
 * so a reader cannot combine a new stamp with an old clock reading.
 */
#include "base/core/LSynchronizedDate.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Format.h"

LSynchronizedDate& LSynchronizedDate::sharedDate()
{
    // Lives for the process; reset() is what tests and the data reset use.
    static LSynchronizedDate* const shared = makeRef<LSynchronizedDate>().leakRef();
    return *shared;
}

void LSynchronizedDate::synchronizeWithTimestamp(double secondsSince1970)
{
    platform::Clock& clock = platform::Clock::shared();
    std::lock_guard guard(m_lock);
    m_remoteTimestamp = secondsSince1970;
    m_lastSynchronization = clock.wallTime();
    // Paired with m_remoteTimestamp under the same lock; later readings measure from this point,
    // so the two must change together.
    m_synchronizedAtMonotonic = clock.now();
    m_synchronized = true;
}

void LSynchronizedDate::reset()
{
    std::lock_guard guard(m_lock);
    m_remoteTimestamp = 0;
    m_lastSynchronization = 0;
    m_synchronizedAtMonotonic = 0;
    // This flag, not the zeros, sends the readers back to the device time.
    m_synchronized = false;
}

double LSynchronizedDate::timeIntervalSinceSynchronization() const
{
    platform::Clock& clock = platform::Clock::shared();
    std::lock_guard guard(m_lock);
    // Never synchronised: the last synchronisation is 0, so this is the device time.
    if (!m_synchronized)
        return clock.wallTime();
    return clock.now() - m_synchronizedAtMonotonic;
}

double LSynchronizedDate::timeIntervalSince1970() const
{
    platform::Clock& clock = platform::Clock::shared();
    std::lock_guard guard(m_lock);
    if (!m_synchronized)
        return clock.wallTime();
    // A stamp of 1000 taken at monotonic 50 reads as 1007 when the clock shows 57.
    return m_remoteTimestamp + (clock.now() - m_synchronizedAtMonotonic);
}

// Takes no lock itself: timeIntervalSince1970() does, and std::mutex must not be locked twice by
// one thread.
platform::Date LSynchronizedDate::date() const
{
    return platform::Date { timeIntervalSince1970() };
}

double LSynchronizedDate::remoteTimestamp() const
{
    std::lock_guard guard(m_lock);
    return m_remoteTimestamp;
}

double LSynchronizedDate::lastSynchronization() const
{
    std::lock_guard guard(m_lock);
    return m_lastSynchronization;
}

std::string LSynchronizedDate::description() const
{
    return platform::stringWithFormat("<LSynchronizedDate %.3f>", timeIntervalSince1970());
}
