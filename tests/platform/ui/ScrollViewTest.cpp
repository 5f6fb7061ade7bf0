/*
 * Drives a scroll view with simulated fingers on a virtual clock and checks where it comes to rest
 * and which delegate calls it makes on the way. The fixture puts a 480 x 320 view with tall
 * content into the window and attaches a recorder as its delegate. Tests drag, let the movement
 * settle, then compare the content offset and the recorded calls. An offset grows as the finger
 * moves up or left, so expected values have the opposite sign to the finger's movement.
 */
#include "ControlsTestSupport.h"

#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"

#include <cmath>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Writes the delegate calls in order (every scroll as one "scroll" per run of them).
class ScrollRecorder : public Object, public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView& view) override
    {
        if (!calls.empty() && calls.back() != "scroll")
            calls.push_back("scroll");
        else if (calls.empty())
            calls.push_back("scroll");
        Point p = view.contentOffset();
        // Starts from 0, so it changes only when the content is pulled past its left edge; lowestY
        // does the same for the top.
        lowestX = std::min(lowestX, p.x);
        lowestY = std::min(lowestY, p.y);
    }
    void scrollViewWillBeginDragging(ScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging_willDecelerate(ScrollView& view, bool decelerate) override
    {
        calls.push_back(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
        // Kept at the moment of release, which lets a test separate the distance dragged from the
        // distance coasted.
        releasedAt = view.contentOffset();
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { calls.push_back("didEndScrollingAnimation"); }

    // Each call is followed by a space, the last one too, so expected strings must end with a
    // space.
    std::string joined() const
    {
        std::string text;
        for (const std::string& call : calls)
            text += call + " ";
        return text;
    }
    std::vector<std::string> calls;
    Point releasedAt;
    float lowestX = 0;
    float lowestY = 0;
};

class Controls_ScrollView : public controls_test::VirtualTimeFixture {
protected:
    void SetUp() override
    {
        VirtualTimeFixture::SetUp();
        // As wide as the view, so there is nothing to scroll sideways; vertically the offset can
        // run from 0 to 5000 - 320 = 4680.
        scroll->setContentSize({ 480, 5000 });
        scroll->setDelegate(recorder.get());
        window->addSubview(*scroll);
    }
    // False when the view is still moving as runUntil() gives up, hence the ASSERT_TRUE around the
    // calls.
    bool settle()
    {
        return runUntil([&] { return !scroll->isMoving(); });
    }

    Ref<ScrollView> scroll = makeRef<ScrollView>(Rect::make(0, 0, 480, 320));
    Ref<ScrollRecorder> recorder = makeRef<ScrollRecorder>();
};

TEST_F(Controls_ScrollView, AFlingDeceleratesToWhereTheReleaseSpeedCarriesIt)
{
    // 20 points a frame upwards: the content moves down at 1200 points per second.
    drag({ 200, 300 }, { 200, 180 }, 6);
    EXPECT_EQ(recorder->joined(), "willBeginDragging scroll didEndDragging(decelerate) willBeginDecelerating ");
    EXPECT_FLOAT_EQ(recorder->releasedAt.y, 100); // the first 20 points only start the drag
    ASSERT_TRUE(settle());
    // v(t) = v0 r^(1000 t) runs until it falls under the stop speed.
    double k = -1000 * std::log(double(ScrollViewDecelerationRateNormal));
    double expected = 100 + (1200 - ScrollView::kStopSpeed) / k;
    EXPECT_NEAR(scroll->contentOffset().y, expected, 0.5);
    EXPECT_EQ(scroll->contentOffset().x, 0);
    EXPECT_EQ(recorder->calls.back(), "didEndDecelerating");
    // The four calls up to the release, then one entry for the whole run of coasting scrolls and
    // one for the end.
    EXPECT_EQ(recorder->calls.size(), 6u); // ... scroll didEndDecelerating
}

TEST_F(Controls_ScrollView, AFlingPastTheEndStopsThereWithOrWithoutBouncing)
{
    for (bool bounces : { true, false }) {
        recorder->calls.clear();
        // Reset for each pass, or the overshoot from the bouncing pass would fail the pass without
        // bouncing.
        recorder->lowestY = 0;
        scroll->setBounces(bounces);
        scroll->setContentOffset({ 0, 300 });
        // The finger covers at most 180 of the 300 points to the top, so it is the fling that
        // reaches the edge.
        drag({ 200, 100 }, { 200, 280 }, 6); // 30 points a frame towards the top
        ASSERT_TRUE(settle());
        EXPECT_EQ(scroll->contentOffset().y, 0) << bounces;
        if (bounces)
            EXPECT_LT(recorder->lowestY, -5) << "went past the top before coming back";
        else
            EXPECT_EQ(recorder->lowestY, 0) << "never past the top";
        EXPECT_EQ(recorder->calls.back(), "didEndDecelerating");
    }
}

TEST_F(Controls_ScrollView, APagingViewSettlesOnOnePageFromWhereTheDragBegan)
{
    // Four pages, so the last page starts at 1440, and no height to spare, so the vertical offset
    // stays 0.
    scroll->setContentSize({ 480 * 4, 320 });
    scroll->setPagingEnabled(true);
    struct Case {
        float startPage;
        float dx; // finger movement
        int frames;
        float endPage;
    };
    // Half a page is 240 points. Over 80 frames the finger is slow and distance decides: 200 goes
    // back, 260 goes on. Over 3 frames speed decides: 60 points, an eighth of a page, is enough to
    // turn it.
    const Case cases[] = {
        { 0, -200, 80, 0 }, // slow, less than half: back
        { 0, -260, 80, 1 }, // slow, past half: on
        { 1, -60, 3, 2 }, // short and fast: a flick turns the page
        { 1, 60, 3, 0 }, { 0, -470, 3, 1 }, // a hard flick still turns one page only
        { 3, -200, 3, 3 }, // nothing past the last page
    };
    for (const Case& c : cases) {
        // Without animation, so each case starts at rest on its page whatever the case before
        // left.
        scroll->setContentOffset_animated({ c.startPage * 480, 0 }, false);
        drag({ 400, 160 }, { 400 + c.dx, 160 }, c.frames);
        ASSERT_TRUE(settle());
        EXPECT_EQ(scroll->contentOffset().x, c.endPage * 480) << c.startPage << " " << c.dx;
        EXPECT_EQ(scroll->contentOffset().y, 0);
    }
}

TEST_F(Controls_ScrollView, AnAnimatedScrollEndsOnItsTargetWithOneCall)
{
    scroll->setContentOffset_animated({ 0, 1000 }, true);
    // Halfway through the animation the offset must lie strictly between start and target, which a
    // jump straight to the target would fail.
    runFor(ScrollView::kSettleDuration / 2);
    EXPECT_GT(scroll->contentOffset().y, 0);
    EXPECT_LT(scroll->contentOffset().y, 1000);
    ASSERT_TRUE(settle());
    EXPECT_EQ(scroll->contentOffset().y, 1000);
    EXPECT_EQ(recorder->joined(), "scroll didEndScrollingAnimation ");

    // Into view: the least scroll that shows the rectangle.
    scroll->scrollRectToVisible_animated(Rect::make(0, 1500, 100, 50), false);
    // The rectangle lies below what shows, so its bottom edge, 1500 + 50, is brought to the bottom
    // of the 320-point view.
    EXPECT_EQ(scroll->contentOffset().y, 1550 - 320);
    scroll->scrollRectToVisible_animated(Rect::make(0, 1400, 100, 50), false);
    // At 1230 the view shows 1230 to 1550, which holds 1400 to 1450 whole, so nothing moves.
    EXPECT_EQ(scroll->contentOffset().y, 1230) << "already in view";
    scroll->scrollRectToVisible_animated(Rect::make(0, 1100, 100, 50), false);
    // Coming from below, the least scroll puts the rectangle's top edge at the top of the view.
    EXPECT_EQ(scroll->contentOffset().y, 1100);
}

TEST_F(Controls_ScrollView, ADragThatBeginsOnAButtonCancelsItsPressButATapPressesIt)
{
    auto button = makeRef<Control>(Rect::make(100, 100, 200, 60));
    scroll->addSubview(*button);
    std::string events;
    button->addBlock_forControlEvents([&](Control&, Event*) { events += "down "; }, ControlEventTouchDown);
    button->addBlock_forControlEvents([&](Control&, Event*) { events += "upInside "; }, ControlEventTouchUpInside);
    button->addBlock_forControlEvents([&](Control&, Event*) { events += "cancel "; }, ControlEventTouchCancel);

    down({ 150, 120 });
    clock.advance(0.1);
    // Two points of movement are too few to begin a drag, so the button still gets its tap.
    up({ 152, 122 });
    EXPECT_EQ(events, "down upInside ");
    EXPECT_EQ(scroll->contentOffset().y, 0);

    events.clear();
    drag({ 150, 150 }, { 150, 60 }, 6);
    EXPECT_EQ(events, "down cancel ");
    EXPECT_FALSE(button->isHighlighted());
    // The finger moves 90 points in steps of 15; even with the first step spent on starting the
    // drag, 75 remain.
    EXPECT_GT(scroll->contentOffset().y, 60);
    ASSERT_TRUE(settle());

    // A finger that catches moving content only stops it.
    events.clear();
    drag({ 150, 300 }, { 150, 100 }, 4);
    runFor(0.1);
    ASSERT_TRUE(scroll->isDecelerating());
    // The button's frame is in content coordinates, so the current offset is added: it then covers
    // 170 to 230 in the window, and the finger comes down at 200.
    button->setFrame(Rect::make(100, scroll->contentOffset().y + 170, 200, 60)); // under the finger
    Point local { 150, 200 };
    down(local);
    EXPECT_FALSE(scroll->isMoving());
    up(local);
    EXPECT_FALSE(scroll->isMoving());
    // The touch that stops the movement is used up by that: the button below hears neither a press
    // nor a cancel.
    EXPECT_EQ(events, "");
}

TEST_F(Controls_ScrollView, IndicatorsShowWhereTheContentIsWhileItMovesAndHideAfter)
{
    // The last argument keeps the finger down, so the indicator can be looked at in mid-drag; up()
    // follows further on.
    drag({ 200, 300 }, { 200, 100 }, 5, false);
    View* bar = scroll->verticalScrollIndicator();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(scroll->horizontalScrollIndicator(), nullptr) << "nothing to scroll sideways";
    Rect r = bar->frame();
    EXPECT_GT(r.size.height, 16);
    // The bar's share of the view is the view's share of the content: 320 * 320 / 5000 is about
    // 20.5 points, with one point of slack.
    EXPECT_LT(r.size.height, 320 * 320 / 5000.0f + 1);
    // In content coordinates, inside what shows, on the right edge.
    EXPECT_GE(r.origin.y, scroll->contentOffset().y);
    EXPECT_LE(r.maxY(), scroll->contentOffset().y + 320);
    EXPECT_GT(r.origin.x, 470);
    // Last among the subviews, so it is drawn above the content.
    EXPECT_EQ(scroll->subviews().back().get(), bar);
    up({ 200, 100 });
    ASSERT_TRUE(settle());
    EXPECT_TRUE(bar->isHidden());

    scroll->flashScrollIndicators();
    EXPECT_FALSE(bar->isHidden());
    runFor(1);
    EXPECT_TRUE(bar->isHidden());
}

class TapCounter : public Object {
public:
    void tapped(GestureRecognizer& recognizer)
    {
        // Counts only finished taps, so an action sent for another state would not raise the
        // number.
        if (recognizer.state() == GestureRecognizerState::Recognized)
            ++taps;
    }
    int taps = 0;
};

TEST_F(Controls_ScrollView, RecognisersOnTheContentGetItsTapsAndTheInnermostScrollViewDrags)
{
    auto page = View::viewWithFrame(Rect::make(0, 0, 480, 600));
    auto tap = makeRef<TapGestureRecognizer>();
    auto counter = makeRef<TapCounter>();
    tap->addTarget_action(*counter, &TapCounter::tapped);
    page->addGestureRecognizer(*tap);
    scroll->addSubview(*page);
    down({ 100, 100 });
    clock.advance(0.1);
    up({ 100, 100 });
    EXPECT_EQ(counter->taps, 1);
    drag({ 100, 300 }, { 100, 100 }, 5);
    EXPECT_EQ(counter->taps, 1) << "a drag is no tap";
    EXPECT_GT(scroll->contentOffset().y, 100);
    ASSERT_TRUE(settle());

    // A sideways pager inside: a sideways drag turns its page, the outer view stays.
    auto pager = makeRef<ScrollView>(Rect::make(0, scroll->contentOffset().y, 480, 200));
    pager->setContentSize({ 960, 200 });
    pager->setPagingEnabled(true);
    scroll->addSubview(*pager);
    float outer = scroll->contentOffset().y;
    drag({ 400, 100 }, { 150, 100 }, 5);
    ASSERT_TRUE(runUntil([&] { return !pager->isMoving() && !scroll->isMoving(); }));
    EXPECT_EQ(pager->contentOffset().x, 480);
    EXPECT_EQ(scroll->contentOffset().y, outer);
    // An upward drag on it is the outer view's.
    drag({ 300, 150 }, { 300, 50 }, 5);
    ASSERT_TRUE(runUntil([&] { return !pager->isMoving() && !scroll->isMoving(); }));
    // The pager's content is no taller than its frame, so it has nowhere to go vertically and must
    // keep its page.
    EXPECT_EQ(pager->contentOffset().x, 480);
    EXPECT_GT(scroll->contentOffset().y, outer + 50);
}

} // namespace
