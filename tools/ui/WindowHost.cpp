/*
 * Opens a GL surface the size of the window in pixels and loops until a quit event. Each turn
 * takes the time since the start, passes the waiting events to the window, runs the caller's
 * `frame`, then draws and swaps, so input and scene changes show in the same frame.
 */
#include "WindowHost.h"

#include "platform/foundation/Clock.h"
#include "platform/gl/GL.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/DesktopWindowInput.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace platform;

int runInDesktopWindow(Window& window, float scale, const std::function<void(double)>& frame)
{
    int width = int(window.bounds().size.width * scale), height = int(window.bounds().size.height * scale);
    // The stencil: the compositor's turned and rounded clips.
    Expected<std::unique_ptr<WindowSurface>> surface
        = WindowSurface::open({ .title = "Quillvale views", .width = width, .height = height, .stencilBits = 8 });
    if (!surface) {
        std::fprintf(stderr, "qv-ui: %s\n", surface.error().localizedDescription().c_str());
        return 1;
    }
    {
        auto compositor = makeRef<Compositor>(uint32_t(width), uint32_t(height), scale);
        DesktopWindowInput input(window, width, height);
        double start = RealClock::instance().now();
        bool running = true;
        while (running) {
            double now = RealClock::instance().now() - start;
            WindowSurface::pollEvents([&](const WindowEvent& event) {
                // Only the flag changes here, so the turn under way still draws its frame before
                // the loop ends.
                if (event.kind == WindowEvent::Kind::Quit)
                    running = false;
                else
                    input.sendEvent(event, now);
            });
            frame(now);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            compositor->renderWindow(window);
            (*surface)->swap();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        // Runs while the surface, declared outside this block, is still open.
        compositor->purge();
    }
    return 0;
}
