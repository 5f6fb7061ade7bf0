#pragma once

// Hands the device's window events (touches, typing, keys, alert buttons) to a window:
// the touch handler of platform::DeviceQueue for a run that has a window. The touches of one
// moment reach the window together, stamped with their time since launch. The window is
// not kept alive; events that come after it went away are dropped.

namespace platform {

class DeviceQueue;
class Window;

class DeviceWindowInput {
public:
    static void attach(DeviceQueue& device, Window& window);
};

} // namespace platform
