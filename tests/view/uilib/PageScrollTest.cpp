/*
 * Drives the paging scroller and the loading view in virtual time and checks where their views
 * land. One recorder serves the page controller as both data source and delegate, so a test can
 * compare how many page views were created, which pages were configured and which changes were
 * announced. Scroll offsets select the page and move the indicator, while a scroll begun from the
 * indicator holds such updates back until it finishes. The panel and loading view tests need no
 * recorder and check centring arithmetic, plus the fade that the loading view places on the view
 * it covers.
 */
#include "UilibTestSupport.h"

#include "view/uilib/LLoadingView.h"
#include "view/uilib/LPageScrollController.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

class Pages final : public LPageScrollDataSource, public LPageScrollDelegate {
public:
    int32_t count = 6;
    // Counts creations only, so a page taken back from the pool shows as a setup without a rise
    // here.
    int32_t made = 0;
    std::vector<int32_t> setups;
    std::vector<int32_t> changes;
    std::vector<int32_t> done;
    int32_t numberOfPages() override { return count; }
    Ref<View> createViewForPageScrollController(LPageScrollController&) override
    {
        ++made;
        return makeRef<View>();
    }
    void setupView_forPage(View&, int32_t page) override { setups.push_back(page); }
    // The tests read the recorded changes, so the optional callbacks have to be reported as
    // implemented.
    bool respondsToPageChanged() const override { return true; }
    void pageChanged(int32_t page) override { changes.push_back(page); }
    bool respondsToPageChangeDoneAnimating() const override { return true; }
    void pageChangeDoneAnimating(int32_t page) override { done.push_back(page); }
};

// A 320 x 200 paging scroller with an indicator, its pages from `pages`.
class PageScroll : public uilibtest::VirtualTime {
protected:
    // Declared ahead of the controller so that it is destroyed after the fixture's reference to
    // the controller, which is given its address in SetUp.
    Pages pages;
    Ref<LPageScrollController> controller = makeRef<LPageScrollController>();
    Ref<ScrollView> scroller = makeRef<ScrollView>(Rect::make(0, 0, 320, 200));
    Ref<PageControl> indicator = makeRef<PageControl>(Rect::make(0, 180, 320, 20));

    void SetUp() override
    {
        VirtualTime::SetUp();
        controller->setPagingScrollView(scroller);
        controller->setPageControl(indicator);
        controller->setDataSource(&pages);
        controller->setDelegate(&pages);
        // Set by hand to match the recorder's six pages; the indicator and the data source are
        // separate counts here.
        indicator->setNumberOfPages(6);
        controller->view()->setFrame(Rect::make(0, 0, 320, 200));
        controller->view()->addSubview(*scroller);
        // Lets a little virtual time pass so that the tests start with the pages already built; a
        // refresh is carried out after the pass that asked for it.
        runTo(0.01);
    }
};

} // namespace

TEST_F(PageScroll, ThePageChangesHalfwayBetweenPages)
{
    // Six pages of 320 points each give the content width of 1920.
    EXPECT_EQ(scroller->contentSize(), (Size { 1920, 200 }));
    EXPECT_TRUE(scroller->isPagingEnabled());
    struct Case {
        float offset;
        int32_t page;
    };
    // The offsets sit on both sides of each midpoint: 159 of 320 is still page 0 and 160 is page
    // 1, while 480 is 1.5 pages and already counts as page 2. 1600 is 5 * 320, the last page.
    for (const Case& c :
        { Case { 0, 0 }, Case { 159, 0 }, Case { 160, 1 }, Case { 479, 1 }, Case { 480, 2 }, Case { 1600, 5 } }) {
        pages.changes.clear();
        scroller->setContentOffset({ c.offset, 0 });
        controller->updatePageControl(); // also for an offset the scroller already had
        // Must stop the test when nothing was recorded, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(pages.changes.empty()) << c.offset;
        EXPECT_EQ(pages.changes.back(), c.page) << c.offset;
        EXPECT_EQ(indicator->currentPage(), c.page) << c.offset;
    }
}

TEST_F(PageScroll, ShrinkingPoolsPagesAndGrowingReusesThem)
{
    EXPECT_EQ(pages.made, 6);
    EXPECT_EQ(controller->visiblePages().size(), 6u);
    pages.count = 3;
    // Pages 3 to 5 no longer exist, so their views leave the visible set for the pool instead of
    // being dropped.
    controller->tilePages();
    EXPECT_EQ(controller->visiblePages().size(), 3u);
    EXPECT_EQ(controller->recycledPages().size(), 3u);
    for (const auto& page : controller->visiblePages())
        EXPECT_LT(page->pageIndex, 3);
    // Going from three pages to five takes two views from the pool of three, which leaves one.
    pages.count = 5;
    controller->tilePages();
    EXPECT_EQ(controller->visiblePages().size(), 5u);
    EXPECT_EQ(controller->recycledPages().size(), 1u);
    EXPECT_EQ(pages.made, 6); // no new views
    for (const auto& page : controller->visiblePages())
        EXPECT_EQ(page->view->frame(), Rect::make(320.0f * float(page->pageIndex), 0, 320, 200));

    // Two refreshes in one pass rebuild twice, after it, reconfiguring every page.
    pages.setups.clear();
    controller->refreshView();
    controller->refreshView();
    EXPECT_TRUE(pages.setups.empty());
    runTo(0.02);
    // Five pages configured by two rebuilds make 10 setups; the two requests are not merged into
    // one.
    EXPECT_EQ(pages.setups.size(), 10u);
    EXPECT_EQ(pages.made, 6);
}

TEST_F(PageScroll, AnIndicatorScrollIsNotOverwrittenByItsOwnMovement)
{
    // The indicator moves first and the controller is told afterwards, as when a user taps it.
    indicator->setCurrentPage(3);
    pages.changes.clear();
    controller->changePage(indicator.get());
    // The counter stays up while the scroll runs. Without that hold, pages passed on the way to
    // page 3 would be written back to the indicator.
    EXPECT_EQ(controller->pageControlUsage(), 1);
    runTo(0.2);
    EXPECT_TRUE(pages.changes.empty());
    EXPECT_EQ(indicator->currentPage(), 3);
    runTo(1);
    // Page 3 begins at 3 * 320 = 960. Once there, the counter is released and the end of the
    // animation is reported once.
    EXPECT_EQ(scroller->contentOffset().x, 960);
    EXPECT_EQ(controller->pageControlUsage(), 0);
    EXPECT_EQ(pages.done, (std::vector<int32_t> { 3 }));

    controller->setCurrentPage(9); // beyond the count: ignored
    EXPECT_EQ(scroller->contentOffset().x, 960);
    controller->setCurrentPage(1);
    // No time is run before this check: setting the page on the controller moves the offset at
    // once.
    EXPECT_EQ(scroller->contentOffset().x, 320);
    EXPECT_EQ(controller->currentPage(), 1);
}

TEST(PanelPageScroll, APanelIsCentredInItsPage)
{
    auto controller = makeRef<LPanelPageScrollController>();
    auto scroller = makeRef<ScrollView>(Rect::make(0, 0, 320, 200));
    auto indicator = makeRef<PageControl>(Rect::make(0, 180, 320, 20));
    controller->setPagingScrollView(scroller);
    controller->setPageControl(indicator);
    Ref<LViewController> panels[3];
    for (auto& panel : panels) {
        panel = makeRef<LViewController>();
        panel->view()->setFrame(Rect::make(0, 0, 100, 60));
        controller->addPanel(*panel);
    }
    // The third page starts at 640. Centring adds (320 - 100) / 2 = 110 across, giving 750, and
    // (200 - 60) / 2 = 70 down.
    EXPECT_EQ(panels[2]->view()->frame(), Rect::make(750, 70, 100, 60));
    // Adding a panel raises the indicator's count by itself, so nobody sets it here.
    EXPECT_EQ(indicator->numberOfPages(), 3);
    EXPECT_EQ(controller->viewControllers().size(), 3u);
}

TEST(LoadingView, TheLabelAndSpinnerAreCentredAndFadeIn)
{
    auto covered = makeRef<View>(Rect::make(0, 0, 320, 480));
    LLoadingView& loading = LLoadingView::loadingViewInView(*covered);
    EXPECT_EQ(loading.superview(), covered.get());
    EXPECT_EQ(loading.frame(), Rect::make(0, 0, 320, 480));
    const Rect spinner = loading.activityIndicator()->frame();
    EXPECT_EQ(spinner.size, (Size { 37, 37 }));
    // Label and spinner are centred as one block: 50 + 37 = 87 high, and (480 - 87) / 2 = 196.5,
    // with the label placed at 196. The spinner follows directly below at 196 + 50 = 246.
    EXPECT_EQ(loading.label()->frame(), Rect::make(20, 196, 280, 50));
    EXPECT_FLOAT_EQ(spinner.origin.y, 246);
    EXPECT_FLOAT_EQ(spinner.origin.x + spinner.size.width / 2, 160);
    EXPECT_TRUE(loading.activityIndicator()->isAnimating());
    // The fade belongs to the layer of the covered view, not to that of the loading view.
    EXPECT_NE(covered->layer().animationForKey(LLoadingView::kFadeKey), nullptr);

    // No veil at opacity 0; a black one above it.
    EXPECT_EQ(uilibtest::paintedBox(*uilibtest::drawView(loading), 0).size.width, 0);
    loading.setBackgroundOpacity(0.5f);
    EXPECT_EQ(uilibtest::paintedBox(*uilibtest::drawView(loading), 100), Rect::make(0, 0, 320, 480));

    // Holds a reference across the removal, since leaving the superview could otherwise release
    // the view before it is asked for its superview.
    Ref<LLoadingView> keep { loading };
    // The fade-in uses the same key, so it is cleared first; otherwise the last check would pass
    // on the leftover animation.
    covered->layer().removeAllAnimations();
    loading.removeView();
    EXPECT_EQ(loading.superview(), nullptr);
    EXPECT_NE(covered->layer().animationForKey(LLoadingView::kFadeKey), nullptr);
}
