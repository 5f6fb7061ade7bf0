/*
 * Pages a scroll view with two arrows and checks its offset, the arrows' enabled state and the
 * pages told to the delegate. The clock is virtual, so a test can stop in the middle of a scroll.
 * The fixture wires the controller by hand, and the width of the content decides whether there is
 * anything to page.
 */
#include "UilibTestSupport.h"

#include "view/uilib/LArrowScrollController.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

class ArrowPages final : public LArrowScrollControllerDelegate {
public:
    std::vector<int32_t> pages;
    void pageChanged(int32_t page) override { pages.push_back(page); }
};

class ArrowScroll : public uilibtest::VirtualTime {
protected:
    Ref<LArrowScrollController> controller = makeRef<LArrowScrollController>();
    Ref<LFrame> frames[2] = { makeRef<LFrame>(Rect::make(0, 0, 20, 30)), makeRef<LFrame>(Rect::make(0, 0, 20, 30)) };
    Ref<LButton> buttons[2]
        = { makeRef<LButton>(Rect::make(0, 0, 20, 30)), makeRef<LButton>(Rect::make(0, 0, 20, 30)) };
    ArrowPages delegate;

    void setUpWithContent(float width)
    {
        controller->view()->setFrame(Rect::make(0, 0, 300, 100));
        controller->scrollView()->setContentSize({ width, 100 });
        for (int i = 0; i < 2; ++i)
            buttons[i]->setParentFrame(frames[i].get());
        controller->setLeftArrowFrame(frames[0]);
        controller->setRightArrowFrame(frames[1]);
        controller->setLeftArrowButton(buttons[0]);
        controller->setRightArrowButton(buttons[1]);
        controller->setDelegate(&delegate);
        // Comes last: the arrows' state depends on the sizes, frames and buttons set above.
        controller->refreshView();
    }
};

} // namespace

TEST_F(ArrowScroll, ArrowsPageToTheEndIgnoringTapsDuringTheAnimation)
{
    // Three pages of 300, at offsets 0, 300 and 600. The left arrow is off at the first and the
    // right one at the last.
    setUpWithContent(900);
    EXPECT_TRUE(controller->scrollView()->isPagingEnabled());
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_TRUE(buttons[1]->isEnabled());
    EXPECT_EQ(frames[1]->points().size(), 3u);

    controller->rightArrowClicked();
    runTo(0.1);
    controller->rightArrowClicked(); // ignored: the first scroll still runs
    runTo(1);
    EXPECT_EQ(controller->scrollView()->contentOffset().x, 300);
    // A single entry: the ignored tap did not reach the delegate either.
    EXPECT_EQ(delegate.pages, (std::vector<int32_t> { 1 }));
    EXPECT_FALSE(controller->isScrolling());
    EXPECT_TRUE(buttons[0]->isEnabled());

    controller->rightArrowClicked();
    runTo(2);
    EXPECT_EQ(controller->scrollView()->contentOffset().x, 600);
    EXPECT_FALSE(buttons[1]->isEnabled());
    EXPECT_EQ(delegate.pages, (std::vector<int32_t> { 1, 2 }));
}

TEST_F(ArrowScroll, ContentNoWiderThanTheViewDisablesBothArrows)
{
    // Content exactly as wide as the view is the limit case: one page, so nothing to scroll to.
    setUpWithContent(300);
    EXPECT_FALSE(controller->scrollView()->isPagingEnabled());
    EXPECT_FALSE(buttons[0]->isEnabled());
    EXPECT_FALSE(buttons[1]->isEnabled());
}
