/*
 * Plays the demo scene in a desktop window, with the mouse press standing in for a single finger.
 * run() opens the window, hands its GL context to the renderer, starts the scene and stays in the
 * main run loop until a quit event. A repeating timer in that loop drains the window's events:
 * presses go through sendTouch to the view, other kinds to the desktop keyboard. s_finger carries
 * the touch from one event of a press to the next.
 */
#include "app/WindowRun.h"

#include "app/DemoScene.h"
#include "engine/director/CCDirectorIOS.h"
#include "engine/director/CCTouch.h"
#include "engine/director/CCTouchSet.h"
#include "engine/director/EAGLContext.h"
#include "engine/director/EAGLView.h"
#include "engine/director/ES1Renderer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/DesktopKeyboard.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 640; // the landscape screen in pixels

// The finger on the landscape screen, from window pixels.
Ref<CCTouch> s_finger;

void sendTouch(EAGLView& view, int x, int y, CCTouchPhase phase)
{
    CCDirector* director = CCDirector::currentDirector();
    // Window pixels count down from the top, GL points up from the bottom at half the scale, so
    // the 960 x 640 window spans 480 x 320 points. A press at pixel (100, 40) becomes (50, 300).
    CGPoint gl = ccp(float(x) / 2, float(kWindowHeight - y) / 2);
    CGPoint ui = director->convertToUI(gl);
    double now = platform::Clock::shared().now();
    if (phase == CCTouchPhase::Began) {
        s_finger = CCTouch::touchWithLocation_timestamp(ui, now);
        view.touchesBegan_withEvent(CCTouchSet { s_finger }, nullptr);
        return;
    }
    // A move or a release with no press before it has no touch to update and is dropped.
    if (!s_finger)
        return;
    Ref<CCTouch> finger = s_finger;
    finger->moveToLocation_timestamp(ui, now);
    if (phase == CCTouchPhase::Moved) {
        view.touchesMoved_withEvent(CCTouchSet { finger }, nullptr);
        return;
    }
    // The touch was already moved above, so the end carries the release position. s_finger is
    // cleared before the view hears of it; the local reference keeps the touch alive through the
    // call.
    finger->setPhase_timestamp(CCTouchPhase::Ended, now);
    s_finger = nullptr;
    view.touchesEnded_withEvent(CCTouchSet { finger }, nullptr);
}

} // namespace

int WindowRun::run()
{
    // The display link paces the frames.
    platform::Expected<std::unique_ptr<platform::WindowSurface>> surface = platform::WindowSurface::open(
        { .title = "Quillvale", .width = kWindowWidth, .height = kWindowHeight, .unpacedSwaps = true });
    if (!surface) {
        std::fprintf(stderr, "quillvale: %s\n", surface.error().localizedDescription().c_str());
        return 1;
    }
    std::printf("quillvale: %s\n", (*surface)->description().c_str());

    int status = 0;
    ES1Renderer::setThreadContext(EAGLContext::windowContext(**surface));
    auto* director = static_cast<CCDirectorIOS*>(CCDirector::lorvexDirector());
    // Without a GL view the scene and the loop are skipped, but the teardown below still runs.
    if (!director->openGLView()) {
        status = 1;
    } else {
        director->enableRetinaDisplay(true);
        director->runWithScene(DemoScene::sceneWithButtonHandler(
            [](const std::string& name) { std::printf("button %s\n", name.c_str()); }));
        platform::RunLoop& loop = platform::RunLoop::main();
        EAGLView* view = director->openGLView();
        // Polls about every 8.3 ms. The callback holds a plain view pointer, so the view has to
        // last as long as the loop does; end() is called only once run() has returned.
        loop.scheduleRepeating(1.0 / 120, [&loop, view] {
            platform::WindowSurface::pollEvents([&loop, view](const platform::WindowEvent& event) {
                using Kind = platform::WindowEvent::Kind;
                switch (event.kind) {
                case Kind::Quit:
                    loop.stop();
                    break;
                case Kind::PressBegan:
                    sendTouch(*view, event.x, event.y, CCTouchPhase::Began);
                    break;
                case Kind::PressMoved:
                    sendTouch(*view, event.x, event.y, CCTouchPhase::Moved);
                    break;
                case Kind::PressEnded:
                    sendTouch(*view, event.x, event.y, CCTouchPhase::Ended);
                    break;
                default:
                    // The desktop keyboard types into the field being edited, as on qv-ui's window.
                    platform::sendDesktopKeyEventToKeyboard(event);
                }
            });
        });
        loop.run();
        director->end();
    }
    // The director goes before the renderer's context, and the window surface, a local of this
    // function, outlives both.
    CCDirector::setSharedDirector(nullptr);
    ES1Renderer::purgeThreadContext();
    // A window closed in mid-press would otherwise leave its touch in this static.
    s_finger = nullptr;
    return status;
}
