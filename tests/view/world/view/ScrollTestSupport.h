#pragma once

// Shared by the scroll, parallax and weather tests: a director without a view
// (landscape, so a view point (x, y) is the GL point (y, x)), a clean scheduler and
// action manager per case, and frames of the engine's scheduler in virtual time; for
// gestures, a director whose GL view sits in a window that scripted fingers touch.

#include "platform/ui/Application.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/Window.h"
#include "support/DirectorTestSupport.h"
#include "view/engine/director/EAGLViewHost.h"

#include <algorithm>
#include <string_view>

class WorldViewTest : public DirectorTest {
protected:
    static constexpr float kFrame = 1.0f / 60;

    void SetUp() override
    {
        DirectorTest::SetUp();
        makeDirector(false);
    }

    // One frame of the scheduler (actions included). A step scheduled since the last
    // frame only starts its clock in its first frame.
    static void frame(float dt = kFrame) { CCScheduler::sharedScheduler()->tick(dt); }
    static void frames(int count, float dt = kFrame)
    {
        for (int i = 0; i < count; ++i)
            frame(dt);
    }
    // The view point (what a recogniser reports) of a GL point.
    static CGPoint viewPointOf(CGPoint glPoint) { return CCDirector::currentDirector()->convertToUI(glPoint); }
};

// The director's GL view in a window of views, as the game shows it: a landscape
// window of 480 x 320 points whose scene view is the GL view (a window point (x, y)
// is the GL point (x, 320 - y)). Recognisers go on the scene view; scripted fingers
// play on the window while the director's frames run in virtual time.
class WorldGestureTest : public DirectorTest {
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        CCDirectorDisplayLink& director = makeDirector(true, 1);
        window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
        sceneView = makeRef<platform::GLSceneView>(platform::Rect::make(0, 0, 480, 320));
        sceneView->setMultipleTouchEnabled(true);
        window->addSubview(*sceneView);
        director.setViewHost(
            EAGLViewHost::hostWithWindow_sceneView_glView(*window, *sceneView, *director.openGLView()));
    }
    void TearDown() override
    {
        window->cancelAllTouches(clock.now());
        DirectorTest::TearDown();
        sceneView = nullptr;
        window = nullptr;
        platform::Application::reset();
    }

    // Runs `scene` on the director and lets its first frame pass, so it has entered.
    void runScene(const Ref<CCScene>& scene)
    {
        CCDirector& director = *CCDirector::currentDirector();
        director.runningScene() ? director.replaceScene(scene) : director.runWithScene(scene);
        runRefreshes(1);
    }
    // A touch script in window points whose times count from now; touches are stamped
    // with the script's own times.
    platform::TouchScript fingers(std::string_view text)
    {
        auto script = platform::TouchScript::parse(text, "fingers");
        EXPECT_TRUE(script) << script.error().description();
        m_scriptStart = clock.now();
        return script ? std::move(*script) : platform::TouchScript();
    }
    // Plays the script's moments up to `until` seconds into it, the director's
    // refreshes running in between.
    void playTo(platform::TouchScript& script, double until)
    {
        for (;;) {
            double now = clock.now() - m_scriptStart;
            script.playUntil(std::min(now + 1e-9, until), *window);
            if (script.finished() || now >= until)
                return;
            runRefreshes(1);
        }
    }

    Ref<platform::Window> window;
    Ref<platform::GLSceneView> sceneView;

private:
    double m_scriptStart = 0;
};
