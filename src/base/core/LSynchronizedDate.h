#pragma once

// The game's "now": the last time stamp received from the game server plus the time
// that has passed on this device since it arrived, so timed tasks, cool-downs and
// rewards follow the server's clock. Before the first synchronisation it is the
// device time.
//
// The time passed since the synchronisation is read from the monotonic clock, so
// setting the device's date forward or back does not move the game's now.

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <mutex>

class LSynchronizedDate : public platform::Object {
public:
    // The shared clock, made on first use (safe from any thread).
    static LSynchronizedDate& sharedDate();

    // Synchronisation (main thread): the server's time, seconds since 1970.
    void synchronizeWithTimestamp(double secondsSince1970);
    // Back to the device time, as before the first synchronisation.
    void reset();

    // Reading (any thread)
    double timeIntervalSinceSynchronization() const;
    double timeIntervalSince1970() const;
    platform::Date date() const;

    // The last server time stamp and the device time it arrived at (0 before any).
    double remoteTimestamp() const;
    double lastSynchronization() const;

    std::string description() const override;

private:
    mutable std::mutex m_lock;
    double m_remoteTimestamp = 0;
    double m_lastSynchronization = 0; // device time, seconds since 1970
    double m_synchronizedAtMonotonic = 0; // Clock::now() when the time stamp arrived
    bool m_synchronized = false;
};
