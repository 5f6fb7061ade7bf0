#pragma once

// Distances between places on the map and their texts, and where the device is. The
// device's position comes from the location service of places and check-ins, which
// registers a QVCurrentLocationServices with platform::Services; until then the
// position is (0, 0), as it is before the first fix.

#include "base/core/QVGameUtilities.h"
#include "platform/foundation/Object.h"

#include <string>

class QVCurrentLocationServices : public platform::Object {
public:
    // The hand-picked location when one was set, else the last fix ((0, 0) before any).
    virtual QVLocationCoordinate2D getCurrentLatLong() { return {}; }
};

class QVDistanceUtility {
public:
    QVDistanceUtility() = delete;
    // Metres along the earth's surface between the two coordinates.
    static double metersBetweenLocation1_andLocation2(QVLocationCoordinate2D first, QVLocationCoordinate2D second);
    // Up to 900 m the whole metres ("distance.meters.short"), above that miles with one
    // decimal ("distance.miles.short"), each filled in as "amount".
    static std::string distanceStringForDistanceInMeters(double meters);
    // The registered location service's current position.
    static QVLocationCoordinate2D currentLatLong();
};
