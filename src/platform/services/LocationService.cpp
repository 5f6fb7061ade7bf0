/*
 * Turns the location answers of the device queue into fixes and failures for the two handlers. A
 * queue listener and a delayed fallback both lead into answer(), which takes the pending answer,
 * updates the authorization, records the outcome and calls the matching handler last. m_updating
 * gates both paths, so nothing is delivered before startUpdating or after stopUpdating. The start
 * counter and the answered flag decide whether the fallback still has anything to do.
 */
#include "platform/services/LocationService.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Services.h"
#include "platform/services/DeviceQueue.h"
#include "platform/services/StandInFiles.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr const char* kLocationService = "location";

bool isLocationEvent(DeviceEvent::Kind kind)
{
    return kind == DeviceEvent::Kind::Location || kind == DeviceEvent::Kind::LocationDenied
        || kind == DeviceEvent::Kind::LocationFailed;
}

} // namespace

LocationService::LocationService()
{
    Weak<LocationService> weak(*this);
    Ref<DeviceQueue> device = DeviceQueue::shared();
    m_device = device;
    // The listener holds only a weak reference, so being registered with the queue does not keep
    // the service alive.
    m_listener = device->addListener([weak](const DeviceEvent& event) {
        Ref<LocationService> self = weak.lock();
        // The event serves only as a signal here: answer(false) takes the actual answer from the
        // queue. While updates are off the service takes nothing.
        if (self && self->m_updating && isLocationEvent(event.kind))
            self->answer(false);
    });
}

LocationService::~LocationService()
{
    // The queue is held weakly and may already be gone when the service is destroyed.
    if (Ref<DeviceQueue> device = m_device.lock())
        device->removeListener(m_listener);
}

Ref<LocationService> LocationService::shared()
{
    return Services::get<LocationService>();
}

void LocationService::setHandlers(FixHandler onFix, FailureHandler onFailure)
{
    m_onFix = std::move(onFix);
    m_onFailure = std::move(onFailure);
}

void LocationService::startUpdating()
{
    DeviceQueue::shared()->record(kLocationService, "start-updating");
    m_updating = true;
    // The default fix stands in only for a start nobody answered: an answer the queue
    // gave in the meantime (a fix scripted for now) is the device's position.
    const uint64_t start = ++m_starts;
    // Must be cleared before the delayed callback is set up, or an answer to an earlier start
    // would suppress the default fix of this one.
    m_answeredSinceStart = false;
    Ref<LocationService> protect(*this);
    standin::later(kAnswerDelay, [this, protect, start] {
        // The number ties the callback to its own start. With start, stop and start again within
        // 0.1 seconds, the first callback holds 1 while m_starts is 2 and does nothing, so only
        // the second can assume a fix.
        if (m_updating && start == m_starts && !m_answeredSinceStart)
            answer(true);
    });
}

void LocationService::stopUpdating()
{
    // Only a stop that ends running updates is recorded, whereas each start is.
    if (m_updating)
        DeviceQueue::shared()->record(kLocationService, "stop-updating");
    m_updating = false;
}

// Only the delayed callback passes true, which allows the default fix when the queue has no
// answer; the listener passes false and then simply returns.
void LocationService::answer(bool assumeWhenNone)
{
    Ref<DeviceQueue> device = DeviceQueue::shared();
    std::optional<DeviceEvent> given = device->takeAnswer(DeviceEvent::Kind::Location);
    if (!given && !assumeWhenNone)
        return;
    if (!given && m_authorization == LocationAuthorization::Denied)
        return; // a person who refused is not asked again
    m_answeredSinceStart = true;
    // Although a Location answer is asked for, the queue can hand back a denial or a failure, so
    // the kind has to be looked at.
    if (given && given->kind != DeviceEvent::Kind::Location) {
        bool denied = given->kind == DeviceEvent::Kind::LocationDenied;
        // A denial also ends updating, so later events are ignored until the next startUpdating. A
        // plain failure leaves updating on, and a later answer can still bring a fix.
        if (denied) {
            m_authorization = LocationAuthorization::Denied;
            m_updating = false;
        }
        device->record(kLocationService, denied ? "denied" : "failed");
        Error error(LocationErrorDomain, denied ? LocationErrorDenied : LocationErrorUnknown,
            Value::dictionary({ { "NSLocalizedDescription",
                denied ? "Location services are not allowed for the game." : "The location could not be found." } }));
        if (m_onFailure)
            m_onFailure(error);
        return;
    }
    // A fix from the queue also lifts an earlier denial; the default fix never gets this far while
    // denied.
    m_authorization = LocationAuthorization::Authorized;
    LocationFix fix;
    fix.latitude = given ? given->latitude : kDefaultLatitude;
    fix.longitude = given ? given->longitude : kDefaultLongitude;
    // A negative accuracy counts as not given: -1 becomes 65, while 0 and 10 are kept.
    fix.accuracy = given && given->accuracy >= 0 ? given->accuracy : kDefaultAccuracy;
    fix.timestamp = Clock::shared().wallTime();
    // Stored before the handler runs, so lastFix() already returns this fix inside it.
    m_lastFix = fix;
    Value fields = Value::dictionary(
        { { "latitude", fix.latitude }, { "longitude", fix.longitude }, { "accuracy", fix.accuracy } });
    if (!given)
        fields.set("assumed", "allowed, default fix");
    device->record(kLocationService, "fix", fields);
    if (m_onFix)
        m_onFix(fix);
}

// Haversine formula. From (0, 0) to (0, 1), dLambda is about 0.01745 and the result about 111195
// metres. Crossing the 180th meridian needs no special case: 179 to -179 differs by 358 degrees,
// and the squared sine of half of that equals the one for 2 degrees.
double LocationService::distanceMetres(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double toRadians = std::numbers::pi / 180;
    double phi1 = latitude1 * toRadians, phi2 = latitude2 * toRadians;
    double dPhi = (latitude2 - latitude1) * toRadians, dLambda = (longitude2 - longitude1) * toRadians;
    double a = std::sin(dPhi / 2) * std::sin(dPhi / 2)
        + std::cos(phi1) * std::cos(phi2) * std::sin(dLambda / 2) * std::sin(dLambda / 2);
    // For nearly opposite points rounding can lift the root just above 1, where asin would return
    // NaN.
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(a)));
}

} // namespace platform
