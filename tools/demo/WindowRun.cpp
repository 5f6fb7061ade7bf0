/*
 * Shows the demo scene in a desktop window and feeds the window's events to it until a quit event
 * arrives. The surface is opened first, its context becomes the thread's renderer context, and the
 * director then supplies the GL view that is placed in the view hierarchy. A repeating timer on
 * the main run loop polls for events, so input and frames share one thread.
 */
#include "WindowRun.h"

#include "DemoScene.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/DesktopWindowInput.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLView.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/director/ES1Renderer.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 640; // the landscape screen at twice its size

} // namespace

int WindowRun::run()
{
    // The display link paces the frames.
    platform::Expected<std::unique_ptr<platform::WindowSurface>> surface = platform::WindowSurface::open(
        { .title = "Quillvale", .width = kWindowWidth, .height = kWindowHeight, .unpacedSwaps = true });
    // Nothing else has been set up yet, so this exit needs no teardown.
    if (!surface) {
        std::fprintf(stderr, "quillvale: %s\n", surface.error().localizedDescription().c_str());
        return 1;
    }
    std::printf("quillvale: %s\n", (*surface)->description().c_str());

    int status = 0;
    ES1Renderer::setThreadContext(EAGLContext::windowContext(**surface));
    auto* director = static_cast<CCDirectorIOS*>(CCDirector::lorvexDirector());
    // Does not return early: the director and the context still have to be released below.
    if (!director->openGLView()) {
        status = 1;
    } else {
        Ref<EAGLView> view { *director->openGLView() };
        director->enableRetinaDisplay(true);
        // The GL view is a view of the key window: the window's input goes through its
        // hit testing to the scene view, whose GL view hands the touches to the engine.
        auto window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
        auto sceneView = makeRef<platform::GLSceneView>(window->bounds());
        window->addSubview(*sceneView);
        window->makeKeyAndVisible();
        // The host ties the director to this window and has to be in place before the scene
        // starts.
        director->setViewHost(EAGLViewHost::hostWithWindow_sceneView_glView(*window, *sceneView, *view));
        director->runWithScene(DemoScene::sceneWithButtonHandler(
            [](const std::string& name) { std::printf("button %s\n", name.c_str()); }));
        platform::RunLoop& loop = platform::RunLoop::main();
        platform::DesktopWindowInput input(*window, kWindowWidth, kWindowHeight);
        // Polls about every 8.3 ms. Events of one poll share a single time stamp, and a quit event
        // stops the loop, so the code after it still runs.
        loop.scheduleRepeating(1.0 / 120, [&loop, &input] {
            double now = platform::Clock::shared().now();
            platform::WindowSurface::pollEvents([&](const platform::WindowEvent& event) {
                if (event.kind == platform::WindowEvent::Kind::Quit)
                    loop.stop();
                else
                    input.sendEvent(event, now);
            });
        });
        loop.run();
        // Ends a press still held when the window closes, while the engine is still there to hear
        // of it.
        window->cancelAllTouches(platform::Clock::shared().now());
        director->end();
        // Detached before the window and scene view go out of scope at the end of this block.
        director->setViewHost(nullptr);
    }
    CCDirector::setSharedDirector(nullptr);
    // The surface is a local of this function, so its window is still open while the context is
    // purged.
    ES1Renderer::purgeThreadContext();
    return status;
}
