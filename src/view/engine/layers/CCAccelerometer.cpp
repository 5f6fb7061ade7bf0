/*
 * Keeps one shared delegate pointer beside a weak reference that tells whether the delegate object
 * is still alive.
 */
#include "view/engine/layers/CCAccelerometer.h"

CCAccelerometer& CCAccelerometer::sharedAccelerometer()
{
    static CCAccelerometer accelerometer;
    return accelerometer;
}

CCAccelerometerDelegate* CCAccelerometer::delegate() const
{
    return m_delegateObject.expired() ? nullptr : m_delegate;
}

void CCAccelerometer::setDelegate(CCAccelerometerDelegate* delegate)
{
    m_delegate = delegate;
    // The pointer alone could dangle, so the lifetime is watched through the delegate's
    // platform::Object side.
    m_delegateObject
        = delegate ? Weak<platform::Object>(dynamic_cast<platform::Object*>(delegate)) : Weak<platform::Object>();
}
