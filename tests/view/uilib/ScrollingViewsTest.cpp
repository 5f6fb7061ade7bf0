/*
 * Checks two views that turn finger or scroll positions into other state. The parallax view
 * derives a factor for each added scroller from its content width and moves the background ones
 * when the foreground scrolls. The scratch view marks the grid cells a stroke crosses, erases its
 * cover image along the same stroke and tells its delegate about the first touch it accepts.
 * Strokes and touches are passed straight to the view, so the tests control the exact points, and
 * reset() brings back both the cover and the announcements.
 */
#include "UilibTestSupport.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "view/uilib/LParallaxScrollView.h"
#include "view/uilib/LScratchOffView.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

class ScrollingViews : public uilibtest::VirtualTime { };

// The visible size is fixed at 320 x 200, so the content width alone decides how far a scroller
// can travel.
Ref<ScrollView> scrollerOfWidth(float width)
{
    auto scroller = makeRef<ScrollView>(Rect::make(0, 0, 320, 200));
    scroller->setContentSize({ width, 200 });
    return scroller;
}

class ScratchRecorder final : public LScratchOffViewDelegate {
public:
    std::vector<std::string> calls;
    // Makes the delegate reveal the view from inside the started callback, to exercise that
    // re-entrant path.
    bool revealInStart = false;
    void startedScratching(LScratchOffView& view) override
    {
        calls.push_back("started");
        if (revealInStart)
            view.setRevealed(true);
    }
    void bottomViewRevealed(LScratchOffView&) override { calls.push_back("revealed"); }
};

// Lists the marked cells in ascending order, whatever direction the stroke took, which lets a case
// compare against a plain sorted list.
std::vector<int> markedCells(const LScratchOffView& view)
{
    std::vector<int> cells;
    for (size_t i = 0; i < view.scratchBitmask().size(); ++i)
        if (view.scratchBitmask()[i])
            cells.push_back(int(i));
    return cells;
}

// Has the same 200 x 150 size as the scratch view, so one point of the view matches one point of
// the cover.
Ref<View> solidView(Color color)
{
    auto view = makeRef<View>(Rect::make(0, 0, 200, 150));
    view->setBackgroundColor(color);
    return view;
}

} // namespace

TEST_F(ScrollingViews, BackgroundLayersFollowTheForegroundAtTheirRatio)
{
    auto parallax = makeRef<LParallaxScrollView>(Rect::make(0, 0, 320, 200));
    auto front = scrollerOfWidth(960), back = scrollerOfWidth(640), still = scrollerOfWidth(320);
    parallax->addScrollView(*front);
    parallax->addScrollView(*back);
    parallax->addScrollView(*still);
    ASSERT_EQ(parallax->parallaxScrollLayers().size(), 3u);
    // The factor is a layer's travel divided by the foreground's travel. With a 320-point view
    // that is 640 / 640, then (640 - 320) / 640 = 0.5, and 0 / 640 for content no wider than the
    // view.
    EXPECT_FLOAT_EQ(parallax->parallaxScrollLayers()[0]->scrollFactor, 1.0f);
    EXPECT_FLOAT_EQ(parallax->parallaxScrollLayers()[1]->scrollFactor, 0.5f);
    EXPECT_FLOAT_EQ(parallax->parallaxScrollLayers()[2]->scrollFactor, 0.0f);
    // The parallax view occupies the foreground's delegate slot, so a test or caller cannot set
    // another delegate there and keep this arrangement.
    EXPECT_EQ(front->delegate(), parallax.get());
    // Later layers lie behind the earlier ones.
    EXPECT_EQ(parallax->subviews().back().get(), front.get());
    EXPECT_EQ(parallax->subviews().front().get(), still.get());

    front->setContentOffset({ 201, 0 });
    EXPECT_EQ(back->contentOffset(), (Point { 100, 0 })); // 100.5 truncated
    EXPECT_EQ(still->contentOffset(), (Point { 0, 0 }));
}

TEST_F(ScrollingViews, ForegroundAsWideAsTheViewLeavesTheBackgroundStill)
{
    auto parallax = makeRef<LParallaxScrollView>(Rect::make(0, 0, 320, 200));
    auto front = scrollerOfWidth(320), back = scrollerOfWidth(640);
    parallax->addScrollView(*front);
    parallax->addScrollView(*back);
    // The foreground has 320 - 320 = 0 points of travel, which would be the divisor; the factor
    // has to come out as 0 and not as infinity.
    EXPECT_FLOAT_EQ(parallax->parallaxScrollLayers()[1]->scrollFactor, 0.0f);
}

TEST_F(ScrollingViews, AStrokeMarksTheCellsOfItsLine)
{
    struct Case {
        Point from, to;
        std::vector<int> cells; // row * 4 + column
    };
    // Four by three segments on 200 x 150 points make cells 50 points square. The point (190, 140)
    // is in column 3, row 2, so it is cell 2 * 4 + 3 = 11. Starting at x -80 would mean column -2,
    // and nothing is marked until column 0.
    const Case cases[] = {
        { { 10, 10 }, { 190, 140 }, { 0, 5, 6, 11 } }, // (0,0) (1,1) (2,1) (3,2)
        { { 190, 140 }, { 10, 10 }, { 0, 5, 6, 11 } }, // walked from the smaller end either way
        { { 10, 10 }, { 40, 140 }, { 0, 4, 8 } }, // down one column
        { { 60, 60 }, { 60, 60 }, { 5 } }, // a dot
        { { -80, 60 }, { 60, 60 }, { 4, 5 } }, // cells left of the grid skipped
        { { 250, 10 }, { 300, 10 }, {} }, // wholly outside
    };
    for (const Case& c : cases) {
        // Marks stay until a reset, so each case gets a view of its own.
        auto view = makeRef<LScratchOffView>(Rect::make(0, 0, 200, 150));
        view->setNumWidthSegments(4);
        view->setNumHeightSegments(3);
        ASSERT_EQ(view->scratchBitmaskSize(), 12);
        view->updateScratchOffWithLastPoint_andCurrentPoint(c.from, c.to);
        EXPECT_EQ(markedCells(*view), c.cells) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
}

TEST_F(ScrollingViews, ScratchingErasesTheCoverAndResetRestoresIt)
{
    auto view = makeRef<LScratchOffView>(Rect::make(0, 0, 200, 150));
    auto cover = solidView({ 0.8f, 0.8f, 0.8f, 1 });
    auto prize = solidView({ 0.9f, 0.7f, 0.1f, 1 });
    view->setTopView(*cover);
    view->setBottomView(*prize);
    view->setNumWidthSegments(4);
    view->setNumHeightSegments(3);
    ScratchRecorder recorder;
    view->setDelegate(&recorder);

    // Fetches the cover again on each call, so it sees the picture as it is after a stroke or a
    // reset. The fourth byte of a pixel is its alpha: (100, 75) in a 200-wide image is byte (75 *
    // 200 + 100) * 4 + 3 = 60403.
    auto alphaAt = [&](float x, float y) {
        const Image& image = *view->topImage();
        return image.pixels()[(size_t(y) * image.pixelWidth() + size_t(x)) * 4 + 3];
    };
    view->updateScratchOffWithLastPoint_andCurrentPoint({ 20, 75 }, { 180, 75 });
    EXPECT_EQ(alphaAt(100, 75), 0); // under the stroke
    // A 40-point brush along y 75 covers 55 to 95, so row 94 is the last one inside.
    EXPECT_EQ(alphaAt(100, 95 - 1), 0); // within the 40-point brush
    EXPECT_EQ(alphaAt(100, 10), 255); // away from it
    // The stroke ends at x 180 and its cap has a radius of 20, reaching 200.
    EXPECT_EQ(alphaAt(195, 75), 0); // the round cap reaches past the end
    // The stroke must leave the saved copy whole, or the original cover would be lost.
    EXPECT_EQ(view->savedTopImage()->pixels()[(75 * 200 + 100) * 4 + 3], 255);

    view->reset();
    EXPECT_EQ(alphaAt(100, 75), 255);
    EXPECT_TRUE(markedCells(*view).empty());
    EXPECT_FALSE(view->revealed());
}

TEST_F(ScrollingViews, TheFirstEnabledTouchAnnouncesTheReveal)
{
    auto window = makeRef<Window>(Rect::make(0, 0, 320, 480));
    auto view = makeRef<LScratchOffView>(Rect::make(0, 0, 200, 150));
    window->addSubview(*view);
    ScratchRecorder recorder;
    view->setDelegate(&recorder);
    auto touchAt = [&](Point p) {
        auto touch = makeRef<Touch>(*window, p, 0.0);
        // The window does no hit testing here, so the touch has to be given its view by hand.
        touch->setView(view.get());
        view->touchesBegan_withEvent({ touch }, nullptr);
    };

    touchAt({ 10, 10 }); // disabled: nothing
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_TRUE(markedCells(*view).empty());

    view->setEnabled(true);
    touchAt({ 10, 10 });
    touchAt({ 20, 20 });
    // The second touch adds no call: both announcements are made once until a reset.
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "started", "revealed" }));
    EXPECT_EQ(markedCells(*view), (std::vector<int> { 0 }));

    // Resetting arms the announcements again; the recorded calls are cleared separately, as they
    // belong to the recorder.
    view->reset();
    recorder.calls.clear();
    recorder.revealInStart = true; // a delegate that reveals by itself is not told again
    touchAt({ 10, 10 });
    EXPECT_EQ(recorder.calls, (std::vector<std::string> { "started" }));
}
