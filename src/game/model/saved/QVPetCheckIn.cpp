/*
 * Runs a pet's stay at a place from one timestamp and one timer. setupTimer arms the timer for the
 * start if that lies ahead, otherwise for the expiry; when it fires, the delegate is asked whether
 * to begin or told that time is up. Status is worked out from the clock on each call and never
 * stored. Timer and delegate are not saved, so a loaded record stays idle until setupTimer is
 * called.
 */
#include "game/model/saved/QVPetCheckIn.h"

#include "base/core/LLogMacro.h"
#include "base/core/LSynchronizedDate.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/model/definitions/QVDebugSettingsServices.h"
#include "game/model/saved/QVCheckinRecordLoading.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <cmath>

namespace {

double petCheckinNow()
{
    return LSynchronizedDate::sharedDate().timeIntervalSince1970();
}

} // namespace

QVPetCheckIn::~QVPetCheckIn()
{
    // The run loop may still hold the timer, so it is cancelled together with the record.
    if (m_stateTimer)
        m_stateTimer->invalidate();
}

Ref<QVPetCheckIn> QVPetCheckIn::createForCheckin_time(Ref<QVCheckinPlace> place, double startTime)
{
    Ref<QVPetCheckIn> checkin = makeRef<QVPetCheckIn>();
    checkin->m_checkinPlace = std::move(place);
    // A start of NaN or infinity becomes 0, which keeps the later time arithmetic finite.
    checkin->m_checkinTimestamp = std::isfinite(startTime) ? startTime : 0;
    return checkin;
}

double QVPetCheckIn::waitTime()
{
    if (platform::Services::get<QVDebugSettingsServices>()->test(kShortTestCheckinsFlag))
        return kShortTestWaitSeconds;
    // Without loaded tuning the wait is 0, so a check-in expires the moment it starts.
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    return tuning ? double(tuning->petCheckinWaitTime()) : 0;
}

double QVPetCheckIn::timeUntilCheckinStarts() const
{
    return m_checkinTimestamp - petCheckinNow();
}

double QVPetCheckIn::timeUntilCheckinExpires() const
{
    // With a wait of 600, a check-in begun 200 seconds ago has 400 left. One that begins in 100
    // seconds gives 700, since the time until the start is added.
    return waitTime() - (petCheckinNow() - m_checkinTimestamp);
}

double QVPetCheckIn::expireTime() const
{
    // The clock cancels out apart from the gap between the two readings: a start of 1000 and a
    // wait of 600 give 1600 whenever it is asked.
    return petCheckinNow() + timeUntilCheckinExpires();
}

QVPetCheckIn::Status QVPetCheckIn::checkinStatus() const
{
    // The start instant itself already counts as begun.
    if (petCheckinNow() < m_checkinTimestamp)
        return kScheduled;
    return timeUntilCheckinExpires() <= 0 ? kExpired : kAtPlace;
}

// Whole days since the 1970 epoch: a timestamp of 172900 gives day 2.
int64_t QVPetCheckIn::absoluteDayCheckinStarted() const
{
    // Clamped: a damaged timestamp must not overflow the day number.
    return int64_t(std::clamp(std::trunc(m_checkinTimestamp / 86400.0), -1e15, 1e15));
}

QVPetCheckInDelegate* QVPetCheckIn::delegate() const
{
    // Null once the delegate object is gone, so each caller tests the result.
    return dynamic_cast<QVPetCheckInDelegate*>(m_delegate.lock().get());
}

void QVPetCheckIn::setupTimer(QVPetCheckInDelegate& delegate)
{
    // At most one timer is pending, so calling this again replaces the earlier one.
    if (m_stateTimer) {
        m_stateTimer->invalidate();
        m_stateTimer = nullptr;
    }
    // Whole seconds make the timer fire up to a second early. A start 90.7 seconds away fires
    // after 90; the 0.7 left then truncates to 0, so the next call arms the expiry and does not
    // wait for the start again.
    double untilStart = std::trunc(timeUntilCheckinStarts());
    m_timerStarts = untilStart > 0;
    double delay = m_timerStarts ? untilStart : std::trunc(timeUntilCheckinExpires());
    // Already over: the record stays with its pet, inert, until the pet drops it.
    if (!(delay > 0))
        return;
    auto* object = dynamic_cast<platform::Object*>(&delegate);
    QV_ASSERT(object, "A pet check-in's delegate must be a platform object");
    m_delegate = object;
    m_stateTimer = platform::RunLoop::main().scheduleOnce(delay, *this, &QVPetCheckIn::stateTimerFired);
}

void QVPetCheckIn::stop()
{
    // With the delegate cleared as well, startCheckin and endCheckin do nothing until setupTimer
    // runs again.
    if (m_stateTimer) {
        m_stateTimer->invalidate();
        m_stateTimer = nullptr;
    }
    m_delegate = nullptr;
}

void QVPetCheckIn::stateTimerFired(platform::Timer&)
{
    // The delegate may drop this record from within the call.
    Ref<QVPetCheckIn> protect(*this);
    // The timer is spent, so it is forgotten before the handlers run; startCheckin may store a new
    // one.
    m_stateTimer = nullptr;
    if (m_timerStarts)
        startCheckin();
    else
        endCheckin();
}

void QVPetCheckIn::startCheckin()
{
    QVPetCheckInDelegate* owner = delegate();
    if (!owner)
        return;
    // Commencing keeps the timestamp and rearms the timer. Postponing first moves the start by
    // kPostponeSeconds and reports the change to the owner, so that it can be saved. Any other
    // answer leaves no timer running.
    int32_t answer = owner->prepToCommenceCheckin(*this);
    if (answer == QVPetCheckInDelegate::kPostpone) {
        m_checkinTimestamp += kPostponeSeconds;
        owner->petCheckinIsDirty(*this);
    }
    if (answer == QVPetCheckInDelegate::kCommence || answer == QVPetCheckInDelegate::kPostpone)
        setupTimer(*owner);
}

void QVPetCheckIn::endCheckin()
{
    if (QVPetCheckInDelegate* owner = delegate())
        owner->petCheckinExpired(*this);
}

void QVPetCheckIn::initUsingLoader(LPersistableObjectLoader& loader)
{
    QVPersistableGameModel::initUsingLoader(loader);
    m_checkinPlace = QVLoadCheckinRecord<QVCheckinPlace>(loader, "chknLoc");
    m_checkinTimestamp = QVCheckinRecordTime(loader.dictionary().get("chknTmstmp"));
}

void QVPetCheckIn::persist(LPersistableObjectArchiver& archiver)
{
    QVPersistableGameModel::persist(archiver);
    // A check-in read without its place (a damaged save) is written without one; the pet
    // that would hold it drops it when it is read.
    if (m_checkinPlace)
        archiver.setObject_forKey(platform::Value(Ref<platform::Object>(m_checkinPlace)), "chknLoc");
    else
        LLOG_ERROR(LogGroup::SaveGame, "A pet check-in without its place is written without one");
    archiver.setNumber_forKey(platform::Value(m_checkinTimestamp), "chknTmstmp");
}

std::string QVPetCheckIn::description() const
{
    return platform::stringWithFormat("<QVPetCheckIn start=%.0f status=%d place=%@>", m_checkinTimestamp,
        int(checkinStatus()), m_checkinPlace ? m_checkinPlace->description() : std::string("none"));
}
