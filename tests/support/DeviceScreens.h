#pragma once

// The phone's (480 x 320) or the tablet's (1024 x 768) whole screen in a window of its
// size, with a menu host filling it and the device pinned (until the next pin or reset),
// for tests that push a screen on both devices. On the tablet the host shows the phone's
// screens on a stage of half the screen's points drawn doubled, as the town does:
// `layout` is the area screens lay themselves out in, in the host's coordinates.
//
//   for (const bool tablet : { false, true }) {
//       testsupport::DeviceScreen device(tablet);
//       device.host->pushMenuViewController_animated(*popup, false);

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/Window.h"
#include "view/widgets/QVViewController.h"

namespace testsupport {

// A menu host with the town's tablet stage.
class StageHost : public LViewController {
public:
    platform::View* menuHostView(LViewController& menu) override
    {
        return QVViewController::menuHostViewOnIPadStage(menu, stage.get(), *view());
    }
    Ref<platform::View> stage;
};

struct DeviceScreen {
    explicit DeviceScreen(bool tablet)
        : screen(pinned(tablet))
        , window(platform::Window::windowWithFrame(screen))
        , host(makeRef<StageHost>())
    {
        host->view()->setFrame(screen);
        window->addSubview(*host->view());
        layout = screen;
        if (tablet) {
            host->stage = makeRef<platform::View>(screen);
            host->stage->setBackgroundColor(std::nullopt);
            QVViewController::makeIPadMenuStage(*host->stage);
            host->view()->addSubview(*host->stage);
            layout = host->stage->bounds();
        }
    }

    // The menus' host view's area on the window (the stage's, on the tablet).
    platform::Rect inWindow(const platform::View& view, const platform::Rect& rect) const
    {
        return view.convertRect_toView(rect, window.get());
    }

    platform::Rect screen;
    platform::Rect layout;
    Ref<platform::Window> window;
    Ref<StageHost> host;

private:
    static platform::Rect pinned(bool tablet)
    {
        platform::DeviceProfile::pin(tablet ? platform::DeviceProfile::tablet() : platform::DeviceProfile::phone());
        return platform::Rect::make(0, 0, tablet ? 1024 : 480, tablet ? 768 : 320);
    }
};

} // namespace testsupport
