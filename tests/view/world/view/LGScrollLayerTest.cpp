/*
 * Checks the scroll layer in two ways. The first fixture enters layers by hand and steps virtual
 * frames, so clamping, flings, animated scrolls, zooming and parallax can be compared with worked
 * numbers. The second puts a layer in a running scene and plays scripted touches through real
 * recognisers, covering drags, cancelled pans, pinches and when the pinch is attached. Throughout,
 * the container sits at the scaled inset minus the content offset, so a growing offset moves the
 * content left or down. Scroll steps need one frame to start their clock before the first one that
 * moves anything.
 */
#include "view/world/view/LGScrollLayer.h"

#include "ScrollTestSupport.h"
#include "platform/foundation/Assert.h"
#include "view/world/view/LGParallaxNode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Tolerance for results that went through float arithmetic, such as sums of sixtieths; values that
// must come out exactly are compared with EXPECT_EQ instead.
constexpr float kNear = 1e-3f;

class World_LGScrollLayer : public WorldViewTest {
protected:
    // A 480 x 320 view on 2000 x 2000 of content with insets of 100: the largest
    // offsets are (1720, 1880).
    Ref<LGScrollLayer> makeLayer(CGSize content = CGSizeMake(2000, 2000), CGSize inset = CGSizeMake(100, 100))
    {
        Ref<LGScrollLayer> layer = LGScrollLayer::layerWithViewSize_contentViewSize(CGSizeMake(480, 320), content);
        layer->setContentInset(inset);
        layer->setBounceInset(CGSizeMake(100, 100));
        // No scene runs these layers, so they are entered by hand and remembered in layers, for
        // TearDown to exit them in the same way.
        layer->onEnter();
        layers.push_back(layer);
        return layer;
    }
    // Layers are exited and cleaned up before the base fixture is torn down, so none of them is
    // still entered or running a scroll step by then.
    void TearDown() override
    {
        for (const Ref<LGScrollLayer>& layer : layers) {
            layer->onExit();
            layer->cleanup();
        }
        layers.clear();
        WorldViewTest::TearDown();
    }
    // Whether a fling step still runs: an offset out of range springs back only then.
    static bool flingStillRuns(LGScrollLayer& layer)
    {
        CGPoint probe = ccp(-40, layer.contentOffset().y);
        layer.setContentOffset(probe);
        frame();
        return layer.contentOffset() != probe;
    }

    std::vector<Ref<LGScrollLayer>> layers;
};

} // namespace

TEST_F(World_LGScrollLayer, OffsetsAreClampedToTheBounceRangeAndMoveTheContainer)
{
    struct Case {
        const char* name;
        CGSize content, inset;
        CGPoint requested, expected;
    };
    // With the usual sizes the range is -100 to 1820 across and -100 to 1980 up. For the small
    // content the upper bounds are 100 - 480 + 100 = -280 and 100 - 320 + 100 = -120, both under
    // the lower bound of -100, which is why the order of clamping matters there.
    const Case cases[] = {
        { "inside the range", CGSizeMake(2000, 2000), CGSizeMake(100, 100), ccp(500, 600), ccp(500, 600) },
        { "below: at most the bounce inset", CGSizeMake(2000, 2000), CGSizeMake(100, 100), ccp(-150, 50),
            ccp(-100, 50) },
        { "above: the largest offset plus the bounce inset", CGSizeMake(2000, 2000), CGSizeMake(100, 100),
            ccp(1900, 2100), ccp(1820, 1980) },
        { "content smaller than the view: the lower bound wins", CGSizeMake(100, 100), CGSizeMake(0, 0), ccp(10, 10),
            ccp(-100, -100) },
    };
    for (const Case& c : cases) {
        Ref<LGScrollLayer> layer = makeLayer(c.content, c.inset);
        layer->setContentOffset(c.requested);
        EXPECT_EQ(layer->contentOffset(), c.expected) << c.name;
        EXPECT_EQ(layer->containerOffset(), c.expected) << c.name;
        // The container runs against the offset: with an inset of 100, offset 500 puts it at -400.
        EXPECT_EQ(layer->containerNode()->position(), ccp(c.inset.width - c.expected.x, c.inset.height - c.expected.y))
            << c.name;
    }
}

TEST_F(World_LGScrollLayer, CentringPutsTheContentPointInTheMiddleOfTheView)
{
    Ref<LGScrollLayer> layer = makeLayer();
    layer->centerContentAtPoint(ccp(500, 300));
    // The point plus the inset minus half the view: 500 + 100 - 240 = 360 and 300 + 100 - 160 =
    // 240.
    EXPECT_EQ(layer->contentOffset(), ccp(360, 240));

    // Zooming scales the inset along with the content, so 100 becomes 150 and the same point now
    // needs the offset (660, 440).
    layer->setZoomScale_center(1.5f, ccp(240, 160));
    layer->centerContentAtPoint(ccp(500, 300));
    EXPECT_NEAR(layer->contentOffset().x, 500 * 1.5f + 150 - 240, kNear);
    EXPECT_NEAR(layer->contentOffset().y, 300 * 1.5f + 150 - 160, kNear);
    // The content point really is under the middle of the view.
    CGPoint middle = layer->containerNode()->convertToWorldSpace(ccp(500, 300));
    EXPECT_NEAR(middle.x, 240, kNear);
    EXPECT_NEAR(middle.y, 160, kNear);
}

TEST_F(World_LGScrollLayer, FlingFramesBrakeSpringAndSlowDownInVirtualTime)
{
    struct Case {
        const char* name;
        CGSize content;
        CGPoint start;
        CGPoint panVelocity; // as the recogniser reports it (x runs against the offset)
        CGPoint velocityAfterFrame1;
        CGPoint offsetAfterFrame1;
    };
    // One frame is a sixtieth of a second, so friction takes 1200 / 60 = 20 from the speed: 100
    // becomes 80. Out of range, the spring speed is 6 x 50 = 300 towards the range; a fling moving
    // out at 600 is first cut to 300 and then turned by 6000 / 60 = 100, leaving 200 outwards. In
    // the last case friction would take 20 from a speed of 10, and the result must stop at 0 and
    // not reverse.
    const Case cases[] = {
        { "in range: friction takes 1200 x dt", CGSizeMake(2000, 2000), ccp(500, 500), ccp(-100, 0), ccp(80, 0),
            ccp(500 + 80.0f / 60, 500) },
        { "5000 points per second starts at 4000", CGSizeMake(2000, 2000), ccp(500, 500), ccp(-5000, 0), ccp(3980, 0),
            ccp(500 + 3980.0f / 60, 500) },
        { "50 below 0 moving out: brakes to -300, then gains 6000 x dt", CGSizeMake(2000, 2000), ccp(-50, 500),
            ccp(600, 0), ccp(-200, 0), ccp(-50 - 200.0f / 60, 500) },
        { "50 below 0 at rest: springs back at 6 x the overshoot", CGSizeMake(2000, 2000), ccp(-50, 500), ccp(0, 0),
            ccp(300, 0), ccp(-45, 500) },
        { "50 above the range moving out", CGSizeMake(2000, 2000), ccp(1770, 500), ccp(-600, 0), ccp(200, 0),
            ccp(1770 + 200.0f / 60, 500) },
        { "content smaller than the view: 0 is in range", CGSizeMake(100, 100), ccp(0, 0), ccp(-10, 0), ccp(0, 0),
            ccp(0, 0) },
    };
    for (const Case& c : cases) {
        // The small content gets no inset, which makes its largest offset 100 - 480 = -380. Offset
        // 0 must still count as in range, or the layer would spring away from its resting place.
        Ref<LGScrollLayer> layer = makeLayer(c.content, c.content.width < 480 ? CGSizeZero : CGSizeMake(100, 100));
        layer->setContentOffset(c.start);
        layer->decelerateScrollingWithVelocity(c.panVelocity);
        EXPECT_TRUE(layer->scrollFlags() & kLGScrollLayerAnimating) << c.name;
        frame(); // starts the step's clock
        frame();
        EXPECT_NEAR(layer->velocity().x, c.velocityAfterFrame1.x, kNear) << c.name;
        EXPECT_NEAR(layer->velocity().y, c.velocityAfterFrame1.y, kNear) << c.name;
        EXPECT_NEAR(layer->contentOffset().x, c.offsetAfterFrame1.x, kNear) << c.name;
        EXPECT_NEAR(layer->contentOffset().y, c.offsetAfterFrame1.y, kNear) << c.name;
    }
}

TEST_F(World_LGScrollLayer, AFlingOf100ReachesRestInFiveFramesAndEndsInTheSixth)
{
    // Two runs on separate layers, because asking whether the fling still runs disturbs the layer
    // it is asked about.
    for (int framesRun : { 5, 6 }) {
        Ref<LGScrollLayer> layer = makeLayer();
        layer->setContentOffset(ccp(500, 500));
        layer->decelerateScrollingWithVelocity(ccp(-100, 0));
        // Starts the step's clock without moving anything, so the loop below begins with the first
        // braking frame.
        frame();
        std::vector<float> speeds;
        for (int i = 0; i < framesRun; ++i) {
            frame();
            speeds.push_back(layer->velocity().x);
        }
        // Each frame takes 20 from the speed. The fifth frame reaches 0 but leaves the step
        // scheduled; the sixth finds the layer at rest and ends it. The list is cut to the number
        // of frames run.
        std::vector<float> expected { 80, 60, 40, 20, 0, 0 };
        expected.resize(framesRun);
        for (int i = 0; i < framesRun; ++i)
            EXPECT_NEAR(speeds[i], expected[i], kNear) << "frame " << i + 1;
        // The distance is the sum of the speeds after braking, (80 + 60 + 40 + 20) / 60, and is
        // the same after five or six frames as the rest add 0.
        EXPECT_NEAR(layer->contentOffset().x, 500 + 200.0f / 60, kNear);
        EXPECT_EQ(flingStillRuns(*layer), framesRun == 5) << framesRun << " frames";
    }
}

TEST_F(World_LGScrollLayer, ASpringBackComesToRestAtTheEdgeAndTheFlingEnds)
{
    Ref<LGScrollLayer> layer = makeLayer();
    layer->setContentOffset(ccp(-50, 500));
    layer->decelerateScrollingWithVelocity(ccp(0, 0));
    // The spring speed is 6 x the overshoot, so a frame closes a tenth of what is left: -50, -45,
    // -40.5 and so on. The offset nears 0 from below without crossing it, which is why the bounds
    // below are one-sided.
    frames(600);
    EXPECT_LE(layer->contentOffset().x, 0);
    EXPECT_GE(layer->contentOffset().x, -0.1f);
    EXPECT_EQ(layer->velocity(), CGPointZero);
    EXPECT_FALSE(flingStillRuns(*layer));
}

TEST_F(World_LGScrollLayer, AnimatedScrollsCloseInByDistanceOrFollowTheTimingFunction)
{
    Ref<LGScrollLayer> layer = makeLayer();
    std::vector<CGPoint> steps;
    layer->startScrollingToOffset_onScroll(ccp(100, 0), [&](float x, float y) { steps.push_back(ccp(x, y)); });
    // The first frame starts the clock and the second makes the first step, hence a single
    // callback after two frames.
    frame();
    frame();
    ASSERT_EQ(steps.size(), 1u);
    // The speed per second equals the distance left, so a frame closes a sixtieth of it. From 100
    // that takes about 411 frames to come within 0.1, which the 600 below cover.
    EXPECT_NEAR(steps[0].x, 100.0f / 60, kNear);
    EXPECT_NEAR(layer->contentOffset().x, 100.0f / 60, kNear);
    frames(600);
    EXPECT_NEAR(layer->contentOffset().x, 100, 0.1f);
    size_t stepsWhenArrived = steps.size();
    frames(10);
    EXPECT_EQ(steps.size(), stepsWhenArrived) << "the scroll stops once within 0.1";

    Ref<LGScrollLayer> timed = makeLayer();
    // Mode 1 follows the timing function over a fixed time instead of closing in by distance. It
    // takes 36 frames, or 0.6 seconds, whatever the distance.
    timed->setAnimatedScrollMode(1);
    timed->animateToContentOffset(ccp(300, -60));
    frame();
    // Half the time gives half the way, since the easing is symmetric: (150, -30) on the way from
    // (0, 0) to (300, -60).
    frames(18);
    EXPECT_NEAR(timed->contentOffset().x, 150, 0.01f);
    EXPECT_NEAR(timed->contentOffset().y, -30, 0.01f);
    frames(18);
    EXPECT_NEAR(timed->contentOffset().x, 300, kNear);
    EXPECT_NEAR(timed->contentOffset().y, -60, kNear);
    EXPECT_FALSE(timed->scrollFlags() & kLGScrollLayerAnimating);
}

TEST_F(World_LGScrollLayer, AnAnimatedScrollPastTheBounceRangeStillArrivesAndEnds)
{
    // Centring on the content's corner asks for an offset beyond the bounce range.
    Ref<LGScrollLayer> layer = makeLayer();
    layer->setContentOffset(ccp(500, 500));
    // This asks for 0 + 100 - 240 = -140 across and 0 + 100 - 160 = -60 up. The offset cannot pass
    // -100, so a scroll that waited to come near -140 would never end.
    layer->centerContentAtPoint_animated(ccp(0, 0), true);
    EXPECT_TRUE(layer->scrollFlags() & kLGScrollLayerAnimating);
    frames(1000);
    EXPECT_NEAR(layer->contentOffset().x, -100, 0.1f);
    EXPECT_NEAR(layer->contentOffset().y, -60, 0.1f);
    EXPECT_FALSE(layer->scrollFlags() & kLGScrollLayerAnimating);
}

TEST_F(World_LGScrollLayer, QuadraticEaseInOut)
{
    struct Case {
        float t, expected;
    };
    // A t outside 0 to 1 gives the same value as the nearer end: -1 gives 10 as 0 does, and 2
    // gives 100 as 1 does.
    for (Case c : { Case { -1, 10 }, Case { 0, 10 }, Case { 0.25f, 22.5f }, Case { 0.5f, 60 }, Case { 0.75f, 97.5f },
             Case { 1, 100 }, Case { 2, 100 } })
        EXPECT_NEAR(LGTimingFunctionQuadraticEaseInOut(c.t, 10, 100), c.expected, kNear) << "t " << c.t;
}

TEST_F(World_LGScrollLayer, EdgeScrollingHeadsForTheMaskedEdgesAndAMaskOfZeroStops)
{
    Ref<LGScrollLayer> layer = makeLayer();
    layer->setContentOffset(ccp(500, 500));
    std::vector<CGPoint> steps;
    // The left edge is offset 0 in x and the top edge is the largest offset in y, 1880, because y
    // grows upwards. The bounce inset plays no part in these targets.
    layer->startScrollingTowardsEdge_onScroll(
        kLGScrollEdgeLeft | kLGScrollEdgeTop, [&](float x, float y) { steps.push_back(ccp(x, y)); });
    EXPECT_TRUE(layer->scrollFlags() & kLGScrollLayerAnimating);
    // Ignored while the first one runs.
    layer->startScrollingTowardsEdge_onScroll(kLGScrollEdgeRight, nullptr);
    frame();
    frame();
    ASSERT_EQ(steps.size(), 1u);
    // The callback receives the change made by the step, not the new offset: a sixtieth of 0 - 500
    // in x and of 1880 - 500 in y.
    EXPECT_NEAR(steps[0].x, -500.0f / 60, kNear);
    EXPECT_NEAR(steps[0].y, 1380.0f / 60, kNear);

    // A mask of 0 gets through although a scroll is running, unlike the request for the right edge
    // above, and the first callback is not called again.
    layer->startScrollingTowardsEdge_onScroll(0, nullptr);
    CGPoint stoppedAt = layer->contentOffset();
    frames(10);
    EXPECT_EQ(layer->contentOffset(), stoppedAt);
    EXPECT_EQ(steps.size(), 1u);

    // Scrolling on to the edges once a caller stops first.
    layer->stopScrolling();
    layer->startScrollingTowardsEdge_onScroll(kLGScrollEdgeLeft | kLGScrollEdgeTop, nullptr);
    // The longer way is at most 1380 in y, which comes within 0.1 after about 570 frames at a
    // sixtieth of the rest per frame.
    frames(800);
    EXPECT_NEAR(layer->contentOffset().x, 0, 0.1f);
    EXPECT_NEAR(layer->contentOffset().y, 1880, 0.1f);
}

TEST_F(World_LGScrollLayer, ZoomSnapsToEvenHundredthsWithinItsLimitsAndKeepsTheCentrePut)
{
    Ref<LGScrollLayer> layer = makeLayer();
    struct Case {
        float requested, expected;
    };
    // The layer stands at zoom 1, and a request rounds away from it: larger scales go up to the
    // next even hundredth, smaller ones down. A small pinch therefore still has an effect, while 1
    // itself stays.
    for (Case c : { Case { 1.013f, 1.02f }, Case { 0.987f, 0.98f }, Case { 1.0f, 1.0f }, Case { 1.25f, 1.26f },
             Case { 1.23f, 1.24f } })
        EXPECT_FLOAT_EQ(layer->nextZoomScaleForScale(c.requested), c.expected) << c.requested;

    layer->setContentOffset(ccp(500, 500));
    CGPoint centre = ccp(240, 160);
    // The point is remembered in the container's own coordinates, which zooming does not change.
    // With the container at -400 it is (640, 560).
    CGPoint underCentre = layer->containerNode()->convertToNodeSpace(centre);
    layer->setZoomScale_center(1.2f, centre);
    EXPECT_FLOAT_EQ(layer->zoomScale(), 1.2f);
    EXPECT_FLOAT_EQ(layer->containerNode()->scaleX(), 1.2f);
    CGPoint stillUnder = layer->containerNode()->convertToWorldSpace(underCentre);
    EXPECT_NEAR(stillUnder.x, centre.x, kNear);
    EXPECT_NEAR(stillUnder.y, centre.y, kNear);
    // The inset is now 120 and the container must stand at 240 - 640 x 1.2 = -528 to keep the
    // point in place, which makes the offset 648.
    EXPECT_NEAR(layer->contentOffset().x, 120 - (240 - underCentre.x * 1.2f), kNear);

    // In order; a scale that is not a number (fingers that started on one spot) changes nothing.
    for (Case c : { Case { 3.0f, 1.5f }, Case { std::numeric_limits<float>::quiet_NaN(), 1.5f },
             Case { std::numeric_limits<float>::infinity(), 1.5f }, Case { 0.1f, 0.5f } }) {
        layer->setZoomScale_center(c.requested, centre);
        EXPECT_FLOAT_EQ(layer->zoomScale(), c.expected) << c.requested;
    }
    layer->setZoomScale_center_animated(1.0f, centre, true);
    EXPECT_FLOAT_EQ(layer->zoomScale(), 0.5f) << "animated zooming is not performed";
}

TEST_F(World_LGScrollLayer, ParallaxChildrenMoveByTheirRatioOfTheScroll)
{
    Ref<LGScrollLayer> layer = makeLayer();
    layer->setContentOffset(ccp(500, 500));
    Ref<CCNode> world = CCNode::node();
    layer->addChild(world);
    // A child added to the layer lands in the container, so it scrolls and zooms along with the
    // content.
    EXPECT_EQ(world->parent(), layer->containerNode());
    // Parallax children need the parallax node, which does not exist until the mode is activated.
    EXPECT_THROW(layer->addParallaxSprite_z_parallaxRatio_positionOffset(CCNode::node(), 0, ccp(0, 0), CGPointZero),
        platform::AssertionFailedException);

    // Activation takes the world out of the container and puts it into the parallax node, itself a
    // child of the container. The world then acts as the child with ratio 1.
    layer->activateParallaxMode_useParallaxScaling(world, false);
    ASSERT_TRUE(layer->parallaxNode());
    EXPECT_EQ(world->parent(), layer->parallaxNode());
    EXPECT_EQ(layer->parallaxNode()->parent(), layer->containerNode());

    struct Layer {
        float ratio;
        Ref<CCNode> node;
    };
    std::vector<Layer> backdrop { { 0, CCNode::node() }, { 0.1f, CCNode::node() }, { 1, world },
        { 2, CCNode::node() } };
    for (const Layer& l : backdrop) {
        // The world is already in the parallax node from the activation, so adding it again would
        // give it a second parent.
        if (l.node != world)
            layer->addParallaxSprite_z_parallaxRatio_positionOffset(l.node, -1, ccp(l.ratio, l.ratio), ccp(10, 20));
    }
    // Places are compared in world space, since a child's own position shows just the correction
    // made inside the container.
    std::vector<CGPoint> before;
    for (const Layer& l : backdrop)
        before.push_back(l.node->convertToWorldSpace(CGPointZero));

    layer->setContentOffset(ccpAdd(layer->contentOffset(), ccp(100, 0))); // the container moves by (-100, 0)
    for (size_t i = 0; i < backdrop.size(); ++i) {
        CGPoint moved = ccpSub(backdrop[i].node->convertToWorldSpace(CGPointZero), before[i]);
        // Inside the container the children shift by -100 x (ratio - 1), that is 100, 90, 0 and
        // -100. Together with the container's own -100 they cover 0, -10, -100 and -200 on screen.
        EXPECT_NEAR(moved.x, -100 * backdrop[i].ratio, kNear) << "ratio " << backdrop[i].ratio;
        EXPECT_NEAR(moved.y, 0, kNear) << "ratio " << backdrop[i].ratio;
    }

    // Without parallax scaling a zoom keeps the children's places in the container.
    std::vector<CGPoint> placed;
    for (const Layer& l : backdrop)
        placed.push_back(l.node->position());
    // The zoom also moves the container to keep the centre in place. That movement must not be
    // taken for a scroll, or the children would be shifted by it.
    layer->setZoomScale_center(1.2f, ccp(240, 160));
    for (size_t i = 0; i < backdrop.size(); ++i) {
        EXPECT_EQ(backdrop[i].node->position(), placed[i]) << "ratio " << backdrop[i].ratio;
        EXPECT_FLOAT_EQ(backdrop[i].node->scaleX(), 1.0f);
    }
}

TEST_F(World_LGScrollLayer, WithParallaxScalingAFixedBackdropKeepsItsSizeOnScreen)
{
    Ref<LGScrollLayer> layer = makeLayer();
    Ref<CCNode> world = CCNode::node();
    layer->activateParallaxMode_useParallaxScaling(world, true);
    Ref<CCNode> sky = CCNode::node();
    // A starting scale other than 1 shows that parallax scaling multiplies the child's own scale
    // and does not replace it.
    sky->setScale(2);
    Ref<CCNode> hills = CCNode::node();
    layer->addParallaxSprite_z_parallaxRatio_positionOffset(sky, -2, ccp(0, 0), CGPointZero);
    layer->addParallaxSprite_z_parallaxRatio_positionOffset(hills, -1, ccp(0.5f, 0.5f), CGPointZero);
    for (float zoom : { 1.5f, 0.5f, 1.2f }) {
        layer->setZoomScale_center(zoom, ccp(240, 160));
        // The size on screen is the child's own scale times the zoom to the power of its ratio.
        // For the sky that is 2 x 1 at any zoom, so at 1.5 its scale is 2 / 1.5; the hills appear
        // at the square root of 1.5, about 1.22.
        EXPECT_NEAR(sky->scaleX() * layer->zoomScale(), 2.0f, kNear) << zoom;
        EXPECT_NEAR(hills->scaleX() * layer->zoomScale(), std::pow(zoom, 0.5f), kNear) << zoom;
        EXPECT_FLOAT_EQ(world->scaleX(), 1.0f) << zoom;
    }
}

TEST_F(World_LGScrollLayer, DescriptionListsTheGeometryAndChildren)
{
    Ref<LGScrollLayer> layer = makeLayer();
    layer->setContentOffset(ccp(5, 6));
    std::string text = layer->description();
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    // The address after it differs from run to run, which is why the text is checked in two
    // pieces.
    EXPECT_EQ(text.rfind("<LGScrollLayer 0x", 0), 0u) << text;
    EXPECT_NE(text.find(">\nviewSize: {480, 320}\ncontentViewSize: {2000, 2000}\ncontentOffset: {5, 6}\nchildren:\n<"),
        std::string::npos)
        << text;
}

namespace {

// The layer in a running scene on the director's GL view, with its owner's pan (one
// finger) on the GL view handing pans to it. Window point (x, y) is GL point (x, 320 - y).
class World_LGScrollLayerGestures : public WorldGestureTest {
protected:
    // The pan belongs to the fixture and not to the layer, as it would to an owner. Limiting it to
    // one finger keeps it apart from the two-finger pinch that the layer brings itself.
    void SetUp() override
    {
        WorldGestureTest::SetUp();
        pan = makeRef<platform::PanGestureRecognizer>();
        pan->setMaximumNumberOfTouches(1);
        sceneView->addGestureRecognizer(*pan);
    }
    // A new layer (480 x 320 on 2000 x 2000, insets of 100) in a scene of its own, now
    // running and taking the pans.
    Ref<LGScrollLayer> showLayer(CGPoint offset = ccp(500, 500))
    {
        // The pan outlives the layers, so the previous one is taken off it first; otherwise a drag
        // would also reach a layer that is no longer shown.
        if (layer)
            pan->removeTarget(*layer);
        layer = LGScrollLayer::layerWithViewSize_contentViewSize(CGSizeMake(480, 320), CGSizeMake(2000, 2000));
        layer->setContentInset(CGSizeMake(100, 100));
        layer->setBounceInset(CGSizeMake(100, 100));
        Ref<CCScene> scene = CCScene::node();
        scene->addChild(layer);
        runScene(scene);
        EXPECT_TRUE(layer->isRunning());
        // The offset is set once the layer is running, and the pan is connected last, so a test
        // starts from a known place with no drag under way.
        layer->setContentOffset(offset);
        pan->addTarget_action(*layer, &LGScrollLayer::handlePanGesture);
        return layer;
    }
    bool pinchIsOnTheGLView(const LGScrollLayer& scrolled) const
    {
        // Counting, rather than just looking for the pinch, also catches one that was added twice
        // when the layer entered again.
        auto held = std::count(sceneView->gestureRecognizers().begin(), sceneView->gestureRecognizers().end(),
            Ref<platform::GestureRecognizer>(scrolled.pinch()));
        return held == 1 && scrolled.pinch()->view() == sceneView.get();
    }

    Ref<platform::PanGestureRecognizer> pan;
    Ref<LGScrollLayer> layer;
};

// A pinch that reports a change without having fingers, which a real one never does.
struct FingerlessPinch : platform::PinchGestureRecognizer {
    using PinchGestureRecognizer::setState;
};

// A drag: GL (200, 100) is window (200, 220), GL (150, 130) is window (150, 190).
constexpr const char* kLGScrollDrag = "0 down 1 215 220\n"
                                      "0.05 move 1 205 220\n" // 10 points: the pan begins
                                      "0.1 move 1 200 220\n"
                                      "0.15 move 1 150 190\n"
                                      "0.2 up 1 150 190\n";

} // namespace

TEST_F(World_LGScrollLayerGestures, ADragOnTheGLViewScrollsTheContentAndFlingsOnTheSameEveryTime)
{
    std::vector<CGPoint> restingPlaces;
    // Both runs play the same script on a new layer. Time is virtual, so the resting places must
    // match exactly and are compared without a tolerance.
    for (int run = 0; run < 2; ++run) {
        showLayer();
        platform::TouchScript drag = fingers(kLGScrollDrag);
        playTo(drag, 0.05);
        EXPECT_TRUE(layer->scrollFlags() & kLGScrollLayerDragging);
        EXPECT_EQ(layer->pan().get(), pan.get());
        playTo(drag, 0.1);
        EXPECT_EQ(layer->touchPoint(), ccp(200, 100));
        EXPECT_EQ(layer->contentOffset(), ccp(500, 500)) << "the first position only starts the drag";
        playTo(drag, 0.15);
        // The finger went from GL (200, 100) to (150, 130). The displacement is the old point
        // minus the new one, (50, -30), and is added to the offset so that the content stays under
        // the finger.
        EXPECT_EQ(layer->contentOffset(), ccp(550, 470));
        EXPECT_EQ(layer->displacement(), ccp(50, -30));

        // The last tenth of a second went 50 left and 30 up on the screen: the content
        // runs on that way, the offset growing in x and shrinking in y.
        playTo(drag, 0.2);
        // (-1, -1) marks that no drag position is held, which makes the next pan treat its first
        // position as a start.
        EXPECT_EQ(layer->touchPoint(), ccp(-1, -1));
        EXPECT_FALSE(layer->scrollFlags() & kLGScrollLayerDragging);
        // 50 and 30 points in a tenth of a second are 500 and 300 per second.
        EXPECT_NEAR(layer->velocity().x, 500, 0.01);
        EXPECT_NEAR(layer->velocity().y, -300, 0.01);
        runRefreshes(2);
        EXPECT_GT(layer->contentOffset().x, 550);
        EXPECT_LT(layer->contentOffset().y, 470);
        runRefreshes(180);
        EXPECT_EQ(layer->velocity(), CGPointZero);
        restingPlaces.push_back(layer->contentOffset());
    }
    EXPECT_EQ(restingPlaces[1], restingPlaces[0]);

    // A disabled or hidden layer ignores pans.
    for (bool hidden : { false, true }) {
        // A new layer for either case, so that being disabled and being hidden are tested
        // separately.
        showLayer(CGPointZero);
        hidden ? layer->setVisible(false) : layer->setIsEnabled(false);
        platform::TouchScript drag = fingers(kLGScrollDrag);
        playTo(drag, drag.duration());
        EXPECT_EQ(layer->contentOffset(), CGPointZero);
        EXPECT_EQ(layer->touchPoint(), ccp(-1, -1));
    }
}

TEST_F(World_LGScrollLayerGestures, ACancelledPanLetsAnOvershootSpringBackAndTheNextPanStartsAfresh)
{
    // The drag's first position is 120, so the move to 200 takes 80 from the offset: 20 - 80 =
    // -60, still within the bounce inset of 100.
    showLayer(ccp(20, 500));
    platform::TouchScript drag = fingers("0 down 1 100 160\n0.05 move 1 110 160\n0.1 move 1 120 160\n"
                                         "0.15 move 1 200 160\n0.2 cancel 1 200 160\n"
                                         "0.3 down 2 300 160\n0.35 move 2 310 160\n0.4 move 2 320 160\n");
    playTo(drag, 0.2);
    EXPECT_EQ(layer->contentOffset(), ccp(-60, 500)) << "dragged 60 past the left edge";
    EXPECT_EQ(layer->touchPoint(), ccp(-1, -1));
    EXPECT_FALSE(layer->scrollFlags() & kLGScrollLayerDragging);
    runRefreshes(120);
    EXPECT_GE(layer->contentOffset().x, -0.1f) << "sprung back";
    EXPECT_LE(layer->contentOffset().x, 0);

    CGPoint rest = layer->contentOffset();
    playTo(drag, 0.4);
    EXPECT_EQ(layer->touchPoint(), ccp(320, 160));
    // Had the last point of the cancelled pan been kept, the step from 200 to 320 would have moved
    // the offset by -120 here.
    EXPECT_EQ(layer->contentOffset(), rest) << "the new pan's first position only starts it";
}

TEST_F(World_LGScrollLayerGestures, APanStopsAFlingEvenAfterAnOffsetWasSetDuringIt)
{
    showLayer();
    // The pan velocity runs against the offset, so -1000 makes the offset grow.
    layer->decelerateScrollingWithVelocity(ccp(-1000, 0));
    runRefreshes(3);
    layer->setContentOffset(ccp(600, 600)); // ends animated scrolls, not the fling
    platform::TouchScript press = fingers("0 down 1 100 160\n0.05 move 1 110 160\n");
    // Ten points of movement are enough for the pan to begin, and its beginning is what stops the
    // fling; the finger has not dragged the content yet.
    playTo(press, press.duration());
    CGPoint whenThePanBegan = layer->contentOffset();
    EXPECT_GT(whenThePanBegan.x, 600) << "the fling ran on until then";
    runRefreshes(3);
    EXPECT_EQ(layer->contentOffset(), whenThePanBegan);
}

TEST_F(World_LGScrollLayerGestures, APinchOnTheGLViewZoomsInEvenHundredthsAndKeepsTheRecogniserAtTheAbsoluteZoom)
{
    showLayer();
    // Two fingers level about window (150, 100), GL (150, 220): 80 apart, then 88 (the
    // pinch begins), then 1.013 times that, then 1.4 / 1.02 times that.
    const double d1 = 88 * 1.013, d2 = d1 * 1.4 / 1.02;
    std::string script = "0 down 1 110 100\n0 down 2 190 100\n0.05 move 1 106 100\n0.05 move 2 194 100\n";
    script
        += "0.1 move 1 " + std::to_string(150 - d1 / 2) + " 100\n0.1 move 2 " + std::to_string(150 + d1 / 2) + " 100\n";
    script
        += "0.2 move 1 " + std::to_string(150 - d2 / 2) + " 100\n0.2 move 2 " + std::to_string(150 + d2 / 2) + " 100\n";
    script += "0.3 up 1 0 0\n0.3 up 2 0 0\n";
    platform::TouchScript pinch = fingers(script);

    playTo(pinch, 0.05);
    EXPECT_EQ(layer->pinch()->state(), platform::GestureRecognizerState::Began);
    EXPECT_FLOAT_EQ(layer->zoomScale(), 1.0f);
    EXPECT_FLOAT_EQ(layer->pinch()->scale(), 1.0f);
    playTo(pinch, 0.1);
    EXPECT_FLOAT_EQ(layer->zoomScale(), 1.02f) << "1.013 zooming in snaps up";
    EXPECT_FLOAT_EQ(layer->pinch()->scale(), 1.02f);

    // Off centre the fingers' midpoint stays put.
    layer->setCanZoomOffcenter(true);
    CGPoint midpoint = ccp(150, 220);
    CGPoint underFingers = layer->containerNode()->convertToNodeSpace(midpoint);
    playTo(pinch, 0.2);
    EXPECT_FLOAT_EQ(layer->zoomScale(), 1.4f);
    CGPoint stillUnder = layer->containerNode()->convertToWorldSpace(underFingers);
    EXPECT_NEAR(stillUnder.x, midpoint.x, 0.01);
    EXPECT_NEAR(stillUnder.y, midpoint.y, 0.01);
    playTo(pinch, 0.3);
    EXPECT_FLOAT_EQ(layer->zoomScale(), 1.4f) << "lifting keeps the zoom";

    // A change reported without two fingers zooms nothing.
    auto fingerless = makeRef<FingerlessPinch>();
    // 1.2 is within the limits and differs from the current 1.4, so a zoom carried out by mistake
    // would show.
    fingerless->setScale(1.2f);
    fingerless->setState(platform::GestureRecognizerState::Changed);
    layer->handlePinchGesture(*fingerless);
    EXPECT_FLOAT_EQ(layer->zoomScale(), 1.4f);
}

TEST_F(World_LGScrollLayerGestures, ThePinchIsOnTheGLViewOnlyWhileTheLayerIsOnTheRunningScene)
{
    Ref<LGScrollLayer> shown = showLayer();
    // Holding the scene keeps it and its layer alive while another scene runs, so the same layer
    // can enter again later.
    Ref<CCScene> scene { *static_cast<CCScene*>(shown->parent()) };
    EXPECT_TRUE(pinchIsOnTheGLView(*shown));

    runScene(CCScene::node());
    EXPECT_FALSE(shown->isRunning());
    EXPECT_EQ(shown->pinch()->view(), nullptr);
    platform::TouchScript pinch
        = fingers("0 down 1 100 100\n0 down 2 200 100\n0.05 move 1 50 100\n0.05 move 2 250 100\n"
                  "0.1 move 1 20 100\n0.1 move 2 280 100\n0.15 up 1 0 0\n0.15 up 2 0 0\n");
    // The fingers spread from 100 to 260 points, plenty for a pinch to begin if the recogniser
    // were still attached.
    playTo(pinch, pinch.duration());
    EXPECT_FLOAT_EQ(shown->zoomScale(), 1.0f) << "a pinch after the exit reaches nothing";

    runScene(scene);
    EXPECT_TRUE(pinchIsOnTheGLView(*shown)) << "back on entering, once";

    // Let go while still attached (it never exited), the layer takes its pinch off with it.
    Ref<LGScrollLayer> dropped
        = LGScrollLayer::layerWithViewSize_contentViewSize(CGSizeMake(480, 320), CGSizeMake(2000, 2000));
    // Entering is what attaches the pinch, even without a scene. There is no matching exit, so the
    // detaching is left to the layer's destruction.
    dropped->onEnter();
    // A reference of its own lets the recogniser outlive the layer, so that its view can still be
    // asked for afterwards.
    Ref<platform::PinchGestureRecognizer> kept { *dropped->pinch() };
    EXPECT_EQ(kept->view(), sceneView.get());
    dropped = nullptr;
    EXPECT_EQ(kept->view(), nullptr);
}
