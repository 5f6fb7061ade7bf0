#pragma once

// The device's accelerometer. This platform has no motion sensor: the shared
// accelerometer keeps its delegate but never sends an update.

#include "platform/foundation/Object.h"

struct CCAcceleration {
    double x = 0, y = 0, z = 0;
    double timestamp = 0;
};

class CCAccelerometerDelegate {
public:
    virtual ~CCAccelerometerDelegate() = default;
    virtual void accelerometer_didAccelerate(const CCAcceleration&) { }
};

class CCAccelerometer {
public:
    static CCAccelerometer& sharedAccelerometer();
    // Not owned: a delegate that went away is forgotten.
    CCAccelerometerDelegate* delegate() const;
    void setDelegate(CCAccelerometerDelegate* delegate);

private:
    CCAccelerometerDelegate* m_delegate = nullptr;
    Weak<platform::Object> m_delegateObject;
};
