#pragma once

// The screen and the device, both from the device profile in force (a landscape
// phone of 480 x 320 points at scale 2 by default; the tablet profile at 1024 x 768).
// The screen reports its bounds portrait, as the phone's system does; the game is
// held in landscape only, and landscapeBounds() gives the frame it lays out in.

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Geometry.h"

#include <string>

namespace platform {

class Screen {
public:
    // Read from DeviceProfile::current() on every call, so a test that pins a profile sees it.
    static Screen mainScreen();

    Rect bounds() const { return m_profile.screen.bounds; }
    Rect applicationFrame() const { return m_profile.screen.applicationFrame; }
    // The bounds turned to landscape: width the longer side.
    Rect landscapeBounds() const;
    float scale() const { return m_profile.screen.scale; }

private:
    explicit Screen(DeviceProfile profile)
        : m_profile(std::move(profile))
    {
    }
    DeviceProfile m_profile;
};

enum class DeviceOrientation : int32_t {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
};

class Device {
public:
    static Device currentDevice();

    UserInterfaceIdiom userInterfaceIdiom() const { return m_profile.idiom; }
    const std::string& model() const { return m_profile.model; }
    const std::string& name() const { return m_profile.name; }
    const std::string& systemName() const { return m_profile.systemName; }
    const std::string& systemVersion() const { return m_profile.systemVersion; }
    // The game runs in landscape only, held with the home button on the right.
    DeviceOrientation orientation() const { return DeviceOrientation::LandscapeRight; }
    static bool isLandscape(DeviceOrientation orientation)
    {
        return orientation == DeviceOrientation::LandscapeLeft || orientation == DeviceOrientation::LandscapeRight;
    }

private:
    explicit Device(DeviceProfile profile)
        : m_profile(std::move(profile))
    {
    }
    DeviceProfile m_profile;
};

} // namespace platform
