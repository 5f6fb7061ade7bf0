/*
 * Plays scripted finger touches into a window that holds a GL scene view beside a plain view, and
 * checks what the engine view's touch delegate hears. A touch goes from the window to the scene
 * view, through the scene wrapped around the engine view, and on to the delegate, which writes a
 * line of text for it. The scene view starts at window x 100, so window and engine coordinates
 * differ by that much.
 */
#include "support/DirectorTestSupport.h"

#include "platform/ui/Application.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "view/engine/director/CCTouchSet.h"
#include "view/engine/director/EAGLTouchDelegate.h"
#include "view/engine/director/EAGLViewScene.h"

#include <string>

namespace {

// Writes "phase x,y #n" for each engine touch, n numbering the CCTouch objects seen.
class EngineTouchTrace : public platform::Object, public EAGLTouchDelegate {
public:
    void touchesBegan_withEvent(const CCTouchSet& t, platform::Object*) override { record("began", t); }
    void touchesMoved_withEvent(const CCTouchSet& t, platform::Object*) override { record("moved", t); }
    void touchesEnded_withEvent(const CCTouchSet& t, platform::Object*) override { record("ended", t); }
    void touchesCancelled_withEvent(const CCTouchSet& t, platform::Object*) override { record("cancelled", t); }
    std::string trace;

private:
    void record(const char* phase, const CCTouchSet& touches)
    {
        for (const Ref<CCTouch>& touch : touches.allTouches()) {
            // Touches are told apart by address, so a finger keeps its number only while the same
            // CCTouch object is passed for its later phases.
            auto known = std::find(m_seen.begin(), m_seen.end(), touch.get());
            // insert returns the place of the new element, so the subtraction below gives the
            // number for new and known touches alike.
            if (known == m_seen.end())
                known = m_seen.insert(m_seen.end(), touch.get());
            CGPoint p = touch->locationInView();
            trace += std::string(phase) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " #"
                + std::to_string(known - m_seen.begin()) + "\n";
        }
    }
    std::vector<const CCTouch*> m_seen;
};

using Engine_EAGLViewScene = DirectorTest;

TEST_F(Engine_EAGLViewScene, TouchesOnTheSceneViewReachTheEngineAsOneTouchPerFinger)
{
    auto engineView = EAGLView::makeView(CGRectMake(0, 0, 380, 320), kEAGLColorFormat565, 0, false, false, 0);
    ASSERT_TRUE(engineView);
    auto trace = makeRef<EngineTouchTrace>();
    (*engineView)->setTouchDelegate(trace.get());
    auto scene = EAGLViewScene::sceneWithView(**engineView);

    auto window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
    // Same size as the engine view, so nothing is scaled: window 150,100 becomes 50,100 and window
    // 400,300 becomes 300,300.
    auto sceneView = makeRef<platform::GLSceneView>(platform::Rect::make(100, 0, 380, 320));
    // Finger 3 goes down at 0.2 while finger 1 is held until 0.3, so the view must accept two
    // touches at once.
    sceneView->setMultipleTouchEnabled(true);
    sceneView->setScene(scene.get());
    auto button = platform::View::viewWithFrame(platform::Rect::make(0, 0, 100, 320)); // beside the scene
    window->addSubview(*sceneView);
    window->addSubview(*button);

    auto script = platform::TouchScript::parse(R"(0.1 down 1 150 100
0.1 down 2 50 50
0.2 move 1 160 110
0.2 down 3 400 300
0.3 up 1 160 110
0.3 up 2 50 50
0.4 cancel 3 400 300
)",
        "engine.touches");
    ASSERT_TRUE(script);
    script->playUntil(1, *window);
    // The finger on the button never reaches the engine; the others keep their CCTouch.
    // In one moment new fingers come first, then moves.
    EXPECT_EQ(trace->trace,
        "began 50,100 #0\n"
        "began 300,300 #1\n"
        "moved 60,110 #0\n"
        "ended 60,110 #0\n"
        "cancelled 300,300 #1\n");
    // Finger 1 left by an up and finger 3 by a cancel; both ways must take the touch off the
    // count.
    EXPECT_EQ(scene->activeTouchCount(), 0u);
    platform::Application::reset();
}

} // namespace
