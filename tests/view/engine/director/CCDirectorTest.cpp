/*
 * Drives a director frame by frame in virtual time and checks scene switching, pacing, coordinate
 * conversion, drawing and shutdown. makeDirector sets up the director, runRefreshes advances the
 * display, and scenes and nodes defined here record the calls that reach them. Scene changes are
 * mostly queued and take effect in the next frame, so many tests run a refresh before they look.
 * The director is shared by the whole process and a second one is refused, so a test that needs
 * several must end and release each before making the next.
 */
#include "support/DirectorTestSupport.h"
#include "view/engine/sprites/CCAnimationCache.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"

#include "platform/foundation/Assert.h"
#include "platform/gl/DisplayLink.h"
#include "platform/gl/GLFramebuffer.h"
#include "view/engine/actions/CCFollow.h"
#include "view/engine/actions/CCMoveBy.h"
#include "view/engine/director/CCConfiguration.h"
#include "view/engine/director/CCDirectorTimer.h"
#include "view/engine/director/CCTouch.h"
#include "view/engine/labels/CCLabelProtocol.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/textures/CCRenderTexture.h"
#include "view/engine/textures/CCTexture2D.h"

#include <string>
#include <vector>

namespace {

// A scene that records its running-state calls as "name:call".
class TracedScene : public CCScene {
public:
    TracedScene(std::string name, std::vector<std::string>& trace)
        : m_name(std::move(name))
        , m_trace(trace)
    {
    }
    void onEnter() override
    {
        // The call is recorded before the base class runs, so the trace shows the order in which
        // the calls arrive.
        m_trace.push_back(m_name + ":onEnter");
        CCScene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        m_trace.push_back(m_name + ":didFinish");
        CCScene::onEnterTransitionDidFinish();
    }
    void onExit() override
    {
        m_trace.push_back(m_name + ":onExit");
        CCScene::onExit();
    }
    void cleanup() override
    {
        m_trace.push_back(m_name + ":cleanup");
        CCScene::cleanup();
    }

private:
    std::string m_name;
    // Refers to the fixture's list instead of owning one, so the list must outlive the scene.
    std::vector<std::string>& m_trace;
};

// A node whose update records the delta of every scheduler tick.
class DeltaRecorder : public CCNode {
public:
    void update(ccTime dt) override { deltas.push_back(dt); }
    std::vector<ccTime> deltas;
};

// A node that draws its children through the stencil: marking writes 1 wherever they
// draw; otherwise they show only where the stencil still holds 0.
class StencilGate : public CCNode {
public:
    void visit() override
    {
        // Only the test is switched off again at the end. The stencil's contents stay as drawn,
        // which lets a later frame reveal whether they were cleared.
        glEnable(GL_STENCIL_TEST);
        glStencilMask(0xFF);
        if (marking) {
            glStencilFunc(GL_ALWAYS, 1, 0xFF);
            // A fragment that passes writes the reference value 1 into the stencil.
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        } else {
            glStencilFunc(GL_EQUAL, 0, 0xFF);
            // Showing changes nothing in the stencil, so repeated frames in this mode do not
            // disturb what they test.
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        }
        CCNode::visit();
        glDisable(GL_STENCIL_TEST);
    }
    bool marking = true;
};

} // namespace

class Engine_CCDirector : public DirectorTest {
protected:
    // All scenes of a test write to the same list, so the order between the leaving and the
    // entering scene can be checked too.
    Ref<TracedScene> scene(const std::string& name) { return makeRef<TracedScene>(name, trace); }
    std::vector<std::string> trace;
};

TEST_F(Engine_CCDirector, PushReplaceAndPopTakeEffectAtTheNextFrame)
{
    CCDirectorDisplayLink& director = makeDirector(false);
    Ref<TracedScene> a = scene("a"), b = scene("b"), c = scene("c");

    director.runWithScene(a);
    // Even the first scene is only queued here and becomes the running one in the next frame.
    EXPECT_EQ(director.runningScene(), nullptr);
    runRefreshes(1);
    EXPECT_EQ(director.runningScene(), a.get());
    EXPECT_EQ(trace, (std::vector<std::string> { "a:onEnter", "a:didFinish" }));

    trace.clear();
    director.pushScene(b); // the pushed-over scene is left without cleanup
    EXPECT_EQ(director.runningScene(), a.get());
    runRefreshes(1);
    EXPECT_EQ(director.runningScene(), b.get());
    EXPECT_EQ(trace, (std::vector<std::string> { "a:onExit", "b:onEnter", "b:didFinish" }));

    trace.clear();
    director.replaceScene(c); // the replaced scene is cleaned up
    runRefreshes(1);
    EXPECT_EQ(trace, (std::vector<std::string> { "b:onExit", "b:cleanup", "c:onEnter", "c:didFinish" }));
    // Replacing swaps the top entry and leaves those below: the stack went from a, b to a, c.
    EXPECT_EQ(director.sceneStackDepth(), 2u);

    trace.clear();
    director.popScene();
    EXPECT_EQ(director.runningScene(), c.get());
    runRefreshes(1);
    EXPECT_EQ(director.runningScene(), a.get());
    EXPECT_EQ(trace, (std::vector<std::string> { "c:onExit", "c:cleanup", "a:onEnter", "a:didFinish" }));

    // Popping the last scene ends the director.
    trace.clear();
    // Unlike the pop above, this one does not wait for a frame: the scene is left and cleaned up
    // and the display link is gone before the call returns.
    director.popScene();
    EXPECT_EQ(director.runningScene(), nullptr);
    EXPECT_EQ(trace, (std::vector<std::string> { "a:onExit", "a:cleanup" }));
    EXPECT_EQ(director.displayLink(), nullptr);
}

TEST_F(Engine_CCDirector, SceneStackMisuseIsAProgrammingError)
{
    CCDirectorDisplayLink& director = makeDirector(false);
    EXPECT_THROW(director.popScene(), platform::AssertionFailedException);
    EXPECT_THROW(director.pushScene(nullptr), platform::AssertionFailedException);
    // The refused calls above leave the director usable. The refresh is needed because the next
    // check is about a scene that is already running.
    director.runWithScene(scene("a"));
    runRefreshes(1);
    EXPECT_THROW(director.runWithScene(scene("b")), platform::AssertionFailedException);
    EXPECT_THROW(director.startAnimation(), platform::AssertionFailedException); // already running
    EXPECT_THROW(makeRef<CCDirectorDisplayLink>(), platform::AssertionFailedException); // second director
}

TEST_F(Engine_CCDirector, FramesFollowTheDisplayAndPauseSlowsThemWithoutTicking)
{
    CCDirectorDisplayLink& director = makeDirector(false);
    Ref<DeltaRecorder> recorder = makeRef<DeltaRecorder>();
    Ref<CCScene> root = CCScene::node();
    root->addChild(recorder);
    director.runWithScene(root);
    recorder->scheduleUpdate();
    runRefreshes(60);
    EXPECT_EQ(director.totalFrames(), 60u);
    // The first frame ticks before it switches to the scene, whose updates start paused.
    ASSERT_EQ(recorder->deltas.size(), 59u);
    EXPECT_NEAR(recorder->deltas.back(), 1 / 60.0f, 1e-5);

    // Paused and paused again: one frame every 15 refreshes, no scheduler tick.
    director.pause();
    // The second pause must not take the slowed interval for the one to restore; the check for
    // 1/60 after resume() would then fail.
    director.pause();
    EXPECT_EQ(director.displayLink()->frameInterval(), 15);
    recorder->deltas.clear();
    runRefreshes(60);
    // 60 refreshes at one frame per 15 give 4 frames on top of the first 60.
    EXPECT_EQ(director.totalFrames(), 64u);
    EXPECT_TRUE(recorder->deltas.empty());

    // Resuming restores 1/60 s and the first delta after it is 0.
    director.resume();
    EXPECT_DOUBLE_EQ(director.animationInterval(), 1.0 / 60);
    EXPECT_EQ(director.displayLink()->frameInterval(), 1);
    runRefreshes(3);
    ASSERT_EQ(recorder->deltas.size(), 3u);
    EXPECT_EQ(recorder->deltas[0], 0.0f);
    EXPECT_NEAR(recorder->deltas[1], 1 / 60.0f, 1e-5);
}

TEST_F(Engine_CCDirector, DeltaAfterALongStallIsWholeAndForcedZeroDeltaIsTaken)
{
    CCDirectorDisplayLink& director = makeDirector(false);
    Ref<DeltaRecorder> recorder = makeRef<DeltaRecorder>();
    Ref<CCScene> root = CCScene::node();
    root->addChild(recorder);
    director.runWithScene(root);
    recorder->scheduleUpdate();
    // Enters the scene, so that the frames drawn by hand below tick the recorder.
    runRefreshes(1);

    clock.advance(5.0); // the process stood still for five seconds
    director.drawScene();
    // The gap is passed on in full, without an upper limit.
    EXPECT_FLOAT_EQ(recorder->deltas.back(), 5.0f);

    // The request holds for one frame: its delta is 0 although 0.1 s went by, and the flag is then
    // cleared by the director itself.
    director.setNextDeltaTimeZero(true);
    clock.advance(0.1);
    director.drawScene();
    EXPECT_EQ(recorder->deltas.back(), 0.0f);
    EXPECT_FALSE(director.nextDeltaTimeZero());
}

TEST_F(Engine_CCDirector, LandscapeWindowAndCoordinateConversions)
{
    CCDirectorDisplayLink& director = makeDirector(true, 2);
    // At scale 2 the window is 480 x 320 points or 960 x 640 pixels in landscape, while the
    // display and the surface keep their portrait shape of 640 x 960.
    EXPECT_EQ(director.winSize(), CGSizeMake(480, 320));
    EXPECT_EQ(director.winSizeInPixels(), CGSizeMake(960, 640));
    EXPECT_EQ(director.displaySizeInPixels(), CGSizeMake(640, 960));
    EXPECT_EQ(director.openGLView()->surfaceSize(), CGSizeMake(640, 960));
    EXPECT_EQ(director.convertToGL(ccp(10, 20)), ccp(20, 10));

    // For the touch point (5, 100), orientation 1 flips y: 480 - 100 = 380. Orientation 2 flips x:
    // 320 - 5 = 315. Orientation 3 swaps the axes, and 4 swaps and flips both: (480 - 100, 320 -
    // 5). An unknown orientation gives the origin.
    struct Case {
        int32_t orientation;
        CGPoint ui, gl;
    };
    // A 320 x 480 point window.
    for (const Case& c : { Case { 1, ccp(5, 100), ccp(5, 380) }, Case { 2, ccp(5, 100), ccp(315, 100) },
             Case { 3, ccp(5, 100), ccp(100, 5) }, Case { 4, ccp(5, 100), ccp(380, 315) },
             Case { 7, ccp(5, 100), ccp(0, 0) } }) {
        director.setDeviceOrientation(c.orientation);
        EXPECT_EQ(director.convertToGL(c.ui), c.gl) << "orientation " << c.orientation;
        // The origin returned for an unknown orientation cannot be turned back, so only the four
        // known ones are checked both ways.
        if (c.orientation <= 4) {
            EXPECT_EQ(director.convertToUI(c.gl), c.ui) << "orientation " << c.orientation;
        }
    }
    director.setDeviceOrientation(1);
    // 480 - 100.7 is 379.3, of which 379 remains.
    EXPECT_EQ(director.convertToUI(ccp(5, 100.7f)), ccp(5, 379)); // truncated

    // A node's points in the window, and a touch in the node, go through the same conversions.
    Ref<CCNode> parent = CCNode::node();
    Ref<CCNode> node = CCNode::node();
    parent->setPosition(ccp(10, 10));
    node->setPosition(ccp(100, 50));
    node->setContentSize(CGSizeMake(20, 20));
    parent->addChild(node);
    // The node's origin is at (110, 60) from the bottom left, and 480 - 60 = 420 from the top.
    EXPECT_EQ(node->convertToWindowSpace(CGPointZero), ccp(110, 420));
    Ref<CCTouch> touch = CCTouch::touchWithLocation_timestamp(ccp(115, 415), 0);
    // The touch at 415 from the top is at 65 from the bottom, so it lies (5, 5) from the node's
    // origin at (110, 60).
    EXPECT_EQ(node->convertTouchToNodeSpace(*touch), ccp(5, 5));
    // Centring the anchor of the 20 x 20 node moves its corner by (-10, -10). Measured from the
    // anchor the touch stays at (5, 5), but from the corner it is now at (15, 15).
    node->setAnchorPoint(ccp(0.5f, 0.5f));
    EXPECT_EQ(node->convertTouchToNodeSpaceAR(*touch), ccp(5, 5));
    EXPECT_EQ(node->convertTouchToNodeSpace(*touch), ccp(15, 15));
}

// Drawing into a texture ends with the display's whole viewport, whatever the viewport was.
TEST_F(Engine_CCDirector, ARenderTextureEndsWithTheDisplaysViewport)
{
    makeDirector(true, 2);
    Ref<CCRenderTexture> texture = CCRenderTexture::renderTextureWithWidth_height(8, 8);
    ASSERT_TRUE(texture);
    // A size no display has, so that putting back the earlier viewport would be told apart from
    // setting the display's own.
    glViewport(0, 0, 5, 5);
    texture->begin();
    texture->end();
    GLint after[4] = {};
    glGetIntegerv(GL_VIEWPORT, after);
    EXPECT_EQ(std::vector<GLint>(after, after + 4), (std::vector<GLint> { 0, 0, 640, 960 }));
}

// A picture read from the director is what the player sees, however the device is held:
// the scene upright, its bottom-left corner at the picture's bottom left.
TEST_F(Engine_CCDirector, AReadFrameShowsThePlayersPictureInEachOrientation)
{
    struct Case {
        int32_t orientation;
        uint32_t width, height;
    };
    for (const Case& c :
        { Case { kCCDeviceOrientationPortrait, 320, 480 }, Case { kCCDeviceOrientationPortraitUpsideDown, 320, 480 },
            Case { kCCDeviceOrientationLandscapeLeft, 480, 320 },
            Case { kCCDeviceOrientationLandscapeRight, 480, 320 } }) {
        SCOPED_TRACE(c.orientation);
        CCDirectorDisplayLink& director = makeDirector(true, 1, c.orientation);
        Ref<CCScene> scene = CCScene::node();
        // 480 x 480 covers the window in both the upright and the sideways orientations.
        scene->addChild(CCLayerColor::layerWithColor_width_height(ccc4(255, 0, 0, 255), 480, 480));
        // The corner patch is wider than high, so a picture with swapped axes shows as well as one
        // turned or mirrored: a 10 x 20 patch would miss the point (15, 5).
        scene->addChild(CCLayerColor::layerWithColor_width_height(ccc4(0, 255, 0, 255), 20, 10));
        director.runWithScene(scene);
        runRefreshes(2);
        auto frame = director.readFrame();
        ASSERT_TRUE(frame) << frame.error().description();
        // The height also turns scene points into picture rows: y = 5 in a picture 480 high is row
        // 475. A point at y = 0 would fall one row past the end, so the sample points lie above
        // it.
        ASSERT_EQ(frame->width, c.width);
        ASSERT_EQ(frame->height, c.height);
        // The picture is the scene upright, top-left origin.
        auto at = [&](CGPoint gl) { return frame->pixelAt(uint32_t(gl.x), uint32_t(c.height - gl.y)); };
        // Inside the green corner, past its width, and past its height.
        for (auto [gl, green] :
            { std::pair { ccp(15, 5), true }, std::pair { ccp(25, 5), false }, std::pair { ccp(15, 15), false } }) {
            platform::GLPixel got = at(gl);
            EXPECT_EQ(got.g > 128 && got.r < 128, green)
                << gl.x << ", " << gl.y << ": " << int(got.r) << " " << int(got.g) << " " << int(got.b);
        }
        // The director must be ended and released in each round, since making another while one is
        // shared is a programming error.
        director.end();
        CCDirector::setSharedDirector(nullptr);
        resetEngine();
        platform::RunLoop::main().reset();
    }
}

// Nothing a frame leaves in the stencil reaches the next one: each frame starts with the
// stencil cleared along with the depth.
TEST_F(Engine_CCDirector, EveryFrameStartsWithAClearStencil)
{
    // Asks for a packed depth and stencil format; a driver that still gives no stencil bits makes
    // the test skip.
    CCDirectorDisplayLink& director = makeDirector(true, 1, kCCDeviceOrientationLandscapeLeft, GL_DEPTH24_STENCIL8_OES);
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    if (stencilBits == 0)
        GTEST_SKIP() << "this driver gives the frame no stencil";

    Ref<CCScene> scene = CCScene::node();
    Ref<StencilGate> gate = makeRef<StencilGate>();
    Ref<CCLayerColor> layer = CCLayerColor::layerWithColor(ccc4(255, 0, 0, 255));
    gate->addChild(layer);
    scene->addChild(gate);
    director.runWithScene(scene);
    // Marked in red; then green, shown through the stencil the red frames marked.
    for (const auto& [marking, colour] :
        { std::pair { true, ccc3(255, 0, 0) }, std::pair { false, ccc3(0, 255, 0) } }) {
        // In the second round the layer is drawn only where the stencil holds 0. Had the 1s of the
        // red frames survived, green would be rejected and the middle pixel would not match.
        gate->marking = marking;
        layer->setColor(colour);
        runRefreshes(2);
        auto frame = director.readFrame();
        ASSERT_TRUE(frame) << frame.error().description();
        const platform::GLPixel got = frame->pixelAt(frame->width / 2, frame->height / 2);
        EXPECT_EQ(std::vector<int>({ got.r, got.g, got.b }), std::vector<int>({ colour.r, colour.g, colour.b }))
            << "marking " << marking;
    }
}

TEST_F(Engine_CCDirector, ContentScaleFactorResizesTheSurfaceAndDrawsAFrame)
{
    CCDirectorDisplayLink& director = makeDirector(true, 1);
    EXPECT_EQ(director.openGLView()->surfaceSize(), CGSizeMake(320, 480));
    // Taken before the change because the new scale draws a frame by itself, without a refresh.
    uint32_t frames = director.totalFrames();
    director.setContentScaleFactor(2);
    EXPECT_EQ(CC_CONTENT_SCALE_FACTOR(), 2.0f);
    EXPECT_EQ(director.displaySizeInPixels(), CGSizeMake(640, 960));
    EXPECT_EQ(director.openGLView()->surfaceSize(), CGSizeMake(640, 960));
    EXPECT_EQ(director.totalFrames(), frames + 1); // the layout drew one frame
    // The factor is already 2 here, and the call still reports success.
    EXPECT_TRUE(director.enableRetinaDisplay(true));
}

TEST_F(Engine_CCDirector, FollowActionsAreSizedByTheDirectorsWindow)
{
    // Scale 2 separates points from pixels: half the width in points is 240, giving x = 140,
    // whereas half the pixel width would give 380.
    makeDirector(true, 2);
    Ref<CCNode> layer = CCNode::node();
    Ref<CCNode> hero = CCNode::node();
    layer->addChild(hero);
    hero->setPosition(ccp(100, 50));
    Ref<CCFollow> follow = CCFollow::actionWithTarget(hero.get());
    layer->runAction(follow);
    // Stepped by hand, since the layer belongs to no running scene.
    follow->step(0);
    // The hero is put in the middle of the 480 x 320 window.
    EXPECT_EQ(layer->position(), ccp(240 - 100, 160 - 50));
}

TEST_F(Engine_CCDirector, WorldDirectorIsALandscapeDisplayLinkDirectorWithDepth)
{
    CCDirector* director = CCDirector::lorvexDirector();
    ASSERT_NE(dynamic_cast<CCDirectorDisplayLink*>(director), nullptr);
    EXPECT_EQ(CCDirector::currentDirector(), director);
    EXPECT_EQ(static_cast<CCDirectorIOS*>(director)->deviceOrientation(), kCCDeviceOrientationLandscapeLeft);
    EXPECT_DOUBLE_EQ(director->animationInterval(), 1.0 / 60);
    EXPECT_TRUE(director->depthTestEnabled());
    EXPECT_EQ(director->projection(), kCCDirectorProjection2D);
    ASSERT_NE(director->openGLView(), nullptr);
    EXPECT_EQ(director->openGLView()->pixelFormat(), kEAGLColorFormat565);
    EXPECT_EQ(platform::glFramebufferFunctions().bindFramebuffer != nullptr, true);
    EXPECT_EQ(director->openGLView()->renderer()->pixelFormat(), uint32_t(GL_RGB565_OES));
    EXPECT_NE(director->openGLView()->depthFormat(), 0u);
    // Where the driver packs depth and stencil, the frame has a stencil for the views' shaped clips.
    director->openGLView()->renderer()->bindBuffersToLayer();
    // The query answers for the framebuffer currently bound, so the renderer's buffers have to be
    // bound first.
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Two outcomes are accepted: the packed format with its 8 stencil bits, or a depth buffer of
    // 24 bits without the stencil check.
    if (director->openGLView()->depthFormat() == GL_DEPTH24_STENCIL8_OES)
        EXPECT_EQ(stencilBits, 8);
    else
        EXPECT_EQ(director->openGLView()->depthFormat(), uint32_t(GL_DEPTH_COMPONENT24_OES));
    EXPECT_EQ(director->winSize(), CGSizeMake(480, 320));
    // The view hands its touches to the one shared dispatcher, so the two addresses must be equal.
    EXPECT_EQ(&CCTouchDispatcher::sharedDispatcher(),
        dynamic_cast<CCTouchDispatcher*>(director->openGLView()->touchDelegate()));
}

TEST_F(Engine_CCDirector, DirectorKinds)
{
    EXPECT_TRUE(CCDirector::setDirectorType(kCCDirectorTypeNSTimer));
    EXPECT_NE(dynamic_cast<CCDirectorTimer*>(CCDirector::currentDirector()), nullptr);
    // An existing shared director is kept.
    EXPECT_TRUE(CCDirector::setDirectorType(kCCDirectorTypeDisplayLink));
    // The true returned above does not mean that the kind changed: the timer director made first
    // is still the shared one.
    EXPECT_NE(dynamic_cast<CCDirectorTimer*>(CCDirector::currentDirector()), nullptr);
    EXPECT_TRUE(CCDirector::setDirectorType(kCCDirectorTypeMainLoop));
    EXPECT_NE(dynamic_cast<CCDirectorTimer*>(CCDirector::currentDirector()), nullptr);
    // An unknown type is refused even while a director exists and no new one would be made.
    EXPECT_THROW(CCDirector::setDirectorType(9), platform::AssertionFailedException);

    // A timer director draws a frame per interval too.
    CCDirector* director = CCDirector::currentDirector();
    director->runWithScene(CCScene::node());
    // One frame per refresh for 30 refreshes means that the timer runs at the display's rate.
    runRefreshes(30);
    EXPECT_EQ(director->totalFrames(), 30u);
}

namespace {

// What the rendering side's character-map label offers the frame counter.
class CounterLabel : public CCNode, public CCLabelProtocol {
public:
    void setString(const std::string& text) override { m_text = text; }
    std::string string() const override { return m_text; }
    void draw() override { ++draws; }
    std::string m_text;
    // Counts the draws, to show that the counter is drawn with the frames and not only updated.
    int draws = 0;
};

} // namespace

TEST_F(Engine_CCDirector, FrameCounterShowsTheRateAndEndPurgesTheRenderingCaches)
{
    Ref<CounterLabel> label = makeRef<CounterLabel>();
    int purges = 0;
    TestRenderingServices& services = TestRenderingServices::install();
    // The hook has to be set before the director asks for its label. It checks the request and
    // hands back the test's own label, so that text and draws can be read later.
    services.atlas = [&](const std::string& text, const std::string& file, uint32_t w, uint32_t h, uint32_t first) {
        EXPECT_EQ(text, "00.0");
        EXPECT_EQ(file, "fps_images.png");
        // Checks both cell sizes in one number: 16 wide and 24 high give 16 * 100 + 24 = 1624.
        EXPECT_EQ(w * 100 + h, 1624u);
        EXPECT_EQ(first, uint32_t('.'));
        // Looks at the default pixel format at the moment the label is requested, when the 16-bit
        // format has to be in force.
        EXPECT_EQ(CCTexture2D::defaultAlphaPixelFormat(), kTexturePixelFormat_RGBA4444);
        return Ref<CCNode>(label);
    };
    services.purgeAtEnd = [&] { ++purges; };
    CCDirectorDisplayLink& director = makeDirector(true, 2);
    director.setDisplayFPS(true);
    director.runWithScene(CCScene::node());
    runRefreshes(20);
    // Virtual time advances 1/60 s for each frame, so the rate comes out exactly and the label is
    // drawn in all 20 frames.
    EXPECT_EQ(label->string(), "60.0");
    EXPECT_EQ(label->draws, 20);

    director.end();
    EXPECT_EQ(purges, 1);
    EXPECT_EQ(director.openGLView(), nullptr);
    EXPECT_EQ(director.runningScene(), nullptr);
    // end() lets go of the view and the scene but leaves the shared pointer, so replacing the
    // director is a separate step.
    EXPECT_EQ(CCDirector::currentDirector(), &director); // shared until replaced
}

TEST_F(Engine_CCDirector, EndPurgesTheFrameAndAnimationCachesWithoutARegistration)
{
    CCDirectorDisplayLink& director = makeDirector(true, 2);
    // One entry goes into each cache, so that the counts of 0 after end() show they were emptied.
    // No rendering services are installed here, unlike in the test above.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame_name(
        CCSpriteFrame::frameWithTexture_rect(nullptr, CGRectMake(0, 0, 1, 1)), "kept");
    CCAnimationCache::sharedAnimationCache()->addAnimation_name(CCAnimation::animation(), "walk");
    director.end();
    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->count(), 0u);
    EXPECT_EQ(CCAnimationCache::sharedAnimationCache()->count(), 0u);
    // Drops the shared caches that the counts were read from, so the next test does not inherit
    // them.
    CCAnimationCache::purgeSharedAnimationCache();
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
}
