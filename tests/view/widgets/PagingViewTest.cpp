/*
 * Checks the paging view that keeps a moving window of pages alive, the axis helper that lets one
 * code path serve both directions, and the clip frame that sizes a paging view and shows slices of
 * its neighbours. PagingFixture joins a paging view to a recording delegate but builds no page: a
 * test calls one of the rebuild methods first, and from then on a change of offset tiles by
 * itself. The delegate's records and the addresses of the page views show which pages were made
 * new and which were reused.
 */
#include "ListTestSupport.h"

#include "platform/foundation/Assert.h"
#include "view/widgets/QVScrollClipFrame.h"

#include <gtest/gtest.h>

using liststest::RecordingPagingDelegate;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;

namespace {

// One page is as large as the paging view, so page i starts at i * 100 along the paging axis in
// both directions. The buffer is the number of pages kept alive on each side beyond those in view.
struct PagingFixture {
    Ref<RecordingPagingDelegate> delegate = makeRef<RecordingPagingDelegate>();
    Ref<QVPagingView> paging;

    explicit PagingFixture(int32_t buffer, bool horizontal = true, int32_t pages = 10)
    {
        delegate->pages = pages;
        paging = makeRef<QVPagingView>(horizontal ? Rect::make(0, 0, 100, 50) : Rect::make(0, 0, 50, 100));
        delegate->pageSize = paging->frame().size;
        // Axis and buffer are settled before the delegate is connected, so the view already knows
        // how to tile when it first has pages to ask for.
        paging->finalizeInit_horizontal(buffer, horizontal);
        paging->setPagingDelegate(delegate.get());
    }

    // Takes the indices in the order in which activePages() gives them, so comparing with a vector
    // checks the order as well as the set.
    std::vector<int32_t> activeIndices() const
    {
        std::vector<int32_t> indices;
        for (const auto& [index, page] : paging->activePages())
            indices.push_back(index);
        return indices;
    }
};

} // namespace

TEST(PagingView, KeepsThePagesInViewPlusTheBufferAndReusesTheIdleOnes)
{
    PagingFixture f(1);
    // Puts the offset at 400, where page 4 alone is in view; the buffer of 1 adds pages 3 and 5.
    // Ten pages of 100 give the content width of 1000.
    f.paging->rebuildForPage(4);
    EXPECT_EQ(f.paging->contentSize(), (Size { 1000, 50 }));
    EXPECT_EQ(f.activeIndices(), (std::vector<int32_t> { 3, 4, 5 }));
    EXPECT_EQ(f.delegate->generated, 3);
    EXPECT_EQ(f.paging->getCenteredPageIndex(), 4);
    View* page3 = f.paging->activePageForIndex(3);
    ASSERT_NE(page3, nullptr);
    EXPECT_EQ(page3->frame(), Rect::make(300, 0, 100, 50));
    EXPECT_EQ(page3->superview(), f.paging.get());

    // Scrolling one page on: page 3 leaves, goes idle and comes back as page 6.
    f.delegate->configured.clear();
    // No rebuild is called: setting the offset is enough to tile again.
    f.paging->setContentOffset({ 500, 0 });
    EXPECT_EQ(f.activeIndices(), (std::vector<int32_t> { 4, 5, 6 }));
    // The count can stay at 3 only if page 3 is released before a view for page 6 is needed. The
    // same address in both records below confirms it.
    EXPECT_EQ(f.delegate->generated, 3);
    ASSERT_EQ(f.delegate->removed.size(), 1u);
    EXPECT_EQ(f.delegate->removed[0], std::make_pair(3, page3));
    ASSERT_EQ(f.delegate->configured.size(), 1u);
    EXPECT_EQ(f.delegate->configured[0], std::make_pair(6, page3));
    EXPECT_EQ(page3->frame(), Rect::make(600, 0, 100, 50));
    // The one view that went idle is in use again, so none is left over.
    EXPECT_TRUE(f.paging->idlePages().empty());
}

TEST(PagingView, PagesBetweenTwoPagesAndAtTheEnds)
{
    PagingFixture f(1);
    f.paging->rebuildForPage(2);
    // The view now spans 250 to 350, so two pages are exactly in view and neither is centred. The
    // buffer is added outside that pair, which gives pages 1 to 4.
    f.paging->setContentOffset({ 250, 0 }); // half of page 2, half of page 3
    int32_t first = 0;
    int32_t last = 0;
    f.paging->getExactActiveIndexRange_lastPageIdx(&first, &last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(f.paging->getCenteredPageIndex(), -1);
    EXPECT_EQ(f.paging->getCenteredPage(), nullptr);
    EXPECT_EQ(f.activeIndices(), (std::vector<int32_t> { 1, 2, 3, 4 }));
    // Both outputs are required; leaving one out is a caller's error and asserts.
    EXPECT_THROW(f.paging->getExactActiveIndexRange_lastPageIdx(&first, nullptr), platform::AssertionFailedException);

    // The last page keeps no page beyond the count.
    f.paging->rebuildForPage(9);
    EXPECT_EQ(f.activeIndices(), (std::vector<int32_t> { 8, 9 }));
    // An index past the end leaves the offset where it was and only re-tiles.
    f.paging->rebuildForPage(12);
    EXPECT_EQ(f.paging->contentOffset(), (Point { 900, 0 }));
    EXPECT_EQ(f.activeIndices(), (std::vector<int32_t> { 8, 9 }));
    f.paging->resetOffsetAndRebuild();
    EXPECT_EQ(f.paging->contentOffset(), (Point { 0, 0 }));
    EXPECT_EQ(f.activeIndices(), (std::vector<int32_t> { 0, 1 }));
}

TEST(PagingView, NoPagesNoDelegateAndNoLength)
{
    // With no pages the content has no length, but it keeps the view's height of 50 across the
    // paging axis.
    PagingFixture empty(1, true, 0);
    empty.paging->rebuild();
    EXPECT_TRUE(empty.paging->activePages().empty());
    EXPECT_EQ(empty.delegate->generated, 0);
    EXPECT_EQ(empty.paging->contentSize(), (Size { 0, 50 }));

    // A rebuild without a delegate only empties the view (its pages are idle now).
    PagingFixture orphaned(0);
    orphaned.paging->rebuild();
    ASSERT_EQ(orphaned.activeIndices(), (std::vector<int32_t> { 0 }));
    // The delegate is taken away while page 0 is active, so the next rebuild has a page to put
    // away but nobody to ask for a new one.
    orphaned.paging->setPagingDelegate(nullptr);
    orphaned.paging->rebuild();
    EXPECT_TRUE(orphaned.paging->activePages().empty());
    // An idle page leaves the subviews but stays held by the paging view, ready to be used again.
    EXPECT_EQ(orphaned.paging->idlePages().size(), 1u);
    EXPECT_TRUE(orphaned.paging->subviews().empty());

    // A view of no length shows no page rather than dividing by zero.
    PagingFixture flat(0);
    // The length is taken away after setup, so it is the rebuild and the search for the centred
    // page that meet a width of 0.
    flat.paging->setFrame(Rect::make(0, 0, 0, 50));
    flat.paging->rebuild();
    EXPECT_EQ(flat.paging->getCenteredPageIndex(), -1);
    EXPECT_TRUE(flat.paging->activePages().empty());
}

TEST(PagingView, VerticalPagesStackDownwards)
{
    PagingFixture f(0, false, 4);
    EXPECT_FALSE(f.paging->isHorizontal());
    EXPECT_TRUE(f.paging->showsVerticalScrollIndicator());
    // Four pages of 100 give a height of 400, and page 2 starts at 200. With a buffer of 0 no
    // neighbour is kept.
    f.paging->rebuildForPage(2);
    EXPECT_EQ(f.paging->contentSize(), (Size { 50, 400 }));
    EXPECT_EQ(f.paging->contentOffset(), (Point { 0, 200 }));
    EXPECT_EQ(f.activeIndices(), (std::vector<int32_t> { 2 }));
    EXPECT_EQ(f.paging->activePageForIndex(2)->frame(), Rect::make(0, 200, 50, 100));
    // A rebuild hands every page back idle first, so the same view serves again.
    View* page = f.paging->activePageForIndex(2);
    f.paging->rebuildForPage(1);
    EXPECT_EQ(f.paging->activePageForIndex(1), page);
    EXPECT_EQ(f.delegate->generated, 1);
}

// Without flip the helper answers for the paging axis, with flip for the one across it, so
// horizontal flipped must equal vertical unflipped. The rect has different width, height and far
// edges: 30 and 40 for the sizes, 10 + 30 = 40 and 20 + 40 = 60 for the edges.
TEST(PagingOrient, AnswersTheAxisOrTheCrossAxis)
{
    struct Case {
        bool horizontal;
        bool flip;
        float along; // of the rect (10, 20, 30, 40) and the point (1, 2)
        float max;
        float point;
    };
    for (Case c : { Case { true, false, 30, 40, 1 }, Case { true, true, 40, 60, 2 }, Case { false, false, 40, 60, 2 },
             Case { false, true, 30, 40, 1 } }) {
        Ref<QVPagingOrient> orient = QVPagingOrient::createForOrient(c.horizontal);
        Rect rect = Rect::make(10, 20, 30, 40);
        SCOPED_TRACE(testing::Message() << "horizontal " << c.horizontal << " flip " << c.flip);
        EXPECT_EQ(orient->boundForSize_flip(rect.size, c.flip), c.along);
        EXPECT_EQ(orient->maxForRect_flip(rect, c.flip), c.max);
        EXPECT_EQ(orient->coordForPt_flip({ 1, 2 }, c.flip), c.point);
        // The first argument goes to the axis being asked about and the second to the other one,
        // so reading the point back with the same flip must return 7.
        Point p = orient->ptForOffset_other_flip(7, 9, c.flip);
        EXPECT_EQ(orient->coordForPt_flip(p, c.flip), 7);
        Size s = rect.size;
        // This returns a reference into the size, so assigning through it changes the size in
        // place. The two checks after it make sure that the chosen side became 5 and the other
        // kept its value.
        orient->boundRefForSize_flip(s, c.flip) = 5;
        EXPECT_EQ(orient->boundForSize_flip(s, c.flip), 5);
        EXPECT_EQ(orient->boundForSize_flip(s, !c.flip), orient->boundForSize_flip(rect.size, !c.flip));
    }
}

TEST(ScrollClipFrame, SizesCentresAndPreviewsItsPagingView)
{
    Ref<QVScrollClipFrame> clip = makeRef<QVScrollClipFrame>(Rect::make(20, 30, 10, 10));
    // The inner paging view is created by the configure call, so a delegate set earlier has
    // nowhere to go and asserts.
    EXPECT_THROW(clip->setPagingDelegate(nullptr), platform::AssertionFailedException);
    // A page and a quarter of a page on each side fill the width: 300 / 1.5 = 200 for the page and
    // 50 for each slice. The frame takes the new size but keeps its origin.
    clip->configureForSize_percentPreview_horizontal_pageBuffer({ 300, 100 }, 0.25f, true, 0);
    EXPECT_EQ(clip->frame(), Rect::make(20, 30, 300, 100));
    ASSERT_NE(clip->pagingView(), nullptr);
    EXPECT_EQ(clip->pagingView()->frame(), Rect::make(50, 0, 200, 100));
    EXPECT_TRUE(clip->clipsToBounds());
    // The paging view must let its pages draw outside its own bounds, or the slices would stay
    // empty; the outer frame does the clipping instead.
    EXPECT_FALSE(clip->pagingView()->clipsToBounds());
    // A preview keeps one page more on each side than asked.
    EXPECT_EQ(clip->pagingView()->numPagesToPreviewPerSide(), 1);
    EXPECT_FALSE(clip->doUniformSpacing());
    EXPECT_EQ(clip->pageOriginForIndex(3), (Point { 600, 0 }));
    // A frame can be configured once. A preview of 0 is not what asserts here, since the next
    // frame is set up with one.
    EXPECT_THROW(clip->configureForSize_percentPreview_horizontal_pageBuffer({ 300, 100 }, 0, true, 0),
        platform::AssertionFailedException);

    Ref<QVScrollClipFrame> plain = makeRef<QVScrollClipFrame>();
    // With no preview the paging view fills the frame and the buffer stays as given. Pages are 301
    // tall, so page 2 starts at 602.
    plain->configureForSize_percentPreview_horizontal_pageBuffer({ 90, 301 }, 0, false, 2);
    EXPECT_TRUE(plain->doUniformSpacing());
    EXPECT_EQ(plain->pagingView()->frame(), Rect::make(0, 0, 90, 301));
    EXPECT_EQ(plain->pagingView()->numPagesToPreviewPerSide(), 2);
    EXPECT_EQ(plain->pageOriginForIndex(2), (Point { 0, 602 }));

    // Switching off touches on the frame has to stop the inner view from scrolling too.
    plain->setUserInteractionEnabled(false);
    EXPECT_FALSE(plain->pagingView()->isScrollEnabled());
}

TEST(ScrollClipFrame, ADragOnAPreviewSliceGoesToThePagingViewButNothingBeyondTheFrame)
{
    Ref<View> screen = makeRef<View>(Rect::make(0, 0, 480, 320));
    Ref<QVScrollClipFrame> clip = makeRef<QVScrollClipFrame>(Rect::make(100, 100, 10, 10));
    clip->configureForSize_percentPreview_horizontal_pageBuffer({ 300, 100 }, 0.25f, true, 0);
    screen->addSubview(*clip);
    Ref<RecordingPagingDelegate> delegate = makeRef<RecordingPagingDelegate>();
    // Matches the paging view's page, 300 / 1.5 = 200 wide, in place of the delegate's default
    // size.
    delegate->pageSize = { 200, 100 };
    clip->setPagingDelegate(delegate.get());
    clip->rebuildForPage(1);
    clip->drawAndUpdateWithPath(); // the frame's outline, which its own hit test follows

    struct Case {
        Point point; // the screen's coordinates
        bool enabled;
        const char* expected; // "paging", "page", "clip" or "screen"
    };
    // On the screen the frame covers x 100 to 400 and the paging view x 150 to 350, so 110 falls
    // on the left slice and 250 on page 1. Pages 0 and 2 reach from -50 to 150 and from 350 to
    // 550, so 50 and 420 lie over a neighbour page but outside the frame, and the screen must get
    // them.
    for (Case c : { Case { { 110, 150 }, true, "paging" }, Case { { 110, 150 }, false, "clip" },
             Case { { 250, 150 }, true, "page" }, Case { { 50, 150 }, true, "screen" },
             Case { { 420, 150 }, true, "screen" } }) {
        SCOPED_TRACE(testing::Message() << c.point.x << " enabled " << c.enabled);
        clip->enableScrollingInPagingPreviewArea(c.enabled);
        View* hit = screen->hitTest_withEvent(c.point, nullptr);
        // Known views are told apart by address first; a page has no name of its own and is
        // recognised by its parent. A null hit ends up as "other", which no case expects.
        std::string what = hit == clip->pagingView()        ? "paging"
            : hit == clip.get()                             ? "clip"
            : hit == screen.get()                           ? "screen"
            : hit && hit->superview() == clip->pagingView() ? "page"
                                                            : "other";
        EXPECT_EQ(what, c.expected);
    }
}
