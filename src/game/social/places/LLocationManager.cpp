/*
 * Keeps the game's current position from device fixes or a coordinate set by hand, and decides how
 * eagerly the device is asked. Two states run side by side: the acquire state is the tracking
 * mode, the connection state tells how the latest request stands. Fixes and errors arrive through
 * handlers installed by the constructor. A good fix relaxes continuous tracking to significant
 * changes, and the timer returns to continuous tracking once the fix is stale. A hand-set position
 * overrides the fixes until it is cleared or active tracking starts anew.
 */
#include "game/social/places/LLocationManager.h"

#include "base/core/LGameTimer.h"
#include "base/core/QVDistanceUtility.h"
#include "base/network/QVLocationConnectionServices.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/SharedSlot.h"

namespace {

// Asks the manager on each call and holds no copy, so a position set by hand is answered at once.
class LocationManagerPosition final : public QVCurrentLocationServices {
public:
    QVLocationCoordinate2D getCurrentLatLong() override
    {
        return LLocationManager::theLocationManager()->getCurrentLatLong();
    }
};

class LocationManagerConnection final : public QVLocationConnectionServices {
public:
    bool locationManuallySet() const override { return LLocationManager::theLocationManager()->manuallySet(); }
};

void recordLocationRegister(const char* status)
{
    QVAnalyticsManager::getInstance()->addEvent_action_name_value_status_type_ident_source(
        "LocationRequest", "Register", {}, {}, platform::Value(status), {}, {}, {});
}

} // namespace

Ref<LLocationManager> LLocationManager::theLocationManager()
{
    static platform::SharedSlot<Ref<LLocationManager>> slot;
    Ref<LLocationManager>& manager = slot.value();
    if (!manager)
        manager = makeRef<LLocationManager>();
    return manager;
}

void LLocationManager::registerServices()
{
    platform::Services::set<QVCurrentLocationServices>(makeRef<LocationManagerPosition>());
    platform::Services::set<QVLocationConnectionServices>(makeRef<LocationManagerConnection>());
}

LLocationManager::LLocationManager()
    : m_service(platform::LocationService::shared())
{
    // The shared service stores these handlers. A strong reference in them would keep the manager
    // alive, and its destructor, which removes them, could not run.
    Weak<LLocationManager> self(this);
    m_service->setHandlers(
        [self](const platform::LocationFix& fix) {
            if (Ref<LLocationManager> manager = self.lock())
                manager->locationManager_didUpdateToLocation(fix);
        },
        [self](const platform::Error& error) {
            if (Ref<LLocationManager> manager = self.lock())
                manager->locationManager_didFailWithError(error);
        });
}

LLocationManager::~LLocationManager()
{
    // The handlers go before the stop, so nothing reaches this object while it is being destroyed.
    m_service->setHandlers({}, {});
    m_service->stopUpdating();
}

void LLocationManager::startActiveTracking()
{
    // A repeated call returns here, so it does not discard a position set by hand; only the change
    // from inactive to active does.
    if (m_isActive)
        return;
    m_isActive = true;
    m_manuallySet = false;
    // A coarse fix came in while tracking was inactive. Going back to idle makes startTracking ask
    // for a new position instead of keeping the received state.
    if (m_significantChangeDetected)
        m_connectionState = ConnectionIdle;
    startTracking();
    // Removing first keeps the manager from being registered twice.
    LGameTimer::sharedTimer()->removeTimerListener(*this);
    LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, kReacquireInterval);
}

void LLocationManager::stopActiveTracking()
{
    if (!m_isActive)
        return;
    m_isActive = false;
    setAcquireState(LLMAcquire_Significant);
    LGameTimer::sharedTimer()->removeTimerListener(*this);
}

void LLocationManager::startTracking()
{
    setAcquireState(LLMAcquire_Standard);
    // A position already received stays usable while continuous updates refresh it. In the other
    // states the flag is cleared, so the next fix is accepted whatever its accuracy.
    if (m_connectionState != ConnectionReceived) {
        m_gpsDataReceived = false;
        m_connectionState = ConnectionAcquiring;
    }
}

void LLocationManager::startTrackingSignificant()
{
    setAcquireState(LLMAcquire_Significant);
}

void LLocationManager::setAcquireState(int32_t mode)
{
    if (mode == m_acquireState)
        return;
    // The device's stand-in answers continuous updates and significant changes alike:
    // moving between the two keeps its updates running (a restart would ask it anew).
    bool wasUpdating = m_acquireState != LLMAcquire_None;
    // The mode is stored before the service is called, so a handler that ran during the start
    // would already see the new mode.
    m_acquireState = mode;
    if (wasUpdating && mode == LLMAcquire_None)
        m_service->stopUpdating();
    else if (!wasUpdating && mode != LLMAcquire_None)
        m_service->startUpdating();
}

void LLocationManager::applicationWillEnterForeground()
{
    // Only the connection state changes here: isLocationAcquired turns false unless a position is
    // set by hand, but the old coordinate stays. At exactly 180 seconds a fix still counts as
    // fresh.
    if (m_gpsDataReceived && timeSinceAcquire() > kStaleFixSeconds)
        m_connectionState = ConnectionIdle;
}

void LLocationManager::applicationDidEnterBackground()
{
    setAcquireState(LLMAcquire_None);
}

double LLocationManager::timeSinceAcquire() const
{
    // A time of 0 means no fix yet. The -1 fails every "older than" test, so a missing fix is
    // never treated as a stale one.
    if (m_timeReceived == 0)
        return -1.0;
    return platform::Clock::shared().wallTime() - m_timeReceived;
}

void LLocationManager::setManualLatLong(QVLocationCoordinate2D coordinate)
{
    m_manualLatLong = coordinate;
    m_manuallySet = true;
}

void LLocationManager::locationManager_didUpdateToLocation(const platform::LocationFix& fix)
{
    m_actualLatLng = { fix.latitude, fix.longitude };
    m_actualHorizontalAccuracy = float(fix.accuracy);
    m_connectionState = ConnectionReceived;
    m_timeReceived = platform::Clock::shared().wallTime();
    double distance = QVDistanceUtility::metersBetweenLocation1_andLocation2(m_actualLatLng, m_currLatLng);
    // A fix replaces the current position if it is good, the first since the flag was cleared,
    // more accurate, or too far away for the two accuracy circles to overlap. With a current
    // accuracy of 150 m and a new one of 200 m, it is taken only when the points lie more than 350
    // m apart.
    bool accepted = m_actualHorizontalAccuracy <= kGoodAccuracyMetres || !m_gpsDataReceived
        || m_actualHorizontalAccuracy < m_currHorizontalAccuracy
        || distance > double(m_currHorizontalAccuracy + m_actualHorizontalAccuracy);
    if (accepted) {
        m_currLatLng = m_actualLatLng;
        m_currHorizontalAccuracy = m_actualHorizontalAccuracy;
    }
    // Success is recorded once per manager, however many fixes follow.
    if (!m_locationRegisterSuccessRecorded) {
        m_locationRegisterSuccessRecorded = true;
        recordLocationRegister("success");
    }
    // The latest fix's own accuracy decides, even if the fix was not accepted above. A coarse one
    // restarts continuous tracking only while active; otherwise it is remembered for
    // startActiveTracking.
    if (m_acquireState == LLMAcquire_Standard && m_actualHorizontalAccuracy <= kGoodAccuracyMetres) {
        setAcquireState(LLMAcquire_Significant);
    } else if (m_acquireState == LLMAcquire_Significant && m_actualHorizontalAccuracy > kGoodAccuracyMetres) {
        if (m_isActive)
            setAcquireState(LLMAcquire_Standard);
        else
            m_significantChangeDetected = true;
    }
    // Set last, because the acceptance test above needs the value from before this fix.
    m_gpsDataReceived = true;
}

void LLocationManager::locationManager_didFailWithError(const platform::Error& error)
{
    // An error after a position was received leaves that state alone, so the known position stays
    // usable.
    if (m_connectionState == ConnectionAcquiring)
        m_connectionState = ConnectionFailed;
    // Only a denial stops the updates. After other errors they go on, and a later fix can still
    // turn the failed state into received.
    if (error.code == platform::LocationErrorDenied) {
        recordLocationRegister("fail");
        setAcquireState(LLMAcquire_None);
    }
}

void LLocationManager::timerFired(float)
{
    double age = timeSinceAcquire();
    // Continuous tracking is already asking, and a failed request is not repeated from here. With
    // a tick every 15 seconds, a fix aged exactly 180 at one tick is renewed at the next, at about
    // 195.
    if (m_isActive && age > kStaleFixSeconds && m_acquireState != LLMAcquire_Standard
        && m_connectionState != ConnectionFailed)
        startTracking();
}
