/*
 * Drives a scroll view 320 points wide and 480 high, over content of 1000 x 1000, and checks where
 * its container ends up. The first group of tests calls the view's touch methods directly, then
 * steps frames by hand to see flings, returns to the bounds and animated offsets. The second plays
 * scripted window touches through a pan recogniser, which reaches the same container by another
 * entry point. In both, the view is entered and exited by hand, and a release matters because it
 * can leave a fling running that moves the container in later frames.
 */
#include "view/world/view/LGCCScrollView.h"

#include "ScrollTestSupport.h"

#include <vector>

namespace {

// Counts the calls only. The tests compare the counts with an earlier reading or a lower limit, so
// they don't depend on calls made while the view is set up.
struct RecordingScrollDelegate : CCScrollViewDelegate {
    int scrolled = 0;
    int endedDecelerating = 0;
    void scrollViewDidScroll(LGCCScrollView&) override { ++scrolled; }
    void scrollViewDidEndDecelerating(LGCCScrollView&) override { ++endedDecelerating; }
};

// A 320 x 480 view on 1000 x 1000 of content: the container may sit between
// (-680, -520) and (0, 0), and while dragged 96 and 144 points further.
class World_LGCCScrollView : public WorldViewTest {
protected:
    void SetUp() override
    {
        WorldViewTest::SetUp();
        view = LGCCScrollView::scrollViewWithViewSize(CGSizeMake(320, 480));
        view->setContentSize(CGSizeMake(1000, 1000));
        view->setDelegate(delegate.get());
        view->onEnter();
    }
    void TearDown() override
    {
        // SetUp entered the view by hand, so it has to be exited and cleaned up by hand too, while
        // the base fixture it ran under still stands.
        view->onExit();
        view->cleanup();
        view = nullptr;
        WorldViewTest::TearDown();
    }
    // Touches at GL points, as the dispatcher hands them over.
    static CCTouchSet touchesAt(std::initializer_list<CGPoint> glPoints)
    {
        CCTouchSet set;
        // Each touch has timestamp 0, so the touches themselves carry no speed; a fling's expected
        // pace comes from the distance dragged.
        for (CGPoint p : glPoints)
            set.addTouch(CCTouch::touchWithLocation_timestamp(viewPointOf(p), 0));
        return set;
    }
    // Leaves the touch down, so a test that wants a fling must end it itself. With a single move,
    // the whole way from one point to the other is one scroll distance.
    void drag(CGPoint from, CGPoint to)
    {
        view->ccTouchesBegan_withEvent(touchesAt({ from }), nullptr);
        view->ccTouchesMoved_withEvent(touchesAt({ to }), nullptr);
    }

    // Made with the fixture, so it exists before SetUp gives the view its plain pointer, and it
    // outlives the view's exit in TearDown.
    Ref<RecordingScrollDelegate> delegate = makeRef<RecordingScrollDelegate>();
    Ref<LGCCScrollView> view;
};

} // namespace

TEST_F(World_LGCCScrollView, DragsFollowTheDirectionAndStopAtTheBounds)
{
    EXPECT_EQ(view->minContainerOffset(), ccp(-680, -520));
    EXPECT_EQ(view->maxContainerOffset(), ccp(0, 0));
    struct Case {
        const char* name;
        int32_t direction;
        bool bounces;
        CGPoint from, to, position, scrollDistance;
    };
    // The scroll distance is what the container really moved, after direction and bounds. The
    // bouncing drag covers (290, 460) but both values stop at (96, 144), which is 0.3 x 320 and
    // 0.3 x 480. In the last case x = 400 lies beyond the view's width of 320, so the move is
    // ignored.
    const Case cases[] = {
        { "horizontal only", LGCCScrollView::kDirectionHorizontal, true, ccp(100, 100), ccp(80, 130), ccp(-20, 0),
            ccp(-20, 0) },
        { "vertical only", LGCCScrollView::kDirectionVertical, true, ccp(100, 100), ccp(80, 70), ccp(0, -30),
            ccp(0, -30) },
        { "bouncing: 0.3 of the view past the largest position", LGCCScrollView::kDirectionBoth, true, ccp(10, 10),
            ccp(300, 470), ccp(96, 144), ccp(96, 144) },
        { "without bounces: the content bounds", LGCCScrollView::kDirectionBoth, false, ccp(10, 10), ccp(300, 470),
            ccp(0, 0), ccp(0, 0) },
        { "a move out of the view moves nothing", LGCCScrollView::kDirectionBoth, true, ccp(100, 100), ccp(400, 100),
            ccp(0, 0), ccp(0, 0) },
    };
    for (const Case& c : cases) {
        // Back to the origin each time, so that the expected position equals the distance moved.
        view->setContainerPosition(CGPointZero);
        view->setDirection(c.direction);
        view->setBounces(c.bounces);
        drag(c.from, c.to);
        EXPECT_EQ(view->containerPosition(), c.position) << c.name;
        EXPECT_EQ(view->scrollDistance(), c.scrollDistance) << c.name;
        view->ccTouchesEnded_withEvent(touchesAt({ c.to }), nullptr);
        // Drops the fling the release may have scheduled, so that it can't run on into the next
        // case.
        view->unscheduleAllSelectors();
    }
}

TEST_F(World_LGCCScrollView, OnlyTheSetNumberOfTouchesInsideTheViewScrolls)
{
    // Two touches count as a drag but set no start point: (-1, -1) stands for none, and moving
    // both by 20 points scrolls nothing.
    view->ccTouchesBegan_withEvent(touchesAt({ ccp(100, 100), ccp(150, 100) }), nullptr);
    EXPECT_EQ(view->touchPoint_(), ccp(-1, -1));
    EXPECT_TRUE(view->isDragging());
    view->ccTouchesMoved_withEvent(touchesAt({ ccp(80, 100), ccp(130, 100) }), nullptr);
    EXPECT_EQ(view->containerPosition(), CGPointZero);

    view->ccTouchesBegan_withEvent(touchesAt({ ccp(400, 100) }), nullptr);
    EXPECT_FALSE(view->isDragging()) << "a touch outside the view";
    // This move is inside the view, yet it scrolls nothing because the touch began outside.
    view->ccTouchesMoved_withEvent(touchesAt({ ccp(80, 100) }), nullptr);
    EXPECT_EQ(view->containerPosition(), CGPointZero);

    view->setIsEnabled(false);
    drag(ccp(100, 100), ccp(80, 100));
    EXPECT_EQ(view->containerPosition(), CGPointZero);
}

TEST_F(World_LGCCScrollView, AFlingLosesFivePercentAFrameThenSettles)
{
    drag(ccp(100, 100), ccp(90, 100));
    view->ccTouchesEnded_withEvent(touchesAt({ ccp(90, 100) }), nullptr);
    frame(); // starts the step's clock
    frame();
    // The drag left the container at -10 with a distance of -10. The second frame adds that
    // distance, giving -20, and then keeps 95 percent of it: -9.5.
    EXPECT_EQ(view->containerPosition(), ccp(-20, 0));
    EXPECT_FLOAT_EQ(view->scrollDistance().x, -9.5f);
    // Ample time to settle: 10 x 0.95^45 is just under 1, so about 45 steps are enough. The steps
    // add up to less than 10 / 0.05 = 200 points, so the bound at -680 is never reached.
    frames(120);
    EXPECT_LE(std::fabs(view->scrollDistance().x), 1);
    EXPECT_GE(delegate->endedDecelerating, 1);
    CGPoint settled = view->containerPosition();
    frames(30);
    EXPECT_EQ(view->containerPosition(), settled);

    // A fling into a bound ends there, and the container goes back inside.
    view->setContainerPosition(ccp(-10, 0));
    // The drag asks for -10 + 190 = 180 and is held at 96, the furthest a drag may go.
    drag(ccp(10, 100), ccp(200, 100));
    EXPECT_EQ(view->containerPosition(), ccp(96, 0));
    view->ccTouchesEnded_withEvent(touchesAt({ ccp(200, 100) }), nullptr);
    frames(2);
    EXPECT_EQ(view->containerPosition(), ccp(96, 0));
    frames(60);
    EXPECT_EQ(view->containerPosition(), ccp(0, 0));
}

TEST_F(World_LGCCScrollView, RelocationSnapsToTheNearestStep)
{
    struct Case {
        CGSize step;
        float x, expected;
    };
    // Each axis rounds to the nearest multiple of its step: -130 is 1.3 steps and gives -100, -160
    // gives -200. A step of 0 leaves its axis alone, hence y stays 7. The result isn't held to the
    // content bounds, as 70 gives 100 although the largest position is 0.
    const Case cases[] = {
        { CGSizeMake(100, 0), -130, -100 },
        { CGSizeMake(100, 0), -160, -200 },
        { CGSizeMake(100, 0), -300, -300 },
        { CGSizeMake(100, 0), 30, 0 }, // short of the inset, as while bouncing
        { CGSizeMake(100, 0), 70, 100 },
        { CGSizeMake(0, 0), -130, -130 },
    };
    for (const Case& c : cases) {
        view->setScrollStep(c.step);
        CGPoint snapped = view->nearestStepPointWithPoint(ccp(c.x, 7));
        EXPECT_NEAR(snapped.x, c.expected, 1e-4) << c.x;
        EXPECT_EQ(snapped.y, 7) << c.x;
    }
    view->setScrollStep(CGSizeMake(100, 0));
    view->setContainerPosition(ccp(30, -20));
    // Without animation the container is in place at once, with no frame run.
    view->relocateContainer(false);
    EXPECT_NEAR(view->containerPosition().x, 0, 1e-4);
    EXPECT_EQ(view->containerPosition().y, -20);
}

TEST_F(World_LGCCScrollView, OffsetsAreTheContainerPositionLessTheInsetAndTellTheDelegate)
{
    view->setContentInset(CGSizeMake(10, 20));
    // Read after the inset is set, so that only the offset's own call is counted.
    int before = delegate->scrolled;
    view->setContentOffset(ccp(-50, -60));
    // The inset is added to the offset: (-50, -60) + (10, 20) = (-40, -40). The animated move
    // below ends at (-110, -20) + (10, 20) = (-100, 0) in the same way.
    EXPECT_EQ(view->containerPosition(), ccp(-40, -40));
    EXPECT_EQ(view->contentOffset(), ccp(-50, -60));
    EXPECT_EQ(delegate->scrolled, before + 1);

    view->setContentOffset_animated(ccp(-110, -20), true);
    frames(30);
    EXPECT_EQ(view->containerPosition(), ccp(-100, 0));
    EXPECT_GT(delegate->scrolled, before + 10);
    int after = delegate->scrolled;
    frames(5);
    EXPECT_EQ(delegate->scrolled, after) << "the animation's frames end with it";

    Ref<CCNode> child = CCNode::node();
    view->addChild(child);
    // Children go into the container, so they move with it, and their anchor is set to the corner.
    EXPECT_EQ(child->parent(), view->container_());
    EXPECT_EQ(child->anchorPoint(), ccp(0, 0));
    EXPECT_TRUE(child->isRelativeAnchorPoint());
}

namespace {

// The same view taking only the pans of a recogniser on the director's GL view (its own
// touches off); touches are played without frames between them, so no fling moves the
// container meanwhile. Window point (x, y) is GL point (x, 320 - y).
class World_LGCCScrollViewPans : public WorldGestureTest {
protected:
    void SetUp() override
    {
        WorldGestureTest::SetUp();
        view = LGCCScrollView::scrollViewWithViewSize(CGSizeMake(320, 480));
        view->setContentSize(CGSizeMake(1000, 1000));
        // With the view's own touches on as well, one finger could move the container by both
        // routes.
        view->setIsTouchEnabled(false);
        view->onEnter();
        pan = makeRef<platform::PanGestureRecognizer>();
        pan->addTarget_action(*view, &LGCCScrollView::handlePanGesture);
        sceneView->addGestureRecognizer(*pan);
    }
    void TearDown() override
    {
        view->onExit();
        view->cleanup();
        view = nullptr;
        WorldGestureTest::TearDown();
    }

    Ref<LGCCScrollView> view;
    Ref<platform::PanGestureRecognizer> pan;
};

} // namespace

TEST_F(World_LGCCScrollViewPans, APanDragsFromItsOwnFirstPositionEachTimeWhetherTheLastEndedOrWasCancelled)
{
    // In each pan the first 10-point move only gets the pan recognised; the second one scrolls by
    // 10. Each new touch starts far from the last one's end, so a start point left over would
    // show: 200 measured from 90 would be a jump of 110 points.
    auto script = platform::TouchScript::parse("0 down 1 110 220\n0.1 move 1 100 220\n0.2 move 1 90 220\n"
                                               "0.3 up 1 90 220\n"
                                               "1 down 2 210 120\n1.1 move 2 200 120\n1.2 move 2 190 120\n"
                                               "1.3 cancel 2 190 120\n"
                                               "2 down 3 310 120\n2.1 move 3 300 120\n2.2 move 3 290 120\n",
        "pans");
    ASSERT_TRUE(script) << script.error().description();
    script->playUntil(0.2, *window);
    EXPECT_EQ(view->containerPosition(), ccp(-10, 0));
    script->playUntil(0.3, *window);
    EXPECT_FALSE(view->isDragging());

    script->playUntil(1.1, *window);
    EXPECT_EQ(view->containerPosition(), ccp(-10, 0)) << "no jump from where the last pan ended";
    script->playUntil(1.2, *window);
    EXPECT_EQ(view->containerPosition(), ccp(-20, 0));
    script->playUntil(1.3, *window);
    EXPECT_FALSE(view->isDragging()) << "a cancelled pan ends the drag";

    script->playUntil(2.1, *window);
    EXPECT_EQ(view->containerPosition(), ccp(-20, 0)) << "no jump from where the cancelled pan stopped";
    script->playUntil(2.2, *window);
    EXPECT_EQ(view->containerPosition(), ccp(-30, 0));
}
