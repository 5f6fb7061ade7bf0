/*
 * Wraps the device profile current at each call in screen and device values, turning 320 x 480
 * bounds into 480 x 320.
 */
#include "platform/ui/Screen.h"

#include <algorithm>

namespace platform {

Screen Screen::mainScreen()
{
    return Screen(DeviceProfile::current());
}

Rect Screen::landscapeBounds() const
{
    Size s = m_profile.screen.bounds.size;
    return Rect::make(0, 0, std::max(s.width, s.height), std::min(s.width, s.height));
}

Device Device::currentDevice()
{
    return Device(DeviceProfile::current());
}

} // namespace platform
