#pragma once

// The phone's (480 x 320) or the tablet's (1024 x 768) whole screen in a window of its
// size, with a menu host filling it and the device pinned (until the next pin or reset),
// for tests that push a screen on both devices:
//
//   for (const bool tablet : { false, true }) {
//       testsupport::DeviceScreen device(tablet);
//       device.host->pushMenuViewController_animated(*popup, false);

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Window.h"
#include "view/uilib/LViewController.h"

namespace testsupport {

struct DeviceScreen {
    explicit DeviceScreen(bool tablet)
        : screen(pinned(tablet))
        , window(platform::Window::windowWithFrame(screen))
        , host(makeRef<LViewController>())
    {
        host->view()->setFrame(screen);
        window->addSubview(*host->view());
    }

    platform::Rect screen;
    Ref<platform::Window> window;
    Ref<LViewController> host;

private:
    static platform::Rect pinned(bool tablet)
    {
        platform::DeviceProfile::pin(tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone());
        return platform::Rect::make(0, 0, tablet ? 1024 : 480, tablet ? 768 : 320);
    }
};

} // namespace testsupport
