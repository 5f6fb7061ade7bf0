#pragma once

// The location service of the game (one per process) over the device's location stand-in:
// tracking modes (none, continuous updates, significant changes only), which fixes are
// accepted as the current position, a location set by hand (the city picker), and how
// stale a fix may get. While active tracking is on it checks every 15 seconds and asks
// again for a fix older than 180 seconds.
//
// It answers the seams of the lower libraries: the current position for courier-mission
// distances (QVCurrentLocationServices) and whether it was set by hand
// (QVLocationConnectionServices, the "sensor" flag of place requests).

#include "base/core/LGameTimerListener.h"
#include "base/core/QVGameUtilities.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/services/LocationService.h"

class LLocationManager : public platform::Object, public LGameTimerListener {
public:
    enum AcquireState { LLMAcquire_None = 0, LLMAcquire_Standard = 1, LLMAcquire_Significant = 2 };
    enum ConnectionState { ConnectionIdle = 0, ConnectionAcquiring = 1, ConnectionReceived = 2, ConnectionFailed = 3 };
    static constexpr double kReacquireInterval = 15.0;
    static constexpr double kStaleFixSeconds = 180.0;
    static constexpr float kGoodAccuracyMetres = 100.0f;

    static Ref<LLocationManager> theLocationManager();
    // Registers the seams it answers (QVCurrentLocationServices, QVLocationConnectionServices).
    static void registerServices();
    LLocationManager();
    ~LLocationManager() override;

    void startActiveTracking();
    void stopActiveTracking();
    void startTracking();
    void startTrackingSignificant();
    void setAcquireState(int32_t mode);
    void applicationWillEnterForeground();
    void applicationDidEnterBackground();
    // Seconds since the latest fix (device clock), or -1 without one.
    double timeSinceAcquire() const;
    void setManualLatLong(QVLocationCoordinate2D coordinate);
    void clearManualLatLong() { m_manuallySet = false; }
    QVLocationCoordinate2D getCurrentLatLong() const { return m_manuallySet ? m_manualLatLong : m_currLatLng; }
    bool isLocationAcquired() const { return m_connectionState == ConnectionReceived || m_manuallySet; }

    int32_t acquireState() const { return m_acquireState; }
    int32_t connectionState() const { return m_connectionState; }
    bool isActive() const { return m_isActive; }
    bool manuallySet() const { return m_manuallySet; }
    bool gpsDataReceived() const { return m_gpsDataReceived; }
    bool significantChangeDetected() const { return m_significantChangeDetected; }
    QVLocationCoordinate2D actualLatLng() const { return m_actualLatLng; }
    float currHorizontalAccuracy() const { return m_currHorizontalAccuracy; }

    // The location service's callbacks.
    void locationManager_didUpdateToLocation(const platform::LocationFix& fix);
    void locationManager_didFailWithError(const platform::Error& error);

    void timerFired(float elapsedSeconds) override;

private:
    Ref<platform::LocationService> m_service;
    int32_t m_acquireState = LLMAcquire_None;
    int32_t m_connectionState = ConnectionIdle;
    bool m_isActive = false;
    bool m_significantChangeDetected = false;
    bool m_gpsDataReceived = false;
    double m_timeReceived = 0;
    QVLocationCoordinate2D m_actualLatLng;
    float m_actualHorizontalAccuracy = 0;
    QVLocationCoordinate2D m_currLatLng;
    float m_currHorizontalAccuracy = -1.0f;
    bool m_manuallySet = false;
    QVLocationCoordinate2D m_manualLatLong;
    bool m_locationRegisterSuccessRecorded = false;
};
