// A window that keeps its picture across a swap (SDL's offscreen window, a pixel buffer;
// a window on an X display, whose GLX swap copies the back buffer): the director draws a
// frame only where it changed, over the picture kept, and not at all when nothing
// changed. What it shows must be what the frame drawn whole shows, pixel for pixel: a
// world of sprites in a batch pool with pets walking through it (in front of some
// sprites, behind others), a HUD view over it, and a sprite outside the pool moving; and
// pets outside any pool (parts hung under a node) walking and moving their parts, drawn
// again only around them.

#include "support/DirectorTestSupport.h"
#include "support/ScopedEnvironment.h"
#include "support/VirtualXDisplay.h"

#include "../objects/WorldObjectSupport.h"
#include "../render/WorldDrawingSupport.h"
#include "platform/gl/GLContext.h"
#include "platform/gl/GLFramebuffer.h"
#include "platform/gl/WindowSurface.h"
#include "platform/ui/Application.h"
#include "platform/ui/GLSceneView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "view/engine/director/EAGLContext.h"
#include "view/engine/director/EAGLViewHost.h"
#include "view/engine/layers/CCLayer.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/world/nodes/LGBatchPool.h"
#include "view/world/nodes/LGNode.h"
#include "view/world/scene/LGRenderWorldLayer.h"
#include "view/world/scene/LGScene.h"
#include "view/world/view/LGBackdropSprite.h"
#include "view/world/view/LGParallaxNode.h"
#include "view/world/view/LGScrollLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using worldtest::solidTexture;
using worldtest::worldSprite;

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

class World_PartialRedrawInWindow : public DirectorTest, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        DirectorTest::TearDown();
        surface.reset();
        driverHeld = nullptr;
        display.reset();
    }
    // The window of the driver the test is given (960 x 640 pixels: SDL's offscreen window,
    // or one on an X display of the test's own) and the director drawing into it; false
    // when there is no such window here.
    bool openWindow()
    {
        if (platform::Expected<Ref<platform::GLContext>> headless = platform::GLContext::createHeadless(1, 1))
            driverHeld = *headless;
        // The window's context is the thread's only one, as in the game (GLX refuses to make
        // a window's context current over a headless EGL one).
        platform::GLContext::clearCurrent();
        const std::string driver = GetParam();
        testsupport::ScopedEnvironment environment("SDL_VIDEODRIVER", driver);
        if (driver == "x11") {
            display.emplace();
            if (display->name().empty()) {
                skipped = "no Xvfb";
                return false;
            }
            environment.set("DISPLAY", display->name());
        }
        platform::Expected<std::unique_ptr<platform::WindowSurface>> opened
            = platform::WindowSurface::open({ .title = "partial", .width = 960, .height = 640, .stencilBits = 8 });
        if (!opened) {
            skipped = opened.error().localizedDescription();
            EXPECT_EQ(driver, "offscreen") << "the X display's window: " << skipped;
            return false;
        }
        surface = std::move(*opened);
        EXPECT_TRUE(surface->keepsPictureAfterSwap()) << surface->description();
        ES1Renderer::setThreadContext(EAGLContext::windowContext(*surface));
        director = &makeDirector(true, 2);
        director->setDepthTest(true);
        return true;
    }
    // Draws the frame as the window draws it, then the same frame whole, and compares.
    CCDirectorIOS::ShownFrame frameMatchesWhole(const std::string& what)
    {
        SCOPED_TRACE(what);
        director->drawScene();
        const CCDirectorIOS::ShownFrame drawn = director->lastShownFrame();
        drawnParts = director->lastFrameParts();
        if (drawn == CCDirectorIOS::ShownFrame::Part) {
            ++partFrames;
            double area = 0;
            for (const CCDirectorIOS::FramePart& part : director->lastFrameParts())
                area += double(part.width) * part.height;
            EXPECT_LT(area, 960.0 * 640 / 2);
        }
        keptFrames += drawn == CCDirectorIOS::ShownFrame::Kept;
        platform::Expected<platform::GLImage> shown = surface->readPixels();
        if (!shown) {
            ADD_FAILURE() << shown.error().description();
            return drawn;
        }
        director->setRedrawsOnlyChanges(false);
        director->drawScene();
        director->setRedrawsOnlyChanges(true);
        EXPECT_EQ(director->lastShownFrame(), CCDirectorIOS::ShownFrame::Whole);
        platform::Expected<platform::GLImage> whole = surface->readPixels();
        if (!whole) {
            ADD_FAILURE() << whole.error().description();
            return drawn;
        }
        EXPECT_EQ(differingPixels(*shown, *whole), 0u);
        return drawn;
    }

    std::optional<testsupport::VirtualXDisplay> display;
    std::unique_ptr<platform::WindowSurface> surface;
    // Keeps Mesa's driver loaded through the window's close, as a whole run of the tests does.
    Ref<platform::GLContext> driverHeld;
    CCDirectorDisplayLink* director = nullptr;
    std::string skipped;
    int partFrames = 0, keptFrames = 0;
    std::vector<CCDirectorIOS::FramePart> drawnParts; // of the last frame drawn as the window draws it
};

INSTANTIATE_TEST_SUITE_P(Drivers, World_PartialRedrawInWindow, ::testing::Values("offscreen", "x11"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(World_PartialRedrawInWindow, AFrameDrawnWhereItChangedShowsTheWholeFrame)
{
    if (!openWindow())
        GTEST_SKIP() << "no such window here: " << skipped;
    CCDirectorDisplayLink& director = *this->director;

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

// Pets whose parts hang under a plain node outside any pool (as a rig's parts do): each
// frame they walk and swing a leg, and the frame is drawn again only in a small part
// around each pet, apart from the other's; the picture is the frame drawn whole.
TEST_P(World_PartialRedrawInWindow, WalkingPetsOutsideThePoolsAreDrawnOnlyAroundThem)
{
    if (!openWindow())
        GTEST_SKIP() << "no such window here: " << skipped;
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(40, 90, 40, 255)));
    auto pool = LGBatchPool::pool();
    scene->addChild(pool);
    auto wall = solidTexture(24, 32, { 200, 40, 40, 255 });
    for (int i = 0; i < 8; ++i) {
        auto building = LGNode::node();
        building->setPosition(CGPointMake(float(40 + i * 56), 150));
        building->addChild(worldSprite(wall, CGPointZero, 0));
        pool->addChild(building);
    }
    struct Pet {
        Ref<CCNode> holder;
        Ref<CCSprite> leg;
    };
    std::vector<Pet> pets;
    auto body = solidTexture(16, 20, { 250, 250, 250, 255 });
    auto head = solidTexture(10, 10, { 250, 180, 40, 255 });
    auto limb = solidTexture(4, 10, { 60, 60, 220, 200 });
    for (int i = 0; i < 2; ++i) {
        Pet pet { CCNode::node(), CCSprite::spriteWithTexture(limb) };
        pet.holder->setPosition(CGPointMake(float(60 + i * 300), float(80 + i * 120)));
        auto trunk = CCSprite::spriteWithTexture(body);
        pet.holder->addChild(trunk);
        auto face = CCSprite::spriteWithTexture(head);
        face->setPosition(CGPointMake(2, 14));
        pet.holder->addChild(face);
        pet.leg->setPosition(CGPointMake(-4, -12));
        pet.holder->addChild(pet.leg);
        scene->addChild(pet.holder);
        pets.push_back(pet);
    }
    director->runWithScene(scene);

    frameMatchesWhole("the first frame");
    for (int frame = 0; frame < 24; ++frame) {
        for (size_t i = 0; i < pets.size(); ++i) {
            const CGPoint at = pets[i].holder->position();
            // Standing still now and then, the leg swinging all the same.
            if (frame % 6 != 5)
                pets[i].holder->setPosition(CGPointMake(at.x + (i ? -3.0f : 4.0f), at.y + (i ? -2.0f : 3.0f)));
            pets[i].leg->setRotation(float((frame % 4) * 10 - 15));
        }
        const std::string what = "pets walking, frame " + std::to_string(frame);
        const CCDirectorIOS::ShownFrame drawn = frameMatchesWhole(what);
        // Their first changes draw the whole frame; from then on only around them.
        if (frame < 2)
            continue;
        EXPECT_EQ(drawn, CCDirectorIOS::ShownFrame::Part) << what;
        const std::vector<CCDirectorIOS::FramePart>& parts = drawnParts;
        EXPECT_EQ(parts.size(), pets.size()) << what << ": a part around each pet";
        for (const CCDirectorIOS::FramePart& part : parts) {
            // A pet is 24 x 42 points (48 x 84 pixels), a step 4 points and 3: its box where
            // it was and where it is, and a few pixels more.
            EXPECT_LE(part.width, 100) << what;
            EXPECT_LE(part.height, 100) << what;
        }
    }
    // At rest: nothing drawn.
    EXPECT_EQ(frameMatchesWhole("the pets rest"), CCDirectorIOS::ShownFrame::Kept);
    // One goes behind the wall's row and hides: still drawn in part, the same picture.
    pets[1].holder->setVisible(false);
    EXPECT_EQ(frameMatchesWhole("a pet hides"), CCDirectorIOS::ShownFrame::Part);
    pets[1].holder->setVisible(true);
    pets[0].leg->removeFromParentAndCleanup(true);
    EXPECT_EQ(frameMatchesWhole("a pet comes back, the other loses its leg"), CCDirectorIOS::ShownFrame::Part);
    platform::Application::reset();
}

// A pet's accessory node (an empty node a badge or a menu hangs under when it has one)
// moves with its pet: with nothing under it, its first move draws nothing at all, and what
// is hung under it later is drawn in part. A node that loses its child in the frame it
// first moves is drawn where the child was.
TEST_P(World_PartialRedrawInWindow, AnEmptyNodeMovedDrawsNothingFromItsFirstMove)
{
    if (!openWindow())
        GTEST_SKIP() << "no such window here: " << skipped;
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(40, 90, 40, 255)));
    auto accessories = CCLayer::node();
    scene->addChild(accessories);
    std::vector<Ref<LGNode>> empty;
    for (int i = 0; i < 3; ++i) {
        auto node = LGNode::node();
        node->setPosition(CGPointMake(float(60 + i * 120), 100));
        accessories->addChild(node);
        empty.push_back(node);
    }
    auto badge = solidTexture(12, 12, { 250, 180, 40, 255 });
    auto holder = LGNode::node();
    holder->setPosition(CGPointMake(300, 220));
    auto held = CCSprite::spriteWithTexture(badge);
    holder->addChild(held);
    accessories->addChild(holder);
    director->runWithScene(scene);

    frameMatchesWhole("the first frame");
    EXPECT_EQ(frameMatchesWhole("at rest"), CCDirectorIOS::ShownFrame::Kept);
    for (int frame = 0; frame < 3; ++frame) {
        for (const Ref<LGNode>& node : empty)
            node->setPosition(CGPointMake(node->position().x + 3, node->position().y + 2));
        EXPECT_EQ(
            frameMatchesWhole("empty nodes moved, frame " + std::to_string(frame)), CCDirectorIOS::ShownFrame::Kept);
    }
    // A badge hung under one, then moved with it.
    auto hung = CCSprite::spriteWithTexture(badge);
    empty[1]->addChild(hung);
    EXPECT_EQ(frameMatchesWhole("a badge hung under a moving node"), CCDirectorIOS::ShownFrame::Part);
    empty[1]->setPosition(CGPointMake(empty[1]->position().x + 5, empty[1]->position().y));
    EXPECT_EQ(frameMatchesWhole("the badge moved with it"), CCDirectorIOS::ShownFrame::Part);
    // Loses its child and moves, both before a frame: the badge is gone from the picture.
    held->removeFromParentAndCleanup(true);
    holder->setPosition(CGPointMake(320, 200));
    frameMatchesWhole("a node lost its badge and moved");
    empty[1]->removeAllChildrenWithCleanup(true);
    empty[1]->setPosition(CGPointMake(20, 20));
    EXPECT_EQ(frameMatchesWhole("the other lost its badge and moved"), CCDirectorIOS::ShownFrame::Part);
    platform::Application::reset();
}

// A view over the scene moved by an animation (a tutorial's bouncing arrow, a badge sliding
// in and fading) changes nothing the views' summary sees: each frame is drawn again only
// where the view showed in the frame before and where it shows now, and the picture is the
// frame drawn whole, through the animation's end and after it.
TEST_P(World_PartialRedrawInWindow, AViewMovedByItsAnimationIsDrawnWhereItWasAndWhereItIs)
{
    if (!openWindow())
        GTEST_SKIP() << "no such window here: " << skipped;
    CCDirectorDisplayLink& director = *this->director;
    auto window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
    auto sceneView = makeRef<platform::GLSceneView>(platform::Rect::make(0, 0, 480, 320));
    window->addSubview(*sceneView);
    // The arrow carries a mark that overhangs it: drawn with it wherever it goes.
    auto arrow = platform::View::viewWithFrame(platform::Rect::make(20, 30, 40, 24));
    arrow->setBackgroundColor(platform::Color { 1, 0.9f, 0.1f, 1 });
    auto mark = platform::View::viewWithFrame(platform::Rect::make(30, -8, 16, 16));
    mark->setBackgroundColor(platform::Color { 0.8f, 0.1f, 0.1f, 0.8f });
    arrow->addSubview(*mark);
    window->addSubview(*arrow);
    auto still = platform::View::viewWithFrame(platform::Rect::make(300, 200, 60, 40));
    still->setBackgroundColor(platform::Color { 0, 0, 1, 0.5f });
    window->addSubview(*still);
    director.setViewHost(EAGLViewHost::hostWithWindow_sceneView_glView(*window, *sceneView, *director.openGLView()));
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(40, 90, 40, 255)));
    auto sprite = CCSprite::spriteWithTexture(solidTexture(24, 32, { 200, 40, 40, 255 }));
    sprite->setPosition(CGPointMake(200, 150));
    scene->addChild(sprite);
    director.runWithScene(scene);
    frameMatchesWhole("the first frame");
    EXPECT_EQ(frameMatchesWhole("at rest"), CCDirectorIOS::ShownFrame::Kept);

    // Slides across, under the still view, and half fades, in a second.
    platform::ViewAnimation::animateWithDuration_delay_options_animations_completion(
        1.0, 0, platform::ViewAnimationOptionCurveLinear,
        [&] {
            arrow->setCenter({ 330, 220 });
            arrow->setAlpha(0.5f);
        },
        nullptr);
    for (int frame = 0; frame < 66; ++frame) {
        clock.advance(1.0 / 60);
        const CCDirectorIOS::ShownFrame drawn = frameMatchesWhole("sliding, frame " + std::to_string(frame));
        if (drawn != CCDirectorIOS::ShownFrame::Part)
            continue;
        // Only around the arrow: none of the parts reaches the window's far corner.
        for (const CCDirectorIOS::FramePart& part : drawnParts)
            EXPECT_FALSE(part.x <= 940 && part.x + part.width >= 940 && part.y <= 20 && part.y + part.height >= 20)
                << "frame " << frame;
    }
    EXPECT_GE(partFrames, 55) << "frames where only the arrow moved are drawn in part";
    // Ended: at its place, drawn there once more, then kept.
    EXPECT_EQ(frameMatchesWhole("at its place"), CCDirectorIOS::ShownFrame::Kept);

    // Bouncing for ever, a scene sprite moving at the same time.
    platform::ViewAnimation::animateWithDuration_delay_options_animations_completion(
        0.25, 0,
        platform::ViewAnimationOptionCurveEaseInOut | platform::ViewAnimationOptionRepeat
            | platform::ViewAnimationOptionAutoreverse,
        [&] {
            arrow->setCenter({ 330, 190 });
        },
        nullptr);
    const int partsBefore = partFrames;
    for (int frame = 0; frame < 40; ++frame) {
        clock.advance(1.0 / 60);
        if (frame % 4 == 0)
            sprite->setPosition(CGPointMake(sprite->position().x + 2, sprite->position().y));
        frameMatchesWhole("bouncing, frame " + std::to_string(frame));
    }
    EXPECT_GE(partFrames - partsBefore, 35);
    // Removed while it bounces: drawn whole, the arrow gone from the picture.
    arrow->removeFromSuperview();
    EXPECT_EQ(frameMatchesWhole("the arrow removed"), CCDirectorIOS::ShownFrame::Whole);
    platform::Application::reset();
}

// A pool in which nothing changed since the frame shown last (the town's buildings while
// pets walk in another) draws what it drew without comparing its polygons again: what
// changes in it later, after frames at rest, after a frame drawn unshown into the window,
// or through a setting of the pool's own, is still drawn, the same picture as the whole frame.
TEST_P(World_PartialRedrawInWindow, APoolThatDidNotChangeStillDrawsWhatChangesInItLater)
{
    if (!openWindow())
        GTEST_SKIP() << "no such window here: " << skipped;
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(40, 90, 40, 255)));
    auto town = LGBatchPool::pool();
    scene->addChild(town);
    auto walkers = LGBatchPool::pool();
    scene->addChild(walkers);
    const Ref<CCTexture2D> walls[] = { solidTexture(24, 32, { 200, 40, 40, 255 }),
        solidTexture(24, 32, { 40, 40, 200, 255 }), solidTexture(24, 32, { 120, 60, 160, 200 }) };
    std::vector<Ref<LGSprite>> buildings;
    for (int i = 0; i < 12; ++i) {
        auto building = LGNode::node();
        building->setPosition(CGPointMake(float(20 + (i % 6) * 70), float(60 + (i / 6) * 120)));
        auto sprite = worldSprite(walls[size_t(i) % 3], CGPointZero, float(i % 4));
        building->addChild(sprite);
        town->addChild(building);
        buildings.push_back(sprite);
    }
    auto pet = LGNode::node();
    pet->setPosition(CGPointMake(30, 40));
    pet->addChild(worldSprite(solidTexture(8, 12, { 250, 250, 250, 255 }), CGPointZero, 2.5f));
    walkers->addChild(pet);
    director->runWithScene(scene);

    frameMatchesWhole("the first frame");
    auto walk = [&] { pet->setPosition(CGPointMake(pet->position().x + 3, pet->position().y + 1)); };
    for (int frame = 0; frame < 4; ++frame) {
        walk();
        const std::string what = "a pet walks, frame " + std::to_string(frame);
        EXPECT_EQ(frameMatchesWhole(what), CCDirectorIOS::ShownFrame::Part) << what;
        EXPECT_EQ(drawnParts.size(), 1u) << what << ": only around the pet";
    }
    EXPECT_EQ(frameMatchesWhole("at rest"), CCDirectorIOS::ShownFrame::Kept);
    EXPECT_EQ(frameMatchesWhole("still at rest"), CCDirectorIOS::ShownFrame::Kept);
    // A building changes colour after frames at rest.
    buildings[3]->setColor(ccc3(90, 250, 90));
    EXPECT_EQ(frameMatchesWhole("a building changed colour"), CCDirectorIOS::ShownFrame::Part);
    // One moves, and the window is drawn into unshown before the next frame shown.
    const CGPoint home = buildings[7]->position();
    buildings[7]->setPosition(CGPointMake(10, 14));
    EXPECT_TRUE(director->redrawIntoWindow());
    walk();
    // The window no longer holds the frame shown: drawn whole, then in part again.
    frameMatchesWhole("a building moved, drawn unshown first");
    walk();
    EXPECT_EQ(frameMatchesWhole("the pet walks on"), CCDirectorIOS::ShownFrame::Part);
    buildings[7]->setPosition(home);
    EXPECT_EQ(frameMatchesWhole("the building went back"), CCDirectorIOS::ShownFrame::Part);
    // Another goes behind its neighbours, then hides, while the pet walks.
    walk();
    buildings[8]->setVertexZ(-2);
    EXPECT_EQ(frameMatchesWhole("a building went behind"), CCDirectorIOS::ShownFrame::Part);
    walk();
    buildings[8]->setVisible(false);
    EXPECT_EQ(frameMatchesWhole("a building hid"), CCDirectorIOS::ShownFrame::Part);
    // The pool's own sorting changes how it draws: the picture is the whole frame's.
    town->setSortMode(2);
    frameMatchesWhole("the pool sorts otherwise");
    walk();
    EXPECT_EQ(frameMatchesWhole("a pet walks past the pool sorted otherwise"), CCDirectorIOS::ShownFrame::Part);
    platform::Application::reset();
}

} // namespace

// A world in front of its backdrop, the land's opaque ground hiding part of it (the layer
// draws only its depth there): a frame drawn in several parts plans the backdrop once and
// draws that plan in each part, and what the land covers is kept from frame to frame while
// its pool does not change, and worked out again when the land moves, turns see-through,
// hides or comes back. Each frame shown must be the frame drawn whole with the backdrop
// drawn all the same under the land (which keeps nothing from frame to frame). A pet walks
// in the land's pool: the polygons that did not change keep what they covered.
TEST_P(World_PartialRedrawInWindow, ABackdropLeftOutUnderTheLandIsPlannedOnceAFrameAndKeptWhileTheLandStays)
{
    if (!openWindow())
        GTEST_SKIP() << "no such window here: " << skipped;
    CCDirectorDisplayLink& director = *this->director;
    auto window = platform::Window::windowWithFrame(platform::Rect::make(0, 0, 480, 320));
    auto sceneView = makeRef<platform::GLSceneView>(platform::Rect::make(0, 0, 480, 320));
    auto badge = platform::View::viewWithFrame(platform::Rect::make(10, 20, 60, 40));
    badge->setBackgroundColor(platform::Color { 0, 0, 1, 0.5f });
    window->addSubview(*sceneView);
    window->addSubview(*badge);
    director.setViewHost(EAGLViewHost::hostWithWindow_sceneView_glView(*window, *sceneView, *director.openGLView()));

    Ref<LGWorld> world = worldtest::makeIsoWorld();
    world->stopSimulation();
    LGScene& scene = *world->scene();
    scene.activateParallaxModeWithParallaxScaling(false);
    const CGRect rect = CGRectMake(0, 0, 64, 64);
    Ref<LGBackdropSprite> sky = LGBackdropSprite::spriteWithSpriteFrame(
        CCSpriteFrame::frameWithTexture_rectInPixels_rotated_offset_originalSize(
            solidTexture(64, 64, { 90, 140, 200, 255 }), rect, false, CGPointZero, rect.size));
    sky->setBlendFunc({ GL_ONE, GL_ONE_MINUS_SRC_ALPHA });
    sky->setScale(24);
    scene.addParallaxSprite_z_parallaxRatio_positionOffset(sky, -1, CGPointZero, CGPointZero);
    director.runWithScene(Ref<CCScene>(&scene));
    director.drawScene();
    sky->setPosition(sky->parent()->convertToNodeSpace(CGPointMake(240, 160)));

    // The land, opaque and drawn without blending, over the window's middle; pets walking
    // in a pool of their own, far apart (a part of the frame around each).
    LGRenderWorldLayer& render = *scene.renderLayer();
    Ref<LGSprite> land = worldSprite(solidTexture(64, 64, { 60, 120, 40, 255 }), CGPointZero, 0);
    LGDrawingInfo info;
    info.blend = false;
    info.opaque = true;
    info.layer = 1;
    land->setDrawingInfo(info);
    land->setScaleX(5);
    land->setScaleY(3.75f);
    render.objectBatchNode()->addChild(land);
    land->setPosition(render.objectBatchNode()->convertToNodeSpace(CGPointMake(80, 40)));
    auto walkers = LGBatchPool::pool();
    render.addChild_z(walkers, 2);
    // One walks in the land's pool (its other polygons keep what they covered).
    std::vector<Ref<LGSprite>> pets;
    for (int i = 0; i < 3; ++i) {
        Ref<LGSprite> pet = worldSprite(solidTexture(8, 12, { 250, 250, 250, 255 }), CGPointZero, 0);
        LGBatchPool& pool = i == 1 ? *render.objectBatchNode() : *walkers;
        pool.addChild(pet);
        pet->setPosition(pool.convertToNodeSpace(CGPointMake(float(40 + i * 190), float(60 + i * 90))));
        pets.push_back(pet);
    }
    LGParallaxNode& parallax = *scene.scrollLayer()->parallaxNode();

    // Draws the frame as the window does, then whole with the backdrop not left out.
    uint32_t skyLeftOut = 0; // blocks of the sky drawn for their depth only, in the frame shown
    auto matchesWhole = [&](const std::string& what) {
        SCOPED_TRACE(what);
        director.drawScene();
        const CCDirectorIOS::ShownFrame drawn = director.lastShownFrame();
        drawnParts = director.lastFrameParts();
        skyLeftOut = sky->lastPlan().depthOnly;
        platform::Expected<platform::GLImage> shown = surface->readPixels();
        EXPECT_TRUE(shown);
        parallax.setLeavesOutUnderGround(false);
        director.setRedrawsOnlyChanges(false);
        director.drawScene();
        director.setRedrawsOnlyChanges(true);
        parallax.setLeavesOutUnderGround(true);
        platform::Expected<platform::GLImage> whole = surface->readPixels();
        EXPECT_TRUE(whole);
        if (shown && whole)
            EXPECT_EQ(differingPixels(*shown, *whole), 0u);
        return drawn;
    };
    matchesWhole("the first frame");
    auto walk = [&](int frame) {
        for (size_t i = 0; i < pets.size(); ++i) {
            const CGPoint at = pets[i]->position();
            pets[i]->setPosition(CGPointMake(at.x + (i % 2 ? -2.0f : 3.0f), at.y + (frame % 2 ? 1.0f : -1.0f)));
        }
    };
    size_t mostParts = 0;
    for (int frame = 0; frame < 6; ++frame) {
        walk(frame);
        const std::string what = "pets walking, frame " + std::to_string(frame);
        EXPECT_EQ(matchesWhole(what), CCDirectorIOS::ShownFrame::Part) << what;
        mostParts = std::max(mostParts, drawnParts.size());
        EXPECT_GT(skyLeftOut, 10u) << what << ": the sky is left out under the land";
    }
    EXPECT_GE(mostParts, 2u) << "frames drawn in several parts";

    // The land changes under the walking pets: its cover is worked out again.
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    const Change changes[] = {
        { "the land moved", [&] { land->setPosition(CGPointMake(land->position().x + 30, land->position().y + 10)); } },
        { "the land turned see-through",
            [&] {
                LGDrawingInfo blended = info;
                blended.blend = true;
                blended.opaque = false;
                land->setDrawingInfo(blended);
                land->setOpacity(160);
            } },
        { "the land opaque again",
            [&] {
                land->setDrawingInfo(info);
                land->setOpacity(255);
            } },
        { "the land hidden", [&] { land->setVisible(false); } },
        { "the land shown", [&] { land->setVisible(true); } },
        { "the land gone", [&] { land->removeFromParentAndCleanup(false); } },
        { "the land back", [&] { render.objectBatchNode()->addChild(land); } },
        { "the land scaled", [&] { land->setScaleX(3); } },
    };
    int frame = 0;
    for (const Change& change : changes) {
        change.change();
        walk(frame);
        matchesWhole(change.what);
        for (int rest = 0; rest < 2; ++rest) {
            walk(++frame);
            matchesWhole(std::string(change.what) + ", then the pets walk on");
        }
    }
    world->stopSimulation();
    platform::Application::reset();
}

// A bubble over a walking pet (a menu's sprite pulsing now and then, as the town's tap
// menus do) rests longer than its changes are watched for: its next change, a pulse or a
// new picture, is drawn all the same (the whole frame, as any first change), and from then
// on in part again. Each frame shown is the frame drawn whole.
TEST_P(World_PartialRedrawInWindow, ASpriteThatRestedPastItsWatchIsDrawnWhenItChangesAgain)
{
    if (!openWindow())
        GTEST_SKIP() << "no such window here: " << skipped;
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(CCLayerColor::layerWithColor(ccc4(40, 90, 40, 255)));
    auto pet = CCNode::node();
    pet->setPosition(CGPointMake(120, 100));
    scene->addChild(pet);
    auto body = CCSprite::spriteWithTexture(solidTexture(16, 20, { 250, 250, 250, 255 }));
    pet->addChild(body);
    auto menu = CCNode::node();
    menu->setPosition(CGPointMake(14, 24));
    pet->addChild(menu);
    auto bubble = CCSprite::spriteWithTexture(solidTexture(12, 12, { 250, 180, 40, 255 }));
    menu->addChild(bubble);
    auto other = solidTexture(12, 12, { 40, 180, 250, 255 });
    director->runWithScene(scene);
    frameMatchesWhole("the first frame");

    struct Change {
        const char* what;
        bool petWalks; // the pet walks on meanwhile (the bubble's box moves with it)
        std::function<void()> change;
    };
    const Change changes[] = {
        { "a pulse", false, [&] { bubble->setScale(1.3f); } },
        { "a pulse back", false, [&] { bubble->setScale(1); } },
        { "a pulse while the pet walks", true, [&] { bubble->setScale(1.2f); } },
        { "another picture", true, [&] { bubble->setTexture(other); } },
        { "another colour", false, [&] { bubble->setColor(ccc3(120, 120, 255)); } },
        { "hidden", true, [&] { bubble->setVisible(false); } },
        { "shown", false, [&] { bubble->setVisible(true); } },
        { "moved in its menu", true, [&] { bubble->setPosition(CGPointMake(6, 4)); } },
    };
    for (const Change& change : changes) {
        // Pulses a few frames (watched), then rests past the watch, the frames not compared.
        for (int frame = 0; frame < 4; ++frame) {
            bubble->setRotation(float(frame % 2) * 10);
            frameMatchesWhole(std::string(change.what) + ": pulsing, frame " + std::to_string(frame));
        }
        for (int frame = 0; frame < 150; ++frame) {
            if (change.petWalks)
                pet->setPosition(CGPointMake(pet->position().x + (frame % 40 < 20 ? 1.0f : -1.0f), pet->position().y));
            director->drawScene();
        }
        change.change();
        frameMatchesWhole(change.what);
        frameMatchesWhole(std::string(change.what) + ", then at rest");
        // Watched again: drawn in part (not at all while it is hidden).
        bubble->setRotation(5);
        EXPECT_NE(frameMatchesWhole(std::string(change.what) + ", then turned"), CCDirectorIOS::ShownFrame::Whole)
            << change.what;
        bubble->setRotation(0);
        frameMatchesWhole(std::string(change.what) + ", then turned back");
    }
    platform::Application::reset();
}
