#include "../objects/WorldObjectSupport.h"
#include "support/DirectorTestSupport.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/world/director/LGDirector.h"
#include "view/world/director/LGViewController.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGScrollLayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class World_Director : public DirectorTest {
protected:
    LGDirector& director()
    {
        LGDirector* made = LGDirector::lorvexDirector();
        EXPECT_NE(made->openGLView(), nullptr);
        return *made;
    }
};

// A state that writes its hooks into a shared trace.
class TracedState : public LGUIState {
public:
    TracedState(std::string name, std::vector<std::string>& trace)
        : m_name(std::move(name))
        , m_trace(trace)
    {
    }
    void onEnterState() override { m_trace.push_back(m_name + " enter"); }
    void onExitState() override { m_trace.push_back(m_name + " exit"); }

private:
    std::string m_name;
    std::vector<std::string>& m_trace;
};

} // namespace

TEST_F(World_Director, OnlyTheLastAfterDrawBlockRunsOnceAfterTheFrame)
{
    LGDirector& d = director();
    EXPECT_EQ(LGDirector::sharedLGDirector(), &d);
    std::vector<std::string> ran;
    d.doAfterNextDrawScene([&] { ran.push_back("first"); });
    d.doAfterNextDrawScene([&] { ran.push_back("second"); });
    d.runWithScene(CCScene::node());
    d.drawScene();
    d.drawScene();
    EXPECT_EQ(ran, std::vector<std::string> { "second" });
    EXPECT_FALSE(d.hasAfterDrawBlock());
}

// The after-draw block runs once a frame whether the frame is drawn at once or put off
// until it is read: reading a put-off frame draws it without running a block again.
TEST_F(World_Director, TheAfterDrawBlockRunsOnceAFrameDrawnOrPutOff)
{
    LGDirector& d = director();
    d.runWithScene(CCScene::node());
    for (bool putOff : { true, false }) {
        SCOPED_TRACE(putOff ? "frames put off until read" : "frames drawn");
        d.setDrawsOnlyFramesRead(putOff);
        int runs = 0;
        d.doAfterNextDrawScene([&] { ++runs; });
        d.drawScene();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(d.hasPendingFrame(), putOff);

        // A block asked for between the frame and its reading waits for the next frame.
        int later = 0;
        d.doAfterNextDrawScene([&] { ++later; });
        ASSERT_TRUE(d.readFrame());
        EXPECT_FALSE(d.hasPendingFrame());
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(later, 0);
        d.drawScene();
        ASSERT_TRUE(d.readFrame());
        EXPECT_EQ(later, 1);
        EXPECT_FALSE(d.hasAfterDrawBlock());
    }
}

TEST_F(World_Director, AStateLeavesBeforeTheNextEntersAndNoneLeavesNoState)
{
    std::vector<std::string> trace;
    auto controller = makeRef<LGViewController>();
    auto a = makeRef<TracedState>("a", trace);
    auto b = makeRef<TracedState>("b", trace);
    a->initWithVC(controller.get());
    EXPECT_EQ(a->viewController(), controller.get());
    controller->setCurrentState(a);
    controller->setCurrentState(b);
    controller->setCurrentState(b);
    controller->setCurrentState(nullptr);
    EXPECT_EQ(controller->currentState(), nullptr);
    EXPECT_EQ(trace, (std::vector<std::string> { "a enter", "a exit", "b enter", "b exit", "b enter", "b exit" }));
    controller->setCurrentState(a);
    trace.clear();
    controller = nullptr;
    EXPECT_EQ(trace, std::vector<std::string> { "a exit" });
    EXPECT_EQ(a->viewController(), nullptr);
}

TEST_F(World_Director, APushingScreenPushesItsSceneAndPopsItOnLeaving)
{
    LGDirector& d = director();
    Ref<CCScene> earlier = CCScene::node();
    d.runWithScene(earlier);
    runRefreshes(1);
    ASSERT_EQ(d.runningScene(), earlier.get());

    auto screen = makeRef<LGEngineViewController>();
    screen->setPushMyScene(true);
    ASSERT_NE(screen->view(), nullptr);
    ASSERT_NE(screen->scene(), nullptr);
    ASSERT_NE(screen->glView(), nullptr);
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    EXPECT_EQ(d.openGLView(), screen->glView());
    runRefreshes(2);
    EXPECT_EQ(d.runningScene(), screen->scene());
    EXPECT_EQ(d.sceneStackDepth(), 2u);

    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    runRefreshes(1);
    EXPECT_EQ(d.runningScene(), earlier.get());
    EXPECT_EQ(d.sceneStackDepth(), 1u);
}

// A screen shown before the first frame of the scene run just before it (the town's,
// when a screen opens at once) goes over that scene instead of running a second one.
TEST_F(World_Director, AScreenShownBeforeTheFirstFrameGoesOverTheSceneJustRun)
{
    LGDirector& d = director();
    auto appear = [](LGEngineViewController& screen, bool appearing) {
        screen.view();
        screen.beginAppearanceTransition(appearing, false);
        screen.endAppearanceTransition();
    };
    auto first = makeRef<LGEngineViewController>();
    appear(*first, true);
    ASSERT_EQ(d.runningScene(), nullptr) << "runs from the next frame";

    auto pushing = makeRef<LGEngineViewController>();
    pushing->setPushMyScene(true);
    appear(*pushing, true);
    runRefreshes(2);
    EXPECT_EQ(d.runningScene(), pushing->scene());
    EXPECT_EQ(d.sceneStackDepth(), 2u);
    appear(*pushing, false);
    runRefreshes(1);
    EXPECT_EQ(d.runningScene(), first->scene());

    // Not pushing: it takes the place of the scene that has not run yet.
    auto second = makeRef<LGEngineViewController>();
    appear(*second, true);
    auto replacing = makeRef<LGEngineViewController>();
    appear(*replacing, true);
    runRefreshes(2);
    EXPECT_EQ(d.runningScene(), replacing->scene());
    EXPECT_EQ(d.sceneStackDepth(), 1u);
}

// A scene smaller than the window (a list of scenes inside a screen): the frame is still
// the whole window, the scene at its view's place and the window's views around it.
TEST_F(World_Director, ASceneSmallerThanTheWindowLandsInItsPlaceInTheWholeWindowsFrame)
{
    LGDirector& d = director();
    d.runWithScene(CCScene::node());
    runRefreshes(1);
    auto window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
    auto backdrop = platform::View::viewWithFrame(window->bounds());
    backdrop->setBackgroundColor(platform::Color { 0, 0, 1, 1 });
    window->addSubview(*backdrop);
    window->makeKeyAndVisible();

    auto screen = makeRef<LGEngineViewController>();
    screen->setPushMyScene(true);
    screen->setViewFrame(CGRectMake(0, 80, 480, 240));
    screen->view()->setFrame(CGRectMake(0, 80, 480, 240));
    screen->scene()->addChild(CCLayerColor::layerWithColor_width_height(ccc4(255, 0, 0, 255), 480, 240));
    screen->scene()->addChild(CCLayerColor::layerWithColor_width_height(ccc4(0, 255, 0, 255), 20, 20));
    window->addSubview(*screen->view());
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
    runRefreshes(2);

    auto frame = d.readFrame();
    ASSERT_TRUE(frame) << frame.error().description();
    const float scale = float(frame->width) / 480;
    ASSERT_EQ(frame->height, uint32_t(320 * scale)) << "the whole window, not the scene's part";
    auto at = [&](float x, float y) { return frame->pixelAt(uint32_t(x * scale), uint32_t(y * scale)); };
    struct Case {
        float x, y;
        uint8_t r, g, b;
    };
    for (const Case& c : { Case { 240, 40, 0, 0, 255 }, Case { 240, 200, 255, 0, 0 }, Case { 5, 315, 0, 255, 0 },
             Case { 30, 315, 255, 0, 0 }, Case { 5, 85, 255, 0, 0 } }) {
        platform::GLPixel got = at(c.x, c.y);
        EXPECT_TRUE(std::abs(got.r - c.r) < 8 && std::abs(got.g - c.g) < 8 && std::abs(got.b - c.b) < 8)
            << c.x << ", " << c.y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
    }

    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    EXPECT_EQ(d.viewHost(), nullptr);
    window->setHidden(true);
}

TEST_F(World_Director, LeavingDropsUnusedTexturesOnlyWhenAsked)
{
    // Another scene stays under the screen's, so leaving does not end the director.
    director().runWithScene(CCScene::node());
    runRefreshes(1);
    for (bool keep : { true, false }) {
        SCOPED_TRACE(keep);
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        auto image = makeRef<platform::Image>(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
        ASSERT_NE(CCTextureCache::sharedTextureCache()->addCGImage_forKey(image.get(), "unused.png"), nullptr);

        auto screen = makeRef<LGEngineViewController>();
        screen->setKeepUnusedTexturesInCache(keep);
        screen->setPushMyScene(true);
        screen->view();
        screen->beginAppearanceTransition(true, false);
        screen->endAppearanceTransition();
        runRefreshes(1);
        screen->beginAppearanceTransition(false, false);
        screen->endAppearanceTransition();
        EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("unused.png") != nullptr, keep);
    }
}

// Made for a GL view that turns with the platform, the director keeps the orientation it
// has; for one that does not, it draws landscape itself. No GL error is left pending.
TEST_F(World_Director, ANewDirectorsOrientationFollowsTheAutoRotationFlag)
{
    for (bool follows : { true, false }) {
        LGDirector::setSupportsUIKitOpenGLAutoRotation(follows);
        LGDirector& d = director();
        EXPECT_EQ(d.deviceOrientation(), follows ? int32_t(kCCDeviceOrientationPortrait) : 3) << follows;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        d.end();
        CCDirector::setSharedDirector(nullptr);
    }
}

TEST_F(World_Director, RotationFollowsWhetherTheGLViewTurnsWithThePlatform)
{
    LGDirector& d = director();
    Ref<LGWorld> world = LGWorld::worldWithDimensions_tileSize_capacity_collisionDB_gridCoordConverter(
        CGSizeMake(4, 4), CGSizeMake(50, 25), 10, nullptr, nullptr);
    struct WorldScreen : LGViewController {
        explicit WorldScreen(const Ref<LGWorld>& w) { setWorld(w); }
    };
    auto screen = makeRef<WorldScreen>(world);
    screen->view();
    auto* scene = dynamic_cast<LGScene*>(screen->scene());
    ASSERT_EQ(scene, world->scene());

    d.setDeviceOrientation(kCCDeviceOrientationPortrait);
    for (int32_t o = 0; o <= 4; ++o)
        EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(platform::DeviceOrientation(o))) << o;
    EXPECT_EQ(d.deviceOrientation(), 4);
    const CGRect screenBounds = platform::Screen::mainScreen().bounds();
    EXPECT_EQ(scene->contentSize(), CGSizeMake(screenBounds.size.height, screenBounds.size.width));
    // Asked for a portrait orientation, the scene takes the screen as it stands.
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(platform::DeviceOrientation::Portrait));
    EXPECT_EQ(d.deviceOrientation(), 4);
    EXPECT_EQ(scene->contentSize(), screenBounds.size);
    EXPECT_EQ(scene->viewFrame(), CGRectMake(0, 0, screenBounds.size.width, screenBounds.size.height));

    LGDirector::setSupportsUIKitOpenGLAutoRotation(true);
    EXPECT_FALSE(screen->shouldAutorotateToInterfaceOrientation(platform::DeviceOrientation::Portrait));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(platform::DeviceOrientation::LandscapeLeft));
    EXPECT_TRUE(screen->shouldAutorotateToInterfaceOrientation(platform::DeviceOrientation::LandscapeRight));
    screen->willRotateToInterfaceOrientation_duration(platform::DeviceOrientation::LandscapeLeft, 0.3);
    LGDirector::setSupportsUIKitOpenGLAutoRotation(false);
    EXPECT_EQ(d.openGLView()->frame(), CGRectMake(0, 0, 480, 320));
    EXPECT_EQ(screen->viewFrame(), CGRectMake(0, 0, 480, 320));
    EXPECT_EQ(scene->viewFrame(), CGRectMake(0, 0, 480, 320));
    world->stopSimulation();
}

// The game shows a screen before its view joins the window, and a frame may pass in
// between: the world's scene enters then, and its pinch must still land on the screen's
// GL view and get both fingers.
TEST_F(World_Director, AWorldEnteredBeforeItsViewJoinsTheWindowZoomsWithTwoFingers)
{
    LGDirector& d = director();
    Ref<LGWorld> world = worldtest::makeIsoWorld();
    world->stopSimulation();
    struct WorldScreen : LGViewController {
        explicit WorldScreen(const Ref<LGWorld>& w) { setWorld(w); }
    };
    auto screen = makeRef<WorldScreen>(world);
    screen->view();
    screen->beginAppearanceTransition(true, false);
    runRefreshes(2);
    ASSERT_EQ(d.runningScene(), world->scene());
    auto window = platform::Window::windowWithFrame(platform::Screen::mainScreen().landscapeBounds());
    window->makeKeyAndVisible();
    window->addSubview(*screen->view());
    screen->endAppearanceTransition();
    ASSERT_NE(d.viewHost(), nullptr);

    using Phase = platform::TouchPhase;
    auto fingers = [&](Phase phase, float left, float right) {
        runRefreshes(1);
        window->handleFingers({ { 1, phase, { left, 160 } }, { 2, phase, { right, 160 } } }, clock.now());
    };
    LGScrollLayer& scroll = *world->scene()->scrollLayer();
    ASSERT_FLOAT_EQ(scroll.zoomScale(), 1.0f);
    fingers(Phase::Began, 200, 280);
    fingers(Phase::Moved, 170, 310);
    fingers(Phase::Moved, 150, 330);
    fingers(Phase::Ended, 150, 330);
    // The pinch begins at 140 points apart and spreads to 180: 1.29, to even hundredths.
    EXPECT_FLOAT_EQ(scroll.zoomScale(), 1.3f);

    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
    window->setHidden(true);
}

// The process may end with the world's scene still on the director and the world
// still holding its objects: the engine's singletons go at exit in whatever order,
// and nothing there may touch one already gone.
TEST_F(World_Director, AWorldSceneStillRunningAtExitEndsCleanly)
{
    // A fresh process rather than a fork of this one and its GL context.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static Ref<LGWorld> s_kept;
            LGDirector& d = director();
            s_kept = worldtest::makeIsoWorld();
            s_kept->stopSimulation();
            auto texture = worldtest::solidTexture(40, 40, ccc4(200, 50, 50, 255));
            for (float x : { 2.0f, 5.0f })
                s_kept->addObject_atGridPoint(
                    worldtest::makeObject(texture, CGRectMake(x, 3, 1, 1), 0), CGPointMake(x, 3));
            LGScene& scene = *s_kept->scene();
            d.runWithScene(Ref<CCScene>(&scene));
            d.drawScene();
            d.drawScene();
            std::exit(d.runningScene() == &scene ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// Frames that are not drawn still move the world's visible area with the scroll, and
// the frame is drawn when read.
TEST_F(World_Director, FramesNotDrawnKeepTheVisibleAreaOfDrawnFrames)
{
    struct CountingNode : CCNode {
        void draw() override { ++draws; }
        int draws = 0;
    };
    LGDirector& d = director();
    EXPECT_TRUE(d.drawsOnlyFramesRead()) << "a headless game draws only the frames read";
    Ref<LGWorld> world = worldtest::makeIsoWorld();
    world->stopSimulation();
    LGScene& scene = *world->scene();
    auto counter = makeRef<CountingNode>();
    scene.addChild(counter);
    d.runWithScene(Ref<CCScene>(&scene));

    d.setDrawsOnlyFramesRead(false);
    scene.scrollToCenterAtGridPoint(CGPointMake(5, 5));
    d.drawScene();
    const CGRect start = world->visibleRect();
    EXPECT_EQ(counter->draws, 1);

    // The same scroll, once without drawing and once drawn.
    const auto visibleAfterScroll = [&](bool drawn) {
        d.setDrawsOnlyFramesRead(!drawn);
        scene.scrollToCenterAtGridPoint(CGPointMake(9, 4));
        for (int i = 0; i < 3; ++i)
            d.drawScene();
        EXPECT_EQ(d.hasPendingFrame(), !drawn);
        const CGRect rect = world->visibleRect();
        scene.scrollToCenterAtGridPoint(CGPointMake(5, 5));
        d.drawScene();
        EXPECT_EQ(world->visibleRect(), start);
        return rect;
    };
    const int before = counter->draws;
    const CGRect skipped = visibleAfterScroll(false);
    EXPECT_EQ(counter->draws, before);
    const CGRect drawn = visibleAfterScroll(true);
    EXPECT_EQ(skipped, drawn);
    EXPECT_NE(skipped, start);

    // Reading a frame put off draws it once.
    d.setDrawsOnlyFramesRead(true);
    d.drawScene();
    const int undrawn = counter->draws;
    ASSERT_TRUE(d.readFrame());
    EXPECT_EQ(counter->draws, undrawn + 1);
    EXPECT_FALSE(d.hasPendingFrame());
    ASSERT_TRUE(d.readFrame());
    EXPECT_EQ(counter->draws, undrawn + 1);
    world->stopSimulation();
}
