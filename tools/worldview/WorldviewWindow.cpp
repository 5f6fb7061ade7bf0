/*
 * Runs the town screen in a real window until it is closed. The window surface comes first and its
 * context becomes the renderer's thread context before the director is fetched. A repeating task
 * on the main run loop then passes window events to the screen, and the calling thread stays in
 * that loop until a quit event stops it. Teardown follows in a fixed order, and the return value
 * is the exit status.
 */
#include "WorldviewWindow.h"

#include "WorldviewScreen.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/DesktopWindowInput.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/ES1Renderer.h"
#include "view/world/director/LGDirector.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kWorldviewWindowWidth = 960, kWorldviewWindowHeight = 640;

} // namespace

int runWorldviewInWindow()
{
    // The display link paces the frames.
    platform::Expected<std::unique_ptr<platform::WindowSurface>> surface
        = platform::WindowSurface::open({ .title = "qv-worldview",
            .width = kWorldviewWindowWidth,
            .height = kWorldviewWindowHeight,
            .unpacedSwaps = true });
    // Nothing shared has been set up yet, so this exit needs none of the teardown below.
    if (!surface) {
        std::fprintf(stderr, "qv-worldview: %s\n", surface.error().localizedDescription().c_str());
        return 1;
    }
    std::printf("qv-worldview: %s\n", (*surface)->description().c_str());
    int status = 0;
    ES1Renderer::setThreadContext(EAGLContext::windowContext(**surface));
    LGDirector* director = LGDirector::lorvexDirector();
    if (!director->openGLView()) {
        status = 1;
    } else {
        auto screen = makeRef<WorldviewScreen>([](const std::string& line) { std::printf("%s\n", line.c_str()); });
        auto window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
        window->makeKeyAndVisible();
        window->setRootViewController(screen.get());
        screen->switchToState("browse");
        platform::RunLoop& loop = platform::RunLoop::main();
        platform::DesktopWindowInput input(*window, kWorldviewWindowWidth, kWorldviewWindowHeight);
        loop.scheduleRepeating(1.0 / 120, [&] {
            // Read once per tick, so events polled together carry the same time.
            const double now = platform::Clock::shared().now();
            platform::WindowSurface::pollEvents([&](const platform::WindowEvent& event) {
                using Kind = platform::WindowEvent::Kind;
                // Touch input gets the first look; the switch sees only the events it declines.
                if (input.sendEvent(event, now))
                    return;
                switch (event.kind) {
                case Kind::Quit:
                    loop.stop();
                    break;
                case Kind::Wheel:
                    screen->zoomByWheel(event.wheel);
                    break;
                default:
                    break;
                }
            });
        });
        loop.run();
        screen->switchToState("");
        window->setRootViewController(nullptr);
        // The local reference still holds the screen after the window has dropped it as root
        // controller, so its world can be reached here.
        screen->world()->stopSimulation();
        director->end();
    }
    // Both paths come through here, so a missing GL view also clears the shared director and
    // thread context. The surface, a local of the whole function, is destroyed only after this.
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    return status;
}
