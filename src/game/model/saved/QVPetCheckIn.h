#pragma once

// A pet's check-in at a place the player once checked in at: from its start time the
// pet leaves the town through the check-in landmark, stays at the place for the tuned
// time, then comes back. One one-shot timer on the main run loop waits for the next
// of the two moments; the pet model is told through QVPetCheckInDelegate. Times are
// seconds since 1970 on the synchronised clock.

#include "game/model/saved/QVCheckinPlace.h"
#include "game/model/saved/QVPersistableGameModel.h"
#include "platform/foundation/Timer.h"

#include <cstdint>

class QVPetCheckIn;

class QVPetCheckInDelegate {
public:
    static constexpr int32_t kCommence = 0;
    static constexpr int32_t kPostpone = 1;
    // Asked when the check-in should start: kCommence, kPostpone (try again in 60
    // seconds, the whole check-in moving with it), any other value cancels the start.
    virtual int32_t prepToCommenceCheckin(QVPetCheckIn& checkin) = 0;
    virtual void petCheckinExpired(QVPetCheckIn& checkin) = 0;
    virtual void petCheckinIsDirty(QVPetCheckIn& checkin) = 0;

protected:
    ~QVPetCheckInDelegate() = default;
};

class QVPetCheckIn : public QVPersistableGameModel {
    QV_PERSISTABLE_CLASS(QVPetCheckIn)
public:
    // Computed from the clock, never stored; 0 stands for "no check-in".
    enum Status : int32_t { kNoCheckin = 0, kScheduled = 1, kAtPlace = 2, kExpired = 3 };
    static constexpr double kPostponeSeconds = 60;
    static constexpr double kShortTestWaitSeconds = 180;
    static constexpr unsigned kShortTestCheckinsFlag = 2;

    static std::string classNameToPersist() { return "QVPetCheckIn"; }
    ~QVPetCheckIn() override;
    static Ref<QVPetCheckIn> createForCheckin_time(Ref<QVCheckinPlace> place, double startTime);

    const Ref<QVCheckinPlace>& checkinPlace() const { return m_checkinPlace; }
    double checkinTimestamp() const { return m_checkinTimestamp; }

    // Seconds at the place: the tuning's, or the short test time with the developer flag.
    static double waitTime();
    double timeUntilCheckinStarts() const;
    double timeUntilCheckinExpires() const;
    double expireTime() const;
    Status checkinStatus() const;
    bool checkinExpired() const { return checkinStatus() == kExpired; }
    int64_t absoluteDayCheckinStarted() const;

    // Arms the timer of the next moment (start, else end) and keeps the delegate
    // (weakly: it must be a platform::Object); an expired check-in arms nothing.
    void setupTimer(QVPetCheckInDelegate& delegate);
    void stop();
    bool hasPendingTimer() const { return m_stateTimer && m_stateTimer->isValid(); }

    void initUsingLoader(LPersistableObjectLoader& loader) override;
    void persist(LPersistableObjectArchiver& archiver) override;
    std::string description() const override;

private:
    void stateTimerFired(platform::Timer& timer);
    void startCheckin();
    void endCheckin();
    QVPetCheckInDelegate* delegate() const;

    Ref<QVCheckinPlace> m_checkinPlace;
    double m_checkinTimestamp = 0;
    Weak<platform::Object> m_delegate;
    Ref<platform::Timer> m_stateTimer;
    bool m_timerStarts = false; // the armed timer is the start (else the end)
};
