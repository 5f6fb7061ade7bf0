/*
 * Computes great-circle distances between coordinates, turns a distance into localized text and
 * asks the registered location service where the device is. The functions hold no state and do not
 * call one another: a caller passes the metres from the first on to the second itself.
 */
#include "base/core/QVDistanceUtility.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

double QVDistanceUtility::metersBetweenLocation1_andLocation2(
    QVLocationCoordinate2D first, QVLocationCoordinate2D second)
{
    // Great-circle distance on a sphere of the WGS 84 equatorial radius.
    constexpr double kEarthRadiusMeters = 6378137.0;
    constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
    double lat1 = first.latitude * kRadiansPerDegree;
    double lat2 = second.latitude * kRadiansPerDegree;
    double dLat = lat2 - lat1;
    double dLon = (second.longitude - first.longitude) * kRadiansPerDegree;
    double h = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can carry h just past 1 for points on opposite sides of the globe, and asin of more
    // than 1 is NaN.
    h = std::clamp(h, 0.0, 1.0);
    return 2 * kEarthRadiusMeters * std::asin(std::sqrt(h));
}

std::string QVDistanceUtility::distanceStringForDistanceInMeters(double meters)
{
    if (meters <= 900) {
        // Truncated; a distance that is not a number reads as 0 m.
        int whole = std::isfinite(meters) && meters > 0 ? static_cast<int>(meters) : 0;
        return QVGameUtilities::provider()->stringForKey_replacements(
            "distance.meters.short", { { "amount", platform::stringWithFormat("%d", whole) } });
    }
    // 1609.344 m make a mile, so 901 m reads as 0.6.
    return QVGameUtilities::provider()->stringForKey_replacements(
        "distance.miles.short", { { "amount", platform::stringWithFormat("%.1f", meters / 1609.344) } });
}

QVLocationCoordinate2D QVDistanceUtility::currentLatLong()
{
    return platform::Services::get<QVCurrentLocationServices>()->getCurrentLatLong();
}
