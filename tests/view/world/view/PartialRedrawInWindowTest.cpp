// A window that keeps its picture across a swap (SDL's offscreen window, a pixel buffer;
// a window on an X display, whose GLX swap copies the back buffer): the director
// draws a frame only where it changed, over the picture kept, and not at all when nothing
// changed. What it shows must be what the frame drawn whole shows, pixel for pixel: a
// world of sprites in a batch pool with pets walking through it (in front of some
// sprites, behind others), a HUD view over it, and a sprite outside the pool moving.

#include "support/DirectorTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/VirtualXDisplay.h"

#include "../render/WorldDrawingSupport.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/Application.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/Window.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using worldtest::solidTexture;
using worldtest::worldSprite;

class World_PartialRedrawInWindow : public DirectorTest, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        DirectorTest::TearDown();
        surface.reset();
        driverHeld = nullptr;
        display.reset();
    }
    std::optional<testsupport::VirtualXDisplay> display;
    std::unique_ptr<platform::WindowSurface> surface;
    // Keeps Mesa's driver loaded through the window's close, as a whole run of the tests does.
    Ref<platform::GLContext> driverHeld;
};

// Pixels that differ between two pictures of the window.
size_t differingPixels(const platform::GLImage& a, const platform::GLImage& b)
{
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return SIZE_MAX;
    size_t count = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        count += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    return count;
}

INSTANTIATE_TEST_SUITE_P(Drivers, World_PartialRedrawInWindow, ::testing::Values("offscreen", "x11"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(World_PartialRedrawInWindow, AFrameDrawnWhereItChangedShowsTheWholeFrame)
{
    if (platform::Expected<Ref<platform::GLContext>> headless = platform::GLContext::createHeadless(1, 1))
        driverHeld = *headless;
    // The window's context is the thread's only one, as in the game (GLX refuses to make a
    // window's context current over a headless EGL one).
    platform::GLContext::clearCurrent();
    const std::string driver = GetParam();
    testsupport::ScopedEnvironment environment("SDL_VIDEODRIVER", driver);
    if (driver == "x11") {
        display.emplace();
        if (display->name().empty())
            GTEST_SKIP() << "no Xvfb here";
        environment.set("DISPLAY", display->name());
    }
    platform::Expected<std::unique_ptr<platform::WindowSurface>> opened
        = platform::WindowSurface::open({ .title = "partial", .width = 960, .height = 640, .stencilBits = 8 });
    if (!opened && driver == "offscreen")
        GTEST_SKIP() << "no offscreen GLES window here: " << opened.error().localizedDescription();
    ASSERT_TRUE(opened) << opened.error().localizedDescription();
    surface = std::move(*opened);
    ASSERT_TRUE(surface->keepsPictureAfterSwap()) << surface->description();
    ES1Renderer::setThreadContext(EAGLContext::windowContext(*surface));
    CCDirectorDisplayLink& director = makeDirector(true, 2);
    director.setDepthTest(true);

    // The window: the scene view under a HUD badge.
    auto window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
    auto sceneView = makeRef<platform::GLSceneView>(platform::Rect::make(0, 0, 480, 320));
    auto badge = platform::View::viewWithFrame(platform::Rect::make(10, 20, 60, 40));
    badge->setBackgroundColor(platform::Color { 0, 0, 1, 0.5f });
    window->addSubview(*sceneView);
    window->addSubview(*badge);
    director.setViewHost(EAGLViewHost::hostWithWindow_sceneView_glView(*window, *sceneView, *director.openGLView()));

    // The world: a ground colour, a pool of standing sprites at several depths, pets
    // walking among them, and a sprite of its own outside the pool.
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(40, 90, 40, 255)));
    auto pool = LGBatchPool::pool();
    scene->addChild(pool);
    const ccColor4B colours[]
        = { { 200, 40, 40, 255 }, { 40, 40, 200, 255 }, { 220, 200, 60, 255 }, { 120, 60, 160, 200 } };
    std::vector<Ref<CCTexture2D>> textures;
    for (const ccColor4B& colour : colours)
        textures.push_back(solidTexture(24, 32, colour));
    for (int i = 0; i < 24; ++i) {
        auto building = LGNode::node();
        building->setPosition(CGPointMake(float(20 + (i % 8) * 56), float(30 + (i / 8) * 90)));
        building->addChild(worldSprite(textures[size_t(i) % textures.size()], CGPointZero, float(i % 5)));
        pool->addChild(building);
    }
    std::vector<Ref<LGNode>> pets;
    auto petTexture = solidTexture(8, 12, { 250, 250, 250, 255 });
    for (int i = 0; i < 4; ++i) {
        auto pet = LGNode::node();
        pet->setPosition(CGPointMake(float(30 + i * 100), float(40 + i * 50)));
        pet->addChild(worldSprite(petTexture, CGPointZero, 2.5f));
        pool->addChild(pet);
        pets.push_back(pet);
    }
    auto loner = CCSprite::spriteWithTexture(textures[2]);
    loner->setPosition(CGPointMake(400, 250));
    scene->addChild(loner);
    director.runWithScene(scene);

    const CGSize shownPixels = CGSizeMake(960, 640);
    int partFrames = 0, keptFrames = 0;
    // Draws the frame as the window draws it, then the same frame whole, and compares.
    auto frameMatchesWhole = [&](const std::string& what) -> CCDirectorIOS::ShownFrame {
        SCOPED_TRACE(what);
        director.drawScene();
        const CCDirectorIOS::ShownFrame drawn = director.lastShownFrame();
        if (drawn == CCDirectorIOS::ShownFrame::Part) {
            ++partFrames;
            const CCDirectorIOS::FramePart part = director.lastFramePart();
            EXPECT_LT(double(part.width) * part.height, shownPixels.width * shownPixels.height / 2);
        }
        keptFrames += drawn == CCDirectorIOS::ShownFrame::Kept;
        platform::Expected<platform::GLImage> shown = surface->readPixels();
        if (!shown) {
            ADD_FAILURE() << shown.error().description();
            return drawn;
        }
        director.setRedrawsOnlyChanges(false);
        director.drawScene();
        director.setRedrawsOnlyChanges(true);
        EXPECT_EQ(director.lastShownFrame(), CCDirectorIOS::ShownFrame::Whole);
        platform::Expected<platform::GLImage> whole = surface->readPixels();
        if (!whole) {
            ADD_FAILURE() << whole.error().description();
            return drawn;
        }
        EXPECT_EQ(differingPixels(*shown, *whole), 0u);
        return drawn;
    };

    frameMatchesWhole("the first frame");
    // The pets walk: a step a frame, past and in front of the buildings.
    for (int frame = 0; frame < 40; ++frame) {
        for (size_t i = 0; i < pets.size(); ++i) {
            CGPoint at = pets[i]->position();
            pets[i]->setPosition(CGPointMake(at.x + (i % 2 ? -3.0f : 2.5f), at.y + (i < 2 ? 1.5f : -2.0f)));
        }
        // Now and then one stands still, one goes behind a building, one hides.
        if (frame == 10)
            pets[1]->setVertexZ(-1);
        if (frame == 20)
            pets[2]->setVisible(false);
        if (frame == 30)
            pets[2]->setVisible(true);
        frameMatchesWhole("pets walking, frame " + std::to_string(frame));
    }
    EXPECT_GE(partFrames, 30) << "frames where only pets moved are drawn in part";

    // Nothing changes: the picture is kept, neither drawn nor swapped.
    EXPECT_EQ(frameMatchesWhole("nothing changed"), CCDirectorIOS::ShownFrame::Kept);
    EXPECT_EQ(keptFrames, 1);
    ASSERT_TRUE(surface->makeCurrent());
    platform::glFramebufferFunctions().bindFramebuffer(GL_FRAMEBUFFER_OES, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    director.drawScene();
    EXPECT_EQ(director.lastShownFrame(), CCDirectorIOS::ShownFrame::Kept);
    platform::Expected<platform::GLImage> untouched = surface->readPixels();
    ASSERT_TRUE(untouched);
    EXPECT_EQ(untouched->pixelAt(480, 320).r, 0) << "a frame with nothing changed is not drawn";
    // What the window lost (uncovered, resized) is drawn whole on the next change.
    director.setRedrawsOnlyChanges(false);
    director.drawScene();
    director.setRedrawsOnlyChanges(true);

    // A sprite outside the pool moves, a HUD view changes: drawn whole, the same picture.
    loner->setPosition(CGPointMake(380, 240));
    EXPECT_EQ(frameMatchesWhole("a sprite outside the pool moved"), CCDirectorIOS::ShownFrame::Whole);
    badge->setFrame(platform::Rect::make(200, 100, 60, 40));
    EXPECT_EQ(frameMatchesWhole("the HUD changed"), CCDirectorIOS::ShownFrame::Whole);
    pets[0]->setPosition(CGPointMake(pets[0]->position().x, pets[0]->position().y + 4));
    EXPECT_EQ(frameMatchesWhole("a pet under the moved HUD view"), CCDirectorIOS::ShownFrame::Part);
    platform::Application::reset();
}

} // namespace
