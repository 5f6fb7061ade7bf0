#include "support/DirectorTestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCTouchDelegateProtocol.h"
#include "view/engine/director/EAGLViewScene.h"

#include <string>

namespace {

// A handler of the engine's dispatcher that claims every touch and writes what it gets.
class ClaimingHandler : public platform::Object, public CCTargetedTouchDelegate {
public:
    bool ccTouchBegan_withEvent(CCTouch& touch, platform::Object*) override { return record("began", touch), true; }
    void ccTouchMoved_withEvent(CCTouch& touch, platform::Object*) override { record("moved", touch); }
    void ccTouchEnded_withEvent(CCTouch& touch, platform::Object*) override { record("ended", touch); }
    void ccTouchCancelled_withEvent(CCTouch& touch, platform::Object*) override { record("cancelled", touch); }
    std::string trace;

private:
    void record(const char* phase, CCTouch& touch)
    {
        CGPoint p = touch.locationInView();
        trace += std::string("engine:") + phase + "@" + std::to_string(int(p.x)) + " ";
    }
};

// The town's arrangement: its recognisers on the GL view, a menu's tap that takes only
// touches on its items (the top-left corner here), the engine's handlers under them.
class GestureTarget : public platform::Object, public platform::GestureRecognizerDelegate {
public:
    explicit GestureTarget(std::string& trace)
        : m_trace(trace)
    {
    }
    void handle(platform::GestureRecognizer& recognizer)
    {
        m_trace += std::string(&recognizer == tap ? "tap:" : "pan:")
            + platform::describeGestureRecognizerState(recognizer.state()) + " ";
    }
    bool gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer& recognizer, platform::Touch& touch) override
    {
        platform::Point p = touch.locationInView(recognizer.view());
        return &recognizer != tap || (p.x < 100 && p.y < 100);
    }
    platform::GestureRecognizer* tap = nullptr;

private:
    std::string& m_trace;
};

using Engine_GLViewGestures = DirectorTest;

TEST_F(Engine_GLViewGestures, RecognisersOnTheGLViewTakeTouchesFromTheEngineDispatcher)
{
    CCDirectorDisplayLink& director = makeDirector(true, 1, kCCDeviceOrientationPortrait);
    auto scene = EAGLViewScene::sceneWithView(*director.openGLView());
    auto handler = makeRef<ClaimingHandler>();
    CCTouchDispatcher::sharedDispatcher().addTargetedDelegate_priority_swallowsTouches(handler.get(), 0, true);

    auto window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 320, 480));
    auto glView = makeRef<platform::GLSceneView>(platform::Rect::make(0, 0, 320, 480));
    glView->setScene(scene.get());
    window->addSubview(*glView);
    std::string trace;
    auto target = makeRef<GestureTarget>(trace);
    auto pan = makeRef<platform::PanGestureRecognizer>();
    pan->setMaximumNumberOfTouches(1);
    auto tap = makeRef<platform::TapGestureRecognizer>();
    target->tap = tap.get();
    for (platform::GestureRecognizer* recognizer : { static_cast<platform::GestureRecognizer*>(pan.get()),
             static_cast<platform::GestureRecognizer*>(tap.get()) }) {
        recognizer->addTarget_action(*target, &GestureTarget::handle);
        recognizer->setDelegate(target.get());
        glView->addGestureRecognizer(*recognizer);
    }

    auto play = [&](const char* text) {
        auto script = platform::TouchScript::parse(text, "glview.touches");
        ASSERT_TRUE(script) << script.error().description();
        script->playUntil(100, *window);
        trace += handler->trace;
        handler->trace.clear();
    };
    // A drag: the engine had the finger until the pan began, then it is cancelled there.
    play("0 down 1 200 200\n0.1 move 1 205 200\n0.2 move 1 230 200\n0.3 up 1 230 200");
    EXPECT_EQ(trace, "pan:began pan:ended engine:began@200 engine:moved@205 engine:cancelled@230 ");
    EXPECT_EQ(scene->activeTouchCount(), 0u);

    // A tap on a menu item: the menu's tap has it, the engine hears a cancel.
    trace.clear();
    play("1 down 1 50 50\n1.1 up 1 50 50");
    EXPECT_EQ(trace, "tap:ended engine:began@50 engine:cancelled@50 ");

    // A tap elsewhere is not the menu's; with no gesture recognised the engine keeps it.
    trace.clear();
    play("2 down 1 250 300\n2.1 up 1 250 300");
    EXPECT_EQ(trace, "engine:began@250 engine:ended@250 ");
    EXPECT_EQ(tap->state(), platform::GestureRecognizerState::Possible);
    EXPECT_EQ(pan->state(), platform::GestureRecognizerState::Failed);

    CCTouchDispatcher::sharedDispatcher().removeDelegate(handler.get());
    platform::Application::reset();
}

} // namespace
