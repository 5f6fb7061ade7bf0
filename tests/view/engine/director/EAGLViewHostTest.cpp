#include "support/DirectorTestSupport.h"
#include "support/ScopedEnvironment.h"

#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/Application.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/ViewAnimation.h"
#include "view/engine/director/CCTouchDelegateProtocol.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/textures/CCRenderTexture.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

::testing::AssertionResult pixelIs(const platform::GLImage& frame, uint32_t x, uint32_t y, platform::GLPixel expected)
{
    platform::GLPixel got = frame.pixelAt(x, y);
    auto near = [](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= 3; };
    if (near(got.r, expected.r) && near(got.g, expected.g) && near(got.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << int(got.r) << " " << int(got.g) << " "
                                         << int(got.b);
}

// The landscape screen both hosts draw: a red scene with a green corner at its origin
// (bottom left), a blue badge over it, and a clipping view whose white child reaches out
// of it (cut at its edge on the turned framebuffer too).
struct HostedScreen {
    Ref<platform::Window> window;
    Ref<platform::GLSceneView> sceneView;
};

HostedScreen hostRedSceneUnderViews(CCDirectorDisplayLink& director, const Ref<CCNode>& firstDrawn = {})
{
    auto window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
    auto sceneView = makeRef<platform::GLSceneView>(platform::Rect::make(0, 0, 480, 320));
    auto badge = platform::View::viewWithFrame(platform::Rect::make(10, 20, 60, 40));
    badge->setBackgroundColor(platform::Color { 0, 0, 1, 1 });
    auto clip = platform::View::viewWithFrame(platform::Rect::make(200, 100, 100, 100));
    clip->setClipsToBounds(true);
    auto spill = platform::View::viewWithFrame(platform::Rect::make(50, 50, 100, 100));
    spill->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
    clip->addSubview(*spill);
    window->addSubview(*sceneView);
    window->addSubview(*badge);
    window->addSubview(*clip);
    director.setViewHost(EAGLViewHost::hostWithWindow_sceneView_glView(*window, *sceneView, *director.openGLView()));
    Ref<CCScene> scene = CCScene::node();
    if (firstDrawn)
        scene->addChild(firstDrawn);
    scene->addChild(CCLayerColor::layerWithColor(ccc4(255, 0, 0, 255)));
    scene->addChild(CCLayerColor::layerWithColor_width_height(ccc4(0, 255, 0, 255), 20, 20));
    director.runWithScene(scene);
    return { window, sceneView };
}

// Draws into a render texture in the middle of the frame, as an effect does.
class RenderTextureUser : public CCNode {
public:
    void draw() override
    {
        if (!m_texture)
            m_texture = CCRenderTexture::renderTextureWithWidth_height(16, 16);
        m_texture->beginWithClear_g_b_a(0, 0, 1, 1);
        m_texture->end();
    }

private:
    Ref<CCRenderTexture> m_texture;
};

// That screen as the player sees it, 960 x 640 pixels.
void expectTheLandscapeScreen(const platform::GLImage& frame)
{
    const platform::GLPixel red { 255, 0, 0, 255 }, blue { 0, 0, 255, 255 }, green { 0, 255, 0, 255 },
        white { 255, 255, 255, 255 };
    // The badge at (10, 20) 60 x 40 points, upright on the landscape screen, over the scene.
    EXPECT_TRUE(pixelIs(frame, 21, 41, blue));
    EXPECT_TRUE(pixelIs(frame, 138, 118, blue));
    EXPECT_TRUE(pixelIs(frame, 142, 60, red));
    EXPECT_TRUE(pixelIs(frame, 40, 122, red));
    // The scene keeps its own orientation under the views: its origin is the bottom left.
    EXPECT_TRUE(pixelIs(frame, 10, 630, green));
    EXPECT_TRUE(pixelIs(frame, 50, 630, red));
    // The clip's child, cut at the clip's edge.
    EXPECT_TRUE(pixelIs(frame, 502, 302, white));
    EXPECT_TRUE(pixelIs(frame, 597, 397, white));
    EXPECT_TRUE(pixelIs(frame, 603, 350, red));
    EXPECT_TRUE(pixelIs(frame, 550, 403, red));
}

// Claims every touch and writes where the engine places it (GL points, y up).
class GLPointHandler : public platform::Object, public CCTargetedTouchDelegate {
public:
    bool ccTouchBegan_withEvent(CCTouch& touch, platform::Object*) override
    {
        CGPoint p = CCDirector::currentDirector()->convertToGL(touch.locationInView());
        trace += std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " ";
        return true;
    }
    std::string trace;
};

using Engine_EAGLViewHost = DirectorTest;

TEST_F(Engine_EAGLViewHost, TheDirectorsFrameHasTheSceneInTheGLViewAndTheViewsOverIt)
{
    CCDirectorDisplayLink& director = makeDirector(true, 2);
    auto [window, sceneView] = hostRedSceneUnderViews(director);
    runRefreshes(2);
    auto frame = director.readFrame();
    ASSERT_TRUE(frame) << frame.error().description();
    ASSERT_EQ(frame->width, 960u);
    ASSERT_EQ(frame->height, 640u);

    expectTheLandscapeScreen(*frame);
    EXPECT_TRUE(pixelIs(*frame, 18, 60, platform::GLPixel { 255, 0, 0, 255 }));
    ASSERT_NE(director.viewHost()->compositor(), nullptr);
    EXPECT_EQ(director.viewHost()->compositor()->lastFrame().quadsDrawn, 2u) << "the two colours, once a frame";

    // A finger on the window reaches the engine at the same place of the landscape scene.
    auto handler = makeRef<GLPointHandler>();
    CCTouchDispatcher::sharedDispatcher().addTargetedDelegate_priority_swallowsTouches(handler.get(), 0, true);
    auto script = platform::TouchScript::parse("0 down 1 100 50\n0 down 2 400 300", "host.touches");
    ASSERT_TRUE(script);
    sceneView->setMultipleTouchEnabled(true);
    script->playUntil(1, *window);
    EXPECT_EQ(handler->trace, "100,270 400,20 ");
    window->cancelAllTouches(1);
    platform::Application::reset();
}

// In a desktop window the director draws straight into the window's own framebuffer:
// the landscape scene turned upright whichever way the device is held, the window's views
// over it, its clips cut on the window's pixels. What the director's own frame left in
// the window, the frame drawn again for a picture of the window, and the frame read from
// the GL view all show the same.
class Engine_EAGLViewHostInWindow : public DirectorTest {
protected:
    void TearDown() override
    {
        DirectorTest::TearDown();
        surface.reset();
        driverHeld = nullptr;
    }
    std::unique_ptr<platform::WindowSurface> surface;
    // Keeps Mesa's driver loaded through the window's close, as a whole run of the tests
    // does: what it leaks at exit is then known to be the driver's.
    Ref<platform::GLContext> driverHeld;
};

TEST_F(Engine_EAGLViewHostInWindow, TheScenesFrameReachesTheWindowUnderTheViewsOverIt)
{
    if (platform::Expected<Ref<platform::GLContext>> headless = platform::GLContext::createHeadless(1, 1))
        driverHeld = *headless;
    testsupport::ScopedEnvironment environment("SDL_VIDEODRIVER", "offscreen");
    platform::Expected<std::unique_ptr<platform::WindowSurface>> opened
        = platform::WindowSurface::open({ .title = "host", .width = 960, .height = 640, .stencilBits = 8 });
    if (!opened)
        GTEST_SKIP() << "no offscreen GLES window here: " << opened.error().localizedDescription();
    surface = std::move(*opened);
    ES1Renderer::setThreadContext(EAGLContext::windowContext(*surface));
    CCDirectorDisplayLink& director = makeDirector(true, 2);
    // A render texture drawn first: the rest of the frame still lands where it belongs.
    auto hosted = hostRedSceneUnderViews(director, makeRef<RenderTextureUser>());

    auto expectTheScreen = [](const platform::GLImage& frame) {
        ASSERT_EQ(frame.width, 960u);
        ASSERT_EQ(frame.height, 640u);
        expectTheLandscapeScreen(frame);
        EXPECT_TRUE(pixelIs(frame, 950, 10, platform::GLPixel { 255, 0, 0, 255 }));
    };
    for (int32_t orientation : { kCCDeviceOrientationLandscapeLeft, kCCDeviceOrientationLandscapeRight }) {
        SCOPED_TRACE(orientation);
        director.setDeviceOrientation(orientation);
        // The window's framebuffer black beforehand: only the director's frame can fill it.
        ASSERT_TRUE(surface->makeCurrent());
        platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const uint32_t framesBefore = director.totalFrames();
        runRefreshes(2);
        ASSERT_GT(director.totalFrames(), framesBefore);
        // SDL's offscreen window keeps its buffer through the swap: the frame shown is there.
        platform::Expected<platform::GLImage> shown = surface->readPixels();
        ASSERT_TRUE(shown) << shown.error().description();
        expectTheScreen(*shown);

        ASSERT_TRUE(director.redrawIntoWindow());
        platform::Expected<platform::GLImage> redrawn = surface->readPixels();
        ASSERT_TRUE(redrawn) << redrawn.error().description();
        EXPECT_EQ(redrawn->rgba, shown->rgba) << "the picture of the window is what it shows";

        platform::Expected<platform::GLImage> read = director.readFrame();
        ASSERT_TRUE(read) << read.error().description();
        expectTheScreen(*read);
    }
}

// A screen that hides the whole scene (a full-screen panel over the town) shows the same
// picture frame after frame while none of its views changes: the frame is neither drawn
// nor swapped, though the director's frames go on. Any change of a view, the scene showing
// again, or half a second gone draw it again.
TEST_F(Engine_EAGLViewHostInWindow, AnUnchangedScreenOverTheWholeSceneIsNotDrawnAgain)
{
    if (platform::Expected<Ref<platform::GLContext>> headless = platform::GLContext::createHeadless(1, 1))
        driverHeld = *headless;
    testsupport::ScopedEnvironment environment("SDL_VIDEODRIVER", "offscreen");
    platform::Expected<std::unique_ptr<platform::WindowSurface>> opened
        = platform::WindowSurface::open({ .title = "host", .width = 960, .height = 640, .stencilBits = 8 });
    if (!opened)
        GTEST_SKIP() << "no offscreen GLES window here: " << opened.error().localizedDescription();
    surface = std::move(*opened);
    ES1Renderer::setThreadContext(EAGLContext::windowContext(*surface));
    CCDirectorDisplayLink& director = makeDirector(true, 2);
    auto hosted = hostRedSceneUnderViews(director);
    auto panel = platform::View::viewWithFrame(platform::Rect::make(0, 0, 480, 320));
    panel->setBackgroundColor(platform::Color { 1, 1, 0, 1 });
    auto badge = platform::View::viewWithFrame(platform::Rect::make(100, 100, 50, 50));
    badge->setBackgroundColor(platform::Color { 0, 0, 1, 1 });
    panel->addSubview(*badge);
    hosted.window->addSubview(*panel);

    // The window's framebuffer painted black: what a frame drawn leaves shows over it.
    auto paintBlack = [&] {
        ASSERT_TRUE(surface->makeCurrent());
        platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    auto shownAt = [&](uint32_t x, uint32_t y) {
        platform::Expected<platform::GLImage> shown = surface->readPixels();
        EXPECT_TRUE(shown) << shown.error().description();
        return shown ? shown->pixelAt(x, y) : platform::GLPixel {};
    };
    const platform::GLPixel black { 0, 0, 0, 255 }, yellow { 255, 255, 0, 255 }, red { 255, 0, 0, 255 };
    auto same = [](platform::GLPixel a, platform::GLPixel b) { return a.r == b.r && a.g == b.g && a.b == b.b; };

    runRefreshes(2);
    EXPECT_TRUE(same(shownAt(20, 20), yellow));
    paintBlack();
    const uint32_t framesBefore = director.totalFrames();
    runRefreshes(4);
    EXPECT_GE(director.totalFrames(), framesBefore + 3) << "the director's frames go on";
    EXPECT_TRUE(same(shownAt(20, 20), black)) << "an unchanged screen is not drawn again";
    EXPECT_TRUE(director.redrawIntoWindow());
    EXPECT_TRUE(same(shownAt(20, 20), yellow)) << "a picture of the window is drawn all the same";

    struct Change {
        const char* what;
        std::function<void()> make;
        platform::Point at;
        platform::GLPixel shows;
    };
    const Change changes[] = {
        { "a subview's colour",
            [&] {
                badge->setBackgroundColor(platform::Color { 1, 0, 0, 1 });
            },
            { 250, 250 }, red },
        { "a subview moved",
            [&] {
                badge->setCenter({ 400, 250 });
            },
            { 800, 500 }, red },
        { "a subview hidden", [&] { badge->setHidden(true); }, { 800, 500 }, yellow },
        { "a subview added",
            [&] { panel->addSubview(*platform::View::viewWithFrame(platform::Rect::make(0, 0, 5, 5))); }, { 20, 20 },
            yellow },
        { "nothing but time", [] {}, { 20, 20 }, yellow },
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        runRefreshes(2);
        paintBlack();
        change.make();
        runRefreshes(2);
        if (std::string(change.what) == "nothing but time")
            runRefreshes(121); // past two seconds since the last frame drawn
        EXPECT_TRUE(same(shownAt(uint32_t(change.at.x), uint32_t(change.at.y)), change.shows));
    }

    // With the scene showing again, every frame in which the scene changes is drawn; one
    // in which nothing changed keeps the picture shown.
    panel->setFrame(platform::Rect::make(0, 0, 240, 320));
    runRefreshes(2);
    auto* ground = static_cast<CCLayerColor*>(director.runningScene()->children()->objectAtIndex(0));
    for (int frame = 0; frame < 3; ++frame) {
        paintBlack();
        ground->setColor(ccc3(255, 0, 0));
        runRefreshes(1);
        EXPECT_TRUE(same(shownAt(900, 300), red)) << frame;
    }
    paintBlack();
    runRefreshes(1);
    EXPECT_TRUE(same(shownAt(900, 300), black)) << "nothing changed: not drawn";
}

// While the director is paused the scene stands still but the window's views go on (a
// popup fades in, a spinner turns): a read frame shows them as they are at that moment,
// whether every frame was drawn or only the one read.
TEST_F(Engine_EAGLViewHost, APausedDirectorShowsTheViewsAsTheyAreWhetherEveryFrameWasDrawnOrOnlyTheOneRead)
{
    std::vector<platform::GLPixel> seen;
    for (bool onlyRead : { false, true }) {
        SCOPED_TRACE(onlyRead ? "drawn when read" : "drawn every frame");
        CCDirectorDisplayLink& director = makeDirector(true, 1);
        auto window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
        auto sceneView = makeRef<platform::GLSceneView>(platform::Rect::make(0, 0, 480, 320));
        auto badge = platform::View::viewWithFrame(platform::Rect::make(100, 100, 80, 60));
        badge->setBackgroundColor(platform::Color { 1, 1, 1, 1 });
        window->addSubview(*sceneView);
        window->addSubview(*badge);
        director.setViewHost(
            EAGLViewHost::hostWithWindow_sceneView_glView(*window, *sceneView, *director.openGLView()));
        director.setDrawsOnlyFramesRead(onlyRead);
        Ref<CCScene> scene = CCScene::node();
        scene->addChild(CCLayerColor::layerWithColor(ccc4(0, 0, 0, 255)));
        director.runWithScene(scene);
        runRefreshes(2);

        director.pause();
        EXPECT_DOUBLE_EQ(director.animationInterval(), 1.0 / 60);
        badge->setAlpha(0);
        platform::ViewAnimation::animateWithDuration_delay_options_animations_completion(
            1.0, 0, platform::ViewAnimationOptionCurveLinear, [&] { badge->setAlpha(1); }, nullptr);
        runRefreshes(20);
        auto frame = director.readFrame();
        ASSERT_TRUE(frame) << frame.error().description();
        // A third of the way into the fade: white at a third over black.
        EXPECT_TRUE(pixelIs(*frame, 140, 130, { 85, 85, 85, 255 }));
        seen.push_back(frame->pixelAt(140, 130));

        // Resumed, and paused without a window: four frames a second again.
        director.resume();
        director.setViewHost(nullptr);
        director.pause();
        EXPECT_DOUBLE_EQ(director.animationInterval(), 0.25);
        director.resume();
        director.end();
        CCDirector::setSharedDirector(nullptr);
        platform::Application::reset();
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].r, seen[1].r);
}

} // namespace
