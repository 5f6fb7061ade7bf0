/*
 * Keeps one shared accelerometer object and its delegate, which it does not keep alive.
 */
#include "engine/layers/CCAccelerometer.h"

CCAccelerometer& CCAccelerometer::sharedAccelerometer()
{
    static CCAccelerometer accelerometer;
    return accelerometer;
}

CCAccelerometerDelegate* CCAccelerometer::delegate() const
{
    return delegateObject_.expired() ? nullptr : delegate_;
}

// The weak reference to the delegate's object lets delegate() return null once that object is
// gone.
void CCAccelerometer::setDelegate(CCAccelerometerDelegate* delegate)
{
    delegate_ = delegate;
    delegateObject_
        = delegate ? Weak<platform::Object>(dynamic_cast<platform::Object*>(delegate)) : Weak<platform::Object>();
}
