/*
 * Checks layers on two levels. Some tests call the entry and exit methods or read computed values
 * directly and draw nothing; the pixel tests build a scene, let the director run it for one
 * refresh and compare the frame read back with expected colours. Those tests use a 960 by 640
 * pixel frame for a 480 by 320 point window, so a coordinate in points is doubled before it is
 * probed. The touch dispatcher and the accelerometer are shared objects, which is why their tests
 * end by leaving the layer and checking that it is gone from them.
 */
#include "support/DirectorTestSupport.h"

#include "platform/foundation/Assert.h"
#include "view/engine/director/CCDirectorIOS.h"
#include "view/engine/layers/CCLayerColor.h"
#include "view/engine/layers/CCLayerGradient.h"
#include "view/engine/layers/CCLayerMultiplex.h"
#include "view/engine/support/CCArray.h"

#include <cstdlib>

namespace {

// The pixel of the landscape frame at a GL point given in pixels (y up).
platform::GLPixel probe(const platform::GLImage& frame, int x, int y)
{
    // Image rows count down from the top, so in a 640 pixel high frame y 60 reads row 579. The
    // result is unsigned: a y equal to the height would wrap to a huge row, so keep y within 0 to
    // height - 1.
    return frame.pixelAt(uint32_t(x), frame.height - 1 - uint32_t(y));
}

::testing::AssertionResult near(platform::GLPixel actual, platform::GLPixel expected, int tolerance = 2)
{
    // Alpha is not compared, so the alpha given in an expected pixel has no effect on the outcome.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance
        && std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                         << ") is not near (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << ")";
}

} // namespace

class Engine_CCLayer : public DirectorTest {
protected:
    // Runs the scene for one frame and reads it back as the player sees it.
    platform::GLImage drawFrame(const Ref<CCScene>& scene)
    {
        CCDirector::currentDirector()->runWithScene(scene);
        runRefreshes(1);
        auto frame = static_cast<CCDirectorIOS*>(CCDirector::currentDirector())->readFrame();
        // EXPECT, because gtest's ASSERT macros can't be used in a function that returns a value.
        // A failed read is recorded and an empty image goes back to the caller.
        EXPECT_TRUE(frame) << frame.error().description();
        return frame ? *frame : platform::GLImage {};
    }
};

TEST_F(Engine_CCLayer, LayersAreWindowSizedAndRegisterForTouchesOnlyWhileRunning)
{
    makeDirector(true, 2);
    Ref<CCLayer> layer = CCLayer::node();
    EXPECT_EQ(layer->contentSize(), CGSizeMake(480, 320));
    CCTouchDispatcher& dispatcher = CCTouchDispatcher::sharedDispatcher();

    // Enabling twice before the layer runs must leave only a wish behind; the handler appears on
    // entry, and just once.
    layer->setIsTouchEnabled(true);
    layer->setIsTouchEnabled(true);
    EXPECT_FALSE(dispatcher.findHandler(layer.get()));
    layer->onEnter(); // would assert on a second registration
    EXPECT_TRUE(dispatcher.findHandler(layer.get()));
    EXPECT_EQ(dispatcher.standardHandlers().size(), 1u);

    // While the layer runs, the switch takes effect at once in both directions, without another
    // entry or exit.
    layer->setIsTouchEnabled(false);
    EXPECT_FALSE(dispatcher.findHandler(layer.get()));
    layer->setIsTouchEnabled(true);
    EXPECT_TRUE(dispatcher.findHandler(layer.get()));
    layer->onExit();
    EXPECT_FALSE(dispatcher.findHandler(layer.get()));
}

TEST_F(Engine_CCLayer, AccelerometerDelegateIsSetWhenTheEntranceFinishedAndNeverFires)
{
    makeDirector(false);
    Ref<CCLayer> layer = CCLayer::node();
    layer->setIsAccelerometerEnabled(true);
    layer->onEnter();
    EXPECT_EQ(CCAccelerometer::sharedAccelerometer().delegate(), nullptr);
    // Entry alone leaves the delegate empty. It is set in this second step, so a test or caller
    // that stops after onEnter() has no delegate yet.
    layer->onEnterTransitionDidFinish();
    EXPECT_EQ(CCAccelerometer::sharedAccelerometer().delegate(), layer.get());
    layer->onExit();
    EXPECT_EQ(CCAccelerometer::sharedAccelerometer().delegate(), nullptr);
}

TEST_F(Engine_CCLayer, GradientCornerColoursFollowTheVector)
{
    struct Case {
        CGPoint vector;
        bool compressed;
        uint8_t bottom, top;
    };
    // White fades to black along the vector, so (0, -1) puts white at the top. Compression
    // stretches the fade over the whole height, 0 to 254; without it the corners reach only part
    // of the range: 255 * (√2 - 1) / (2√2) = 37.3 gives 37, and 255 * (√2 + 1) / (2√2) = 217.7
    // gives 217. The values are compared exactly, so a change in rounding shows up here. A zero
    // vector has no direction and leaves every corner white.
    for (const Case& c : { Case { ccp(0, -1), true, 0, 254 }, Case { ccp(0, -1), false, 37, 217 },
             Case { ccp(0, 0), true, 255, 255 } }) {
        Ref<CCLayerGradient> gradient = CCLayerGradient::layerWithColor_fadingTo_alongVector(
            ccc4(255, 255, 255, 255), ccc4(0, 0, 0, 255), c.vector);
        // Must show in the corner colours without a frame being drawn, since they are read right
        // after.
        gradient->setCompressedInterpolation(c.compressed);
        const ccColor4B* colors = gradient->squareColors();
        // Vertices: (0, 0), (w, 0), (0, h), (w, h).
        EXPECT_EQ(colors[0].r, c.bottom) << c.vector.x << "," << c.vector.y << " compressed " << c.compressed;
        // Red, green and blue are equal between white and black, so each corner can check a
        // different channel against the same number.
        EXPECT_EQ(colors[1].g, c.bottom);
        EXPECT_EQ(colors[2].b, c.top) << c.vector.x << "," << c.vector.y << " compressed " << c.compressed;
        EXPECT_EQ(colors[3].r, c.top);
        EXPECT_EQ(colors[3].a, 255);
    }
}

TEST_F(Engine_CCLayer, ColourLayerFillsExactlyItsRectangleInTheLandscapeFrame)
{
    makeDirector(true, 2);
    Ref<CCScene> scene = CCScene::node();
    Ref<CCLayerColor> layer = CCLayerColor::layerWithColor_width_height(ccc4(40, 200, 90, 255), 100, 60);
    layer->setPosition(ccp(20, 30));
    scene->addChild(layer);
    platform::GLImage frame = drawFrame(scene);
    // Stops here on a failed read or a wrong size, before any pixel is probed.
    ASSERT_EQ(frame.width, 960u);
    ASSERT_EQ(frame.height, 640u);

    const platform::GLPixel green { 40, 200, 90, 255 }, black { 0, 0, 0, 255 };
    // The layer spans pixels 40..239 by 60..179; probe one pixel inside and outside each corner.
    for (auto [x, y] : { std::pair { 40, 60 }, { 239, 60 }, { 40, 179 }, { 239, 179 } })
        EXPECT_TRUE(near(probe(frame, x, y), green)) << "corner " << x << "," << y;
    // Each probe leaves the rectangle by one pixel on one side only: left, right, below, above. A
    // rectangle one pixel too large on any side fails exactly one of them.
    for (auto [x, y] : { std::pair { 39, 60 }, { 240, 60 }, { 40, 59 }, { 239, 180 } })
        EXPECT_TRUE(near(probe(frame, x, y), black)) << "outside " << x << "," << y;
}

TEST_F(Engine_CCLayer, TranslucentColourLayerBlendsBySourceAlphaAndRestoresTheBlend)
{
    makeDirector(true, 2);
    Ref<CCScene> scene = CCScene::node();
    Ref<CCLayerColor> layer = CCLayerColor::layerWithColor(ccc4(255, 0, 0, 128));
    scene->addChild(layer);
    platform::GLImage frame = drawFrame(scene);
    // Half transparent red over black: 255 * 128 / 255 = 128. Unscaled red added with a source
    // factor of GL_ONE would give 255.
    EXPECT_TRUE(near(probe(frame, 480, 320), { 128, 0, 0, 255 }));
    GLint src = 0, dst = 0;
    // Blend factors are global GL state, so whatever the layer changes for itself would also apply
    // to nodes drawn after it.
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(Engine_CCLayer, GradientRunsFromTopToBottomOnScreen)
{
    makeDirector(true, 2);
    Ref<CCScene> scene = CCScene::node();
    scene->addChild(CCLayerGradient::layerWithColor_fadingTo(ccc4(255, 0, 0, 255), ccc4(0, 0, 255, 255)));
    platform::GLImage frame = drawFrame(scene);
    // The wider tolerance is for the ends of the fade: a pixel is sampled at its centre, half a
    // row short of the edge, and rounding adds to that.
    EXPECT_TRUE(near(probe(frame, 480, 639), { 255, 0, 0, 255 }, 4));
    EXPECT_TRUE(near(probe(frame, 480, 0), { 0, 0, 255, 255 }, 4));
    EXPECT_TRUE(near(probe(frame, 480, 320), { 127, 0, 127, 255 }, 4));
    // The same colour all along a row.
    EXPECT_TRUE(near(probe(frame, 0, 320), probe(frame, 959, 320), 1));
}

TEST_F(Engine_CCLayer, MultiplexShowsOneLayerAtATime)
{
    makeDirector(false);
    Ref<CCLayer> a = CCLayer::node(), b = CCLayer::node();
    Ref<CCLayerMultiplex> multiplex = CCLayerMultiplex::layerWithLayers({ a, b });
    EXPECT_EQ(a->parent(), multiplex.get());
    EXPECT_EQ(b->parent(), nullptr);

    // Only the shown layer has the multiplex as parent; the other stays in the list without one.
    multiplex->switchTo(1);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), multiplex.get());
    multiplex->switchTo(1); // the shown layer is removed and added again
    EXPECT_EQ(b->parent(), multiplex.get());
    EXPECT_EQ(multiplex->children()->count(), 1u);

    // The slot that is emptied belongs to the layer being left, not to the target. It stays in the
    // list as null, so the other indexes keep their meaning.
    multiplex->switchToAndReleaseMe(0);
    EXPECT_EQ(multiplex->layers()[1], nullptr);
    EXPECT_EQ(a->parent(), multiplex.get());
    // Two slots allow indexes 0 and 1 only.
    EXPECT_THROW(multiplex->switchTo(2), platform::AssertionFailedException);
}
