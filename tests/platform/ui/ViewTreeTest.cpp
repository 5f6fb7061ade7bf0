/*
 * Checks the view tree itself: the order of subviews, links to superview and window, ownership,
 * resizing, layout and redraw marks. Order is read as a string of tags from back to front, and the
 * resizing and content placement rules are tables of one fixed starting geometry with the expected
 * rectangle. The layout test uses a view that counts its own layout passes, so that unneeded
 * passes show up as well as missing ones.
 */
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// Joins the tags from the back subview to the front one. The tags used are single digits, so "312"
// can be read in only one way.
std::string tagsOf(const View& view)
{
    std::string out;
    for (const Ref<View>& child : view.subviews())
        out += std::to_string(child->tag());
    return out;
}

TEST(View, SubviewOrderFollowsInsertionsAndMoves)
{
    auto parent = makeRef<View>();
    std::vector<Ref<View>> views;
    for (int tag = 1; tag <= 4; ++tag) {
        views.push_back(makeRef<View>());
        views.back()->setTag(tag);
    }
    parent->addSubview(*views[0]);
    parent->addSubview(*views[1]);
    // views[i] carries tag i + 1, so this puts tag 3 just behind tag 1.
    parent->insertSubview_belowSubview(*views[2], *views[0]);
    EXPECT_EQ(tagsOf(*parent), "312");
    parent->insertSubview_aboveSubview(*views[3], *views[2]);
    EXPECT_EQ(tagsOf(*parent), "3412");
    parent->bringSubviewToFront(*views[2]);
    EXPECT_EQ(tagsOf(*parent), "4123");
    parent->sendSubviewToBack(*views[1]);
    EXPECT_EQ(tagsOf(*parent), "2413");
    parent->addSubview(*views[1]); // already there: moves to the top
    EXPECT_EQ(tagsOf(*parent), "4132");
    // The indices count from the back: the first and last of "4132" change places and give "2134".
    parent->exchangeSubviewAtIndex_withSubviewAtIndex(0, 3);
    EXPECT_EQ(tagsOf(*parent), "2134");
    // Tag 4 is already in the parent, so it moves instead of appearing twice.
    parent->insertSubview_atIndex(*views[3], 0);
    EXPECT_EQ(tagsOf(*parent), "4213");

    // Moving a view to another superview takes it out of the first.
    auto other = makeRef<View>();
    other->addSubview(*views[0]);
    EXPECT_EQ(tagsOf(*parent), "423");
    EXPECT_EQ(views[0]->superview(), other.get());
    views[0]->removeFromSuperview();
    EXPECT_EQ(views[0]->superview(), nullptr);
    EXPECT_TRUE(other->subviews().empty());
}

TEST(View, TagsAndWindowsReachTheWholeSubtree)
{
    auto window = Window::windowWithFrame(Rect::make(0, 0, 480, 320));
    auto branch = makeRef<View>();
    auto leaf = makeRef<View>();
    leaf->setTag(7);
    branch->addSubview(*leaf);
    // A branch outside a window has none to report. Adding or removing the branch alone must
    // change the answer for the leaf below it.
    EXPECT_EQ(leaf->window(), nullptr);
    window->addSubview(*branch);
    EXPECT_EQ(leaf->window(), window.get());
    EXPECT_EQ(window->viewWithTag(7), leaf.get());
    EXPECT_EQ(window->viewWithTag(8), nullptr);
    EXPECT_TRUE(leaf->isDescendantOfView(*window));
    branch->removeFromSuperview();
    EXPECT_EQ(leaf->window(), nullptr);
    EXPECT_FALSE(leaf->isDescendantOfView(*window));
}

TEST(View, SubviewsOutliveTheirSuperviewSafely)
{
    auto leaf = makeRef<View>();
    {
        auto parent = makeRef<View>();
        parent->addSubview(*leaf);
        // One reference is the test's own, the other the parent's list of subviews.
        EXPECT_EQ(leaf->retainCount(), 2u);
    }
    // The parent is gone, so it must have cleared the link back to itself; otherwise the leaf
    // would point at a destroyed view.
    EXPECT_EQ(leaf->superview(), nullptr);
    EXPECT_EQ(leaf->retainCount(), 1u);
}

// One row: the mask and where it should leave the child.
struct AutoresizeCase {
    uint32_t mask;
    Rect expected; // the child (100, 100, 100, 50) after its 400 x 300 parent becomes 600 x 400
};

class ViewAutoresizeTable : public testing::TestWithParam<AutoresizeCase> { };

TEST_P(ViewAutoresizeTable, ChildFollowsItsMask)
{
    auto parent = View::viewWithFrame(Rect::make(0, 0, 400, 300));
    auto child = View::viewWithFrame(Rect::make(100, 100, 100, 50));
    child->setAutoresizingMask(GetParam().mask);
    parent->addSubview(*child);
    // The parent grows by 200 in width and 100 in height. The child must already be in it, as the
    // change of size is what moves the child.
    parent->setFrame(Rect::make(0, 0, 600, 400));
    Rect f = child->frame(), e = GetParam().expected;
    EXPECT_NEAR(f.origin.x, e.origin.x, 1e-3);
    EXPECT_NEAR(f.origin.y, e.origin.y, 1e-3);
    EXPECT_NEAR(f.size.width, e.size.width, 1e-3);
    EXPECT_NEAR(f.size.height, e.size.height, 1e-3);
}

// Across, the starting parts are left 100, width 100 and right 200; down, they are top 100, height
// 50 and bottom 150. A single flexible part takes all the growth. With left and right flexible,
// the left gets 200 * 100 / 300 = 66.7. In the last row top and height share 100 as 66.7 and 33.3.
INSTANTIATE_TEST_SUITE_P(View, ViewAutoresizeTable,
    testing::Values(AutoresizeCase { ViewAutoresizingNone, Rect::make(100, 100, 100, 50) },
        AutoresizeCase { ViewAutoresizingFlexibleLeftMargin, Rect::make(300, 100, 100, 50) },
        AutoresizeCase { ViewAutoresizingFlexibleWidth, Rect::make(100, 100, 300, 50) },
        AutoresizeCase { ViewAutoresizingFlexibleRightMargin, Rect::make(100, 100, 100, 50) },
        AutoresizeCase { ViewAutoresizingFlexibleTopMargin, Rect::make(100, 200, 100, 50) },
        AutoresizeCase { ViewAutoresizingFlexibleHeight, Rect::make(100, 100, 100, 150) },
        AutoresizeCase { ViewAutoresizingFlexibleBottomMargin, Rect::make(100, 100, 100, 50) },
        // Flexible parts share the growth in proportion to their sizes.
        AutoresizeCase { ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleRightMargin,
            Rect::make(100 + 200.0f / 3, 100, 100, 50) },
        AutoresizeCase { ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight
                | ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleTopMargin,
            Rect::make(200, 100 + 200.0f / 3, 200, 50 + 100.0f / 3) }));

TEST(View, AutoresizingCanBeSwitchedOff)
{
    auto parent = View::viewWithFrame(Rect::make(0, 0, 400, 300));
    auto child = View::viewWithFrame(Rect::make(100, 100, 100, 50));
    child->setAutoresizingMask(ViewAutoresizingFlexibleWidth);
    parent->addSubview(*child);
    // Switched off on the parent, so the child's flexible width has no effect.
    parent->setAutoresizesSubviews(false);
    parent->setFrame(Rect::make(0, 0, 600, 400));
    EXPECT_EQ(child->frame(), Rect::make(100, 100, 100, 50));
}

// Counts its layout passes and gives its first subview the left half of its bounds.
class CountingLayoutView : public View {
public:
    using View::View;
    void layoutSubviews() override
    {
        ++layouts;
        // The guard is needed because the nested view in the test is of this class too and has no
        // subviews, so front() would be undefined.
        if (!subviews().empty())
            subviews().front()->setFrame(Rect::make(0, 0, bounds().size.width / 2, bounds().size.height));
    }
    int layouts = 0;
};

TEST(View, LayoutRunsOnlyWhenMarked)
{
    auto view = makeRef<CountingLayoutView>(Rect::make(0, 0, 100, 100));
    auto half = makeRef<CountingLayoutView>();
    view->addSubview(*half);
    // One call covers the whole subtree. The outer view sizes the inner one before the inner one's
    // own pass, so each is laid out only once.
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    EXPECT_EQ(half->layouts, 1);
    EXPECT_EQ(half->frame(), Rect::make(0, 0, 50, 100));
    // Nothing has changed since the last pass, so the count must stay at 1.
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 1);
    view->setBounds(Rect::make(0, 0, 200, 100)); // a new size marks it
    view->layoutIfNeeded();
    EXPECT_EQ(view->layouts, 2);
    EXPECT_EQ(half->frame(), Rect::make(0, 0, 100, 100));
    EXPECT_EQ(half->layouts, 2); // its own size changed too
}

// One row: the mode and where it should put the content.
struct ContentModeCase {
    ViewContentMode mode;
    Rect expected; // content of 50 x 25 in bounds (0, 0, 200, 100)
};

class ViewContentModeTable : public testing::TestWithParam<ContentModeCase> { };

TEST_P(ViewContentModeTable, PlacesContentInBounds)
{
    EXPECT_EQ(contentRectForMode(GetParam().mode, { 50, 25 }, Rect::make(0, 0, 200, 100)), GetParam().expected);
}

// The content has the same 2:1 shape as the bounds, so ScaleAspectFit fills them exactly. Center
// leaves (200 - 50) / 2 = 75 and (100 - 25) / 2 = 37.5 at the sides.
INSTANTIATE_TEST_SUITE_P(View, ViewContentModeTable,
    testing::Values(ContentModeCase { ViewContentMode::ScaleToFill, Rect::make(0, 0, 200, 100) },
        ContentModeCase { ViewContentMode::ScaleAspectFit, Rect::make(0, 0, 200, 100) },
        ContentModeCase { ViewContentMode::Center, Rect::make(75, 37.5f, 50, 25) },
        ContentModeCase { ViewContentMode::TopLeft, Rect::make(0, 0, 50, 25) },
        ContentModeCase { ViewContentMode::BottomRight, Rect::make(150, 75, 50, 25) },
        ContentModeCase { ViewContentMode::Right, Rect::make(150, 37.5f, 50, 25) }));

TEST(View, AspectModesKeepTheContentsShape)
{
    Rect bounds = Rect::make(0, 0, 200, 100);
    // Square content tells the two aspect modes apart. Fit takes the smaller scale, 100 / 50 = 2,
    // and centres 100 x 100 with 50 free at each side. Fill takes the larger, 200 / 50 = 4, and
    // lets 50 spill over at the top and bottom.
    EXPECT_EQ(contentRectForMode(ViewContentMode::ScaleAspectFit, { 50, 50 }, bounds), Rect::make(50, 0, 100, 100));
    EXPECT_EQ(contentRectForMode(ViewContentMode::ScaleAspectFill, { 50, 50 }, bounds), Rect::make(0, -50, 200, 200));
}

TEST(View, RedrawModeMarksTheViewOnResize)
{
    auto view = View::viewWithFrame(Rect::make(0, 0, 10, 10));
    // Clears any mark left from creating the view, so the next check sees only the effect of the
    // resize.
    view->clearNeedsDisplay();
    view->setFrame(Rect::make(0, 0, 20, 10));
    EXPECT_FALSE(view->needsDisplay());
    view->setContentMode(ViewContentMode::Redraw);
    view->setFrame(Rect::make(0, 0, 30, 10));
    EXPECT_TRUE(view->needsDisplay());
    view->clearNeedsDisplay();
    view->setNeedsDisplayInRect(Rect::make(1, 1, 2, 2));
    view->setNeedsDisplayInRect(Rect::make(5, 0, 1, 1));
    // Marks add up to the one box around them: x runs from 1 to 6 and y from 0 to 3.
    EXPECT_EQ(view->dirtyRect(), Rect::make(1, 0, 5, 3));
}

} // namespace
