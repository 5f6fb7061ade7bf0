#pragma once

// The location service as a stand-in: authorisation, fixes and failures come from the
// device queue ("location LAT LNG [ACCURACY]", "location-denied", "location-fail"); with no
// answer given, starting updates is allowed and answered with a default fix (recorded as
// assumed), unless the queue answered first. Answers arrive later on the main loop, never inside the call. While
// updating, each new location answer of the queue is delivered as it comes.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"

#include <functional>
#include <optional>

namespace platform {

class DeviceQueue;

inline constexpr const char* LocationErrorDomain = "LocationErrorDomain";
enum LocationErrorCode { LocationErrorUnknown = 0, LocationErrorDenied = 1 };

enum class LocationAuthorization { NotDetermined, Denied, Authorized };

struct LocationFix {
    double latitude = 0;
    double longitude = 0;
    double accuracy = 0; // metres
    double timestamp = 0; // seconds since 1970
};

class LocationService : public Object {
public:
    LocationService();
    ~LocationService() override;
    static Ref<LocationService> shared();

    static constexpr double kDefaultLatitude = 51.5074;
    static constexpr double kDefaultLongitude = -0.1278;
    static constexpr double kDefaultAccuracy = 65;
    static constexpr double kAnswerDelay = 0.1;
    // The earth's mean radius, for distances on a sphere.
    static constexpr double kEarthRadiusMetres = 6371008.8;

    LocationAuthorization authorization() const { return m_authorization; }
    bool isUpdating() const { return m_updating; }
    std::optional<LocationFix> lastFix() const { return m_lastFix; }

    using FixHandler = std::function<void(const LocationFix& fix)>;
    using FailureHandler = std::function<void(const Error& error)>;
    void setHandlers(FixHandler onFix, FailureHandler onFailure);

    // Continuous updates and significant-change monitoring answer alike here.
    void startUpdating();
    void stopUpdating();

    // Metres between two coordinates (degrees) on a sphere of the earth's mean radius.
    static double distanceMetres(double latitude1, double longitude1, double latitude2, double longitude2);

private:
    void answer(bool assumeWhenNone);

    LocationAuthorization m_authorization = LocationAuthorization::NotDetermined;
    bool m_updating = false;
    std::optional<LocationFix> m_lastFix;
    FixHandler m_onFix;
    FailureHandler m_onFailure;
    uint64_t m_listener = 0;
    // Starts of updating so far, and whether the latest one has had an answer.
    uint64_t m_starts = 0;
    bool m_answeredSinceStart = false;
    Weak<DeviceQueue> m_device;
};

} // namespace platform
