/*
 * Drives edge drawers with a simulated finger and checks where each one rests. A drawer has a
 * closed, a peek and an open position along its axis; pressing makes it peek, dragging moves it
 * between the limits, and releasing settles it at one end. The manager creates the drawers, keeps
 * track of the one in front, closes them on a swipe and can push them off the screen. Touches are
 * mostly handed straight to a drawer or to the manager, and only the pass-through test goes
 * through the window's hit testing.
 */
#include "UilibTestSupport.h"

#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "view/uilib/LTabManagerController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// A window holding a 320 x 480 manager, with a finger to drive the drawers.
class TabDrawers : public uilibtest::VirtualTime {
protected:
    Ref<Window> window = makeRef<Window>(Rect::make(0, 0, 320, 480));
    Ref<LTabManagerController> manager = makeRef<LTabManagerController>(Rect::make(0, 0, 320, 480));
    // The same touch lives from down to up, so a move is judged against that touch's own earlier
    // position; down() must come before move() and up().
    Ref<Touch> finger;

    void SetUp() override
    {
        VirtualTime::SetUp();
        window->addSubview(*manager->view());
    }
    // Calls the handler directly, so the point need not lie on the target for the touch to reach
    // it.
    void down(Responder& target, Point p)
    {
        finger = makeRef<Touch>(*window, p, now());
        target.touchesBegan_withEvent({ finger }, nullptr);
    }
    void move(Responder& target, Point p)
    {
        finger->moveTo(p, now());
        target.touchesMoved_withEvent({ finger }, nullptr);
    }
    void up(Responder& target) { target.touchesEnded_withEvent({ finger }, nullptr); }
    static float x(LTabViewController& tab) { return tab.view()->frame().origin.x; }
};

} // namespace

TEST_F(TabDrawers, EachEdgeGetsItsGeometry)
{
    struct Case {
        LTabType type;
        float closed, peek, open;
        Rect frame, container, grip;
    };
    // A left drawer with a 200-point container is 225 wide: a 205-point body plus a 20-point grip.
    // Closed at -200 it leaves 25 points showing, the peek adds 10, and open is 0. The far edges
    // mirror this: 320 - 25 = 295 closed and 320 - 225 = 95 open. The grip takes 24% of the edge,
    // centred: 480 * 0.24 = 115.2, starting at (480 - 115.2) / 2 = 182.4.
    const Case cases[] = {
        { kLTabTypeLeft, -200, -190, 0, Rect::make(-200, 0, 225, 480), Rect::make(0, 0, 205, 480),
            Rect::make(205, 182.4f, 20, 115.2f) },
        { kLTabTypeRight, 295, 285, 95, Rect::make(295, 0, 225, 480), Rect::make(20, 0, 205, 480),
            Rect::make(0, 182.4f, 20, 115.2f) },
        { kLTabTypeTop, -100, -90, 0, Rect::make(0, -100, 320, 125), Rect::make(0, 0, 320, 105),
            Rect::make(121.6f, 105, 76.8f, 20) },
        { kLTabTypeBottom, 455, 445, 355, Rect::make(0, 455, 320, 125), Rect::make(0, 20, 320, 105),
            Rect::make(121.6f, 0, 76.8f, 20) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Relies on the left and right types having the lowest enumerator values; reordering the
        // enum would give the wrong container size.
        const bool horizontal = c.type <= kLTabTypeRight;
        auto& tab = manager->addTabWithOffset_containerHeight_tabType(0, horizontal ? 200 : 100, c.type);
        EXPECT_FLOAT_EQ(tab.minPosition(), c.closed);
        EXPECT_FLOAT_EQ(tab.peekPosition(), c.peek);
        EXPECT_FLOAT_EQ(tab.maxPosition(), c.open);
        EXPECT_EQ(tab.view()->frame(), c.frame);
        // Compares with a tolerance, because values such as 182.4 and 76.8 have no exact binary
        // form and depend on how they are computed.
        auto near = [](const Rect& a, const Rect& b) {
            return std::abs(a.origin.x - b.origin.x) < 0.01f && std::abs(a.origin.y - b.origin.y) < 0.01f
                && std::abs(a.size.width - b.size.width) < 0.01f && std::abs(a.size.height - b.size.height) < 0.01f;
        };
        EXPECT_TRUE(near(tab.tabView()->containerBounds(), c.container));
        EXPECT_TRUE(near(tab.tabView()->tabBounds(), c.grip));
        EXPECT_EQ(tab.tabView()->points().size(), 8u);
        EXPECT_FLOAT_EQ(tab.tabView()->cornerRadius, 7);
        EXPECT_TRUE(tab.tabIsHidden());
        EXPECT_FALSE(tab.tabIsOut());
    }
}

TEST_F(TabDrawers, ATapPeeksThenOpensAndASecondTapCloses)
{
    auto& tab = manager->addTabWithOffset_containerHeight_tabType(0, 200, kLTabTypeLeft);
    // The closed drawer's grip covers x 5 to 25 around the middle of the edge, so this point is on
    // it. Pressing alone moves the drawer 10 points out and makes it the front one.
    down(tab, { 10, 240 });
    EXPECT_FLOAT_EQ(x(tab), -190);
    EXPECT_EQ(manager->frontActiveController(), &tab);
    up(tab);
    EXPECT_FLOAT_EQ(x(tab), 0); // the model value at once; the slide takes 0.3 s
    EXPECT_TRUE(ViewAnimation::areAnimationsRunningOnView(*tab.view()));
    runTo(0.31);
    EXPECT_FALSE(ViewAnimation::areAnimationsRunningOnView(*tab.view()));
    EXPECT_TRUE(tab.tabIsOut());

    // With the drawer open the grip lies at x 205 to 225, so the second tap has to land there.
    down(tab, { 215, 240 });
    up(tab);
    EXPECT_FLOAT_EQ(x(tab), -200);
    EXPECT_EQ(manager->frontActiveController(), nullptr);
}

TEST_F(TabDrawers, DraggingFollowsTheFingerAndSticksWhenOpen)
{
    auto& tab = manager->addTabWithOffset_containerHeight_tabType(0, 200, kLTabTypeLeft);
    down(tab, { 15, 240 });
    move(tab, { 60, 240 });
    // The finger's position sets the drawer, not its distance from the press: 60 - 10 = 50 points
    // past closed is -200 + 50 = -150.
    EXPECT_FLOAT_EQ(x(tab), -150);
    // Here c is 15 - 10 = 5, which would mean -195, short of the -190 peek position; the drawer
    // keeps its place.
    move(tab, { 15, 240 }); // c = 5: stays
    EXPECT_FLOAT_EQ(x(tab), -150);
    // 300 - 10 = 290 exceeds the 200 points of travel, so the position is held at the open limit.
    move(tab, { 300, 240 });
    EXPECT_FLOAT_EQ(x(tab), 0);

    auto& right = manager->addTabWithOffset_containerHeight_tabType(0, 200, kLTabTypeRight);
    down(right, { 305, 100 });
    EXPECT_FLOAT_EQ(x(right), 285);
    move(right, { 200, 100 });
    EXPECT_FLOAT_EQ(x(right), 190);
    // The right drawer's edge follows at the finger's x less 10; 20 - 10 = 10 is beyond the open
    // limit and is held at 95.
    move(right, { 20, 100 });
    EXPECT_FLOAT_EQ(x(right), 95);
}

TEST_F(TabDrawers, TheLastMoveDecidesBetweenOpeningAndClosing)
{
    struct Case {
        LTabType type;
        float lastMove; // along the axis, towards the screen's middle when positive
        bool startOpen;
        float expected;
    };
    // The turning point lies between 13 and 14 points for the last move. How far the drawer is
    // already out does not decide it: a finger at 138 has the left drawer well past halfway, yet a
    // last move of 13 closes it.
    const Case cases[] = {
        { kLTabTypeLeft, 14, false, 0 },
        { kLTabTypeLeft, 13, false, -200 },
        { kLTabTypeLeft, -20, false, -200 },
        { kLTabTypeLeft, 13, true, 0 }, // already open: stays
        { kLTabTypeRight, 14, false, 95 }, // moving left opens a right drawer
        { kLTabTypeRight, 13, false, 295 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.lastMove << " " << c.startOpen);
        // A new manager for each case keeps an earlier drawer's state out of the next one.
        auto fresh = makeRef<LTabManagerController>(Rect::make(0, 0, 320, 480));
        window->addSubview(*fresh->view());
        auto& tab = fresh->addTabWithOffset_containerHeight_tabType(0, 200, c.type);
        const bool left = c.type == kLTabTypeLeft;
        const float sign = left ? 1 : -1;
        // An open start is reached by dragging, not by show(): from 250 the first move goes to
        // 255, and 245 points of travel is past the limit of 200, so the drawer is open before the
        // last move.
        const float start = c.startOpen ? (left ? 250 : 70) : (left ? 120 : 200);
        down(tab, { start, 240 });
        move(tab, { start + sign * 5, 240 });
        // The preceding 5-point step separates the last move from the whole drag, so the two
        // cannot be confused.
        move(tab, { start + sign * (5 + c.lastMove), 240 });
        up(tab);
        EXPECT_FLOAT_EQ(x(tab), c.expected);
        fresh->view()->removeFromSuperview();
    }
}

TEST_F(TabDrawers, ClosingTheFrontDrawerBringsTheOtherOpenOneToFront)
{
    auto& first = manager->addTabWithOffset_containerHeight_tabType(0, 200, kLTabTypeLeft);
    auto& second = manager->addTabWithOffset_containerHeight_tabType(0, 100, kLTabTypeTop);
    first.show();
    second.show();
    // The front order is announced explicitly here, the second drawer last, so that it is the
    // front one when dismissed.
    manager->notifyTabBroughtToFront(first);
    manager->notifyTabBroughtToFront(second);
    EXPECT_EQ(manager->frontActiveController(), &second);
    second.dismiss(false);
    EXPECT_EQ(manager->frontActiveController(), &first);
    first.dismiss(false);
    EXPECT_EQ(manager->frontActiveController(), nullptr);
}

TEST_F(TabDrawers, TouchesOutsideEveryDrawerPassThrough)
{
    auto behind = makeRef<View>(Rect::make(0, 0, 320, 480));
    // Inserted at index 0, below the manager's view, so it is hit only where the manager lets a
    // touch through.
    window->insertSubview_atIndex(*behind, 0);
    auto& tab = manager->addTabWithOffset_containerHeight_tabType(0, 200, kLTabTypeLeft);
    EXPECT_EQ(window->hitTest_withEvent({ 160, 240 }, nullptr), behind.get());
    EXPECT_EQ(window->hitTest_withEvent({ 15, 240 }, nullptr), tab.view()); // the grip
    // The point is inside the drawer's frame, which reaches x 25, but beyond the body's end at x 5
    // and above the grip's start at y 182.4. Testing the frame alone would swallow it.
    EXPECT_EQ(window->hitTest_withEvent({ 15, 100 }, nullptr), behind.get()); // beside the grip
    EXPECT_EQ(window->hitTest_withEvent({ 3, 100 }, nullptr), tab.view()); // the lip
}

TEST_F(TabDrawers, ASwipeTowardsAnEdgeClosesItsDrawersAndHideSendsThemAway)
{
    auto& left = manager->addTabWithOffset_containerHeight_tabType(0, 200, kLTabTypeLeft);
    auto& bottom = manager->addTabWithOffset_containerHeight_tabType(0, 100, kLTabTypeBottom);
    left.show();
    bottom.show();
    // The swipe is given to the manager itself. Moving 20 points left closes the left drawer and
    // leaves the bottom one open at 480 - 125 = 355.
    down(*manager, { 200, 200 });
    move(*manager, { 180, 200 });
    up(*manager);
    EXPECT_FLOAT_EQ(x(left), -200);
    EXPECT_FLOAT_EQ(bottom.view()->frame().origin.y, 355);

    manager->hideTabs(false);
    // Hiding removes the visible lip and grip as well: the left drawer moves out by its full 225
    // points and the bottom one to the screen's height.
    EXPECT_FLOAT_EQ(x(left), -225);
    EXPECT_FLOAT_EQ(bottom.view()->frame().origin.y, 480);
    manager->showTabs(false);
    EXPECT_FLOAT_EQ(x(left), -200);
    // Showing the drawers returns them to their closed positions; the bottom one was open before
    // it was hidden and still comes back at 455.
    EXPECT_FLOAT_EQ(bottom.view()->frame().origin.y, 455);
}
