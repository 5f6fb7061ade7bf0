/*
 * Plays written touch scripts and checks what a GL scene receives at the far end. One route steps
 * a TouchScript straight into a window; the other schedules a RunScript on the shared device
 * queue, which hands its touches to an attached window as the main run loop turns. In both, the
 * scene view starts at x = 100, so the recorded points show that coordinates were converted on the
 * way. Malformed scripts must be refused with an error that names the source and the line.
 */
#include "platform/ui/TouchScript.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/services/DeviceQueue.h"
#include "platform/ui/DeviceWindowInput.h"
#include "platform/ui/GLSceneView.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Records what the engine's dispatcher would get.
class RecordingScene : public GLScene {
public:
    void sceneTouchesBegan(GLSceneView& view, const TouchSet& t, Event*) override { record("began", view, t); }
    void sceneTouchesMoved(GLSceneView& view, const TouchSet& t, Event*) override { record("moved", view, t); }
    void sceneTouchesEnded(GLSceneView& view, const TouchSet& t, Event*) override { record("ended", view, t); }
    std::string trace;

private:
    void record(const char* phase, GLSceneView& view, const TouchSet& touches)
    {
        // Each entry ends with a space, so the expected strings must end with one too.
        for (const auto& touch : touches) {
            Point p = touch->locationInView(&view);
            trace += std::string(phase) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " ";
        }
    }
};

TEST(TouchScript, PlaysThroughHitTestingIntoTheScene)
{
    auto script = TouchScript::parse(R"(# a drag across the scene, then a tap on the panel
0.10 down 1 120 80
0.15 move 1 130 85   # moving
0.20 up 1 130 85

0.30 down 2 10 10
0.30 down 3 200 200
0.40 up 2 10 10
0.40 up 3 200 200
)",
        "drag.touches");
    ASSERT_TRUE(script) << script.error().description();
    // Comment lines, blank lines and the remark after a step are not counted: three steps for the
    // drag and four for the two fingers.
    EXPECT_EQ(script->steps().size(), 7u);

    auto window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    auto scene = makeRef<RecordingScene>();
    auto sceneView = makeRef<GLSceneView>(Rect::make(100, 0, 380, 320));
    sceneView->setScene(scene.get());
    auto panel = makeRef<PassThroughView>(Rect::make(0, 0, 480, 320)); // over the scene, lets touches through
    window->addSubview(*sceneView);
    window->addSubview(*panel);

    // The limit is inclusive: the steps at 0.10 and 0.15 are both played, and the result is the
    // number of steps played by this call. In the scene view, 120 becomes 20 and 130 becomes 30.
    EXPECT_EQ(script->playUntil(0.15, *window), 2u);
    EXPECT_EQ(scene->trace, "began 20,80 moved 30,85 ");
    script->playUntil(1, *window);
    EXPECT_TRUE(script->finished());
    // The finger at (10, 10) landed on the window itself, outside the scene.
    EXPECT_EQ(scene->trace, "began 20,80 moved 30,85 ended 30,85 began 100,200 ended 100,200 ");
}

TEST(TouchScript, BadLinesAreRefusedWithTheirNumber)
{
    // One fault in each text: a missing y, an unknown word, a time that runs backwards, a time
    // that is not a number, and a word too many.
    for (const char* text : { "0.1 down 1 10", "0.1 press 1 10 10", "0.2 down 1 1 1\n0.1 up 1 1 1", "nan down 1 1 1",
             "0.1 down 1 1 1 extra" }) {
        auto script = TouchScript::parse(text, "bad.touches");
        ASSERT_FALSE(script) << text;
        EXPECT_NE(script.error().description().find("bad.touches"), std::string::npos);
    }
    auto script = TouchScript::parse("0.1 down 1 1 1\n\n0.2 wiggle 1 1 1", "bad.touches");
    ASSERT_FALSE(script);
    EXPECT_EQ(script.error().userInfo["line"].longLongValue(), 3);
}

// The same touches, from a run script through the device's queue on the main loop.
TEST(TouchScript, TheDevicesQueueHandsTouchesToTheWindow)
{
    RunLoop::main().reset();
    // The clock stands at 10 and the launch time is taken from it, so a script time of 0.1 falls
    // at 10.1. The test therefore waits for no real time.
    ManualClock clock { 10 };
    Clock::ScopedOverride useClock { clock };
    Ref<DeviceQueue> device = DeviceQueue::shared();
    device->setLaunchTime(clock.now());
    auto script = RunScript::parse(
        "0.1 down 1 120 80\n0.15 move 1 130 85\n0.2 up 1 130 85\n0.3 background\n0.4 end\n", "tap.run");
    ASSERT_TRUE(script);
    auto window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    auto scene = makeRef<RecordingScene>();
    auto sceneView = makeRef<GLSceneView>(Rect::make(100, 0, 380, 320));
    sceneView->setScene(scene.get());
    window->addSubview(*sceneView);
    DeviceWindowInput::attach(*device, *window);
    device->schedule(*script);
    // The second argument is a deadline, which keeps the test from hanging should the script's end
    // not arrive.
    RunLoop::main().runUntil([&] { return device->hasEnded(); }, clock.now() + 5);
    EXPECT_EQ(scene->trace, "began 20,80 moved 30,85 ended 30,85 ");
    // Gives up the test's hold on the window while the queue is still attached, then posts the
    // script's first event again.
    window = nullptr;
    device->postNow(script->events()[0]);
    RunLoop::main().runFor(0.1); // the window is gone: dropped
    // The main loop and the services are shared by the whole process, so they are cleared for the
    // tests that follow.
    RunLoop::main().reset();
    Services::reset();
}

} // namespace
