/*
 * Checks how equal cells are laid out in pages: a QVSimplePageView placing its cells, a
 * QVItemListView spreading its elements over such pages, and, apart from them, a QVDetailView
 * stacking label rows. The list tests go through ListFixture, whose constructor sets up the
 * recording delegate and then completes the list, so the first page is already filled when a test
 * body starts. A test then moves with advancePage and reads back frames, active pages and what the
 * delegate recorded. The usual page is 300 x 60 with 80 x 40 cells, which makes three cells to a
 * page.
 */
#include "ListTestSupport.h"

#include "platform/foundation/Assert.h"

#include <gtest/gtest.h>

using liststest::CellBundle;
using liststest::RecordingListDelegate;
using platform::Object;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;

namespace {

// Answers a page's questions about axis and spacing, so that a page can be tested without a list
// around it. The page is given a raw pointer, so the tests keep the Ref in a local declared before
// the page.
class PageSpacing final : public Object, public QVSimplePageViewDelegate {
public:
    explicit PageSpacing(bool uniform, bool horizontal = true)
        : m_uniform(uniform)
        , m_horizontal(horizontal)
    {
    }
    bool isHorizontal() const override { return m_horizontal; }
    bool doUniformSpacing() const override { return m_uniform; }

private:
    bool m_uniform;
    bool m_horizontal;
};

// Reads subviews() and not the active cells, so a test sees where every cell of the page stands,
// even before one is activated.
std::vector<float> cellXs(const QVSimplePageView& page)
{
    std::vector<float> xs;
    for (const Ref<View>& cell : page.subviews())
        xs.push_back(cell->frame().origin.x);
    return xs;
}

// A list 300 x 60 with no preview: one page is the whole list, three "Cell80" cells.
struct ListFixture {
    // Declared first because members are built in this order and destroyed in reverse: the layouts
    // are there before the list loads a cell, and the bundle outlives both list and delegate.
    CellBundle bundle;
    Ref<RecordingListDelegate> delegate = makeRef<RecordingListDelegate>();
    Ref<QVItemListView> list;

    // The frame grows by the preview on both sides so that a page stays 300 wide: a preview of
    // 0.25 gives 300 * 1.5 = 450, with 75 left over on each side.
    explicit ListFixture(int32_t count, bool centre = false, float preview = 0)
        : list(makeRef<QVItemListView>(Rect::make(0, 0, 300 * (1 + 2 * preview), 60)))
    {
        // The delegate must be fully set before completeSetup_preview, which asks it for the count
        // and configures the first page during the call. A count set later would miss that first
        // fill.
        delegate->count = count;
        delegate->centre = centre;
        list->completeSetup_preview(delegate.get(), preview);
    }
};

} // namespace

TEST(SimplePageView, SpacesItsCellsEvenlyOrWithHalfGapsAtTheEnds)
{
    CellBundle bundle;
    struct Case {
        bool uniform;
        int32_t spacing;
        int32_t indent;
        std::vector<float> xs;
    };
    // Three cells take 240 of 300 and leave 60. Uniform spacing shares it over four gaps of 15,
    // the ends included, so cells start every 95. Otherwise it makes three shares of 20, one of
    // them split into 10 at each end; two such pages side by side then keep 10 + 10 = 20 between
    // their edge cells, the same gap as inside a page.
    for (const Case& c : { Case { true, 15, 15, { 15, 110, 205 } }, Case { false, 20, 10, { 10, 110, 210 } } }) {
        SCOPED_TRACE(c.uniform ? "uniform" : "half gaps");
        Ref<PageSpacing> spacing = makeRef<PageSpacing>(c.uniform);
        Ref<QVSimplePageView> page = makeRef<QVSimplePageView>();
        page->initForSize_nib_delegate({ 300, 60 }, "Cell80", spacing.get());
        EXPECT_EQ(page->numElementsPerPage(), 3);
        EXPECT_EQ(page->elementWidth(), 80);
        EXPECT_EQ(page->elementSpacing(), c.spacing);
        EXPECT_EQ(page->leftIndent(), c.indent);
        EXPECT_EQ(cellXs(*page), c.xs);
        EXPECT_EQ(page->subviews()[1]->frame().origin.y, 10); // centred across
        // Cells are loaded and placed at setup but none counts as active until it is activated.
        EXPECT_EQ(page->numActiveElements(), 0);
    }

    // A vertical page measures and places along y.
    Ref<PageSpacing> vertical = makeRef<PageSpacing>(true, false);
    Ref<QVSimplePageView> column = makeRef<QVSimplePageView>();
    column->initForSize_nib_delegate({ 60, 300 }, "Cell80Tall", vertical.get());
    EXPECT_EQ(column->numElementsPerPage(), 3);
    // Along y the third cell starts at 15 + 2 * 95 = 205; across, a 40 wide cell in a 60 wide page
    // starts at 10.
    EXPECT_EQ(column->viewAtIndex(2)->frame(), Rect::make(10, 205, 40, 80));
}

TEST(SimplePageView, ShowsCellsByPositionAndCentresAPartlyFilledPage)
{
    CellBundle bundle;
    Ref<PageSpacing> spacing = makeRef<PageSpacing>(true);
    Ref<QVSimplePageView> page = makeRef<QVSimplePageView>();
    page->initForSize_nib_delegate({ 300, 60 }, "Cell80", spacing.get());

    // Positions are the page's own cells, not a tag deeper inside the first cell.
    View* second = page->viewAtIndex(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->superview(), page.get());
    // Asking for an active cell does not activate it: the same position gives null here and the
    // cell once activateViewAtIndex has run.
    EXPECT_EQ(page->getActiveViewAtIndex(1), nullptr);
    EXPECT_EQ(page->activateViewAtIndex(1), second);
    EXPECT_EQ(page->getActiveViewAtIndex(1), second);
    // The page has positions 0 to 2; one beyond them gives null instead of an assertion.
    EXPECT_EQ(page->activateViewAtIndex(7), nullptr);

    // Clears the activation of cell 1 made above, so that the count finalizePage works with comes
    // from the next two calls alone.
    page->reset();
    page->activateViewAtIndex(0);
    page->activateViewAtIndex(1);
    // Has to follow the activations, since the shift depends on how many cells are active. The
    // exact result is 62.5, and the expected 62 shows that the fraction is dropped; the second
    // cell follows at 62 + 95 = 157.
    page->finalizePage();
    // Two cells and one gap, centred: (300 - (15 + 160)) / 2 = 62.
    EXPECT_EQ(page->subviews()[0]->frame().origin.x, 62);
    EXPECT_EQ(page->subviews()[1]->frame().origin.x, 157);

    // A reset page serves a full page again with the cells back in their places.
    page->reset();
    EXPECT_EQ(cellXs(*page), (std::vector<float> { 15, 110, 205 }));

    // Without uniform spacing nothing moves.
    Ref<PageSpacing> halves = makeRef<PageSpacing>(false);
    Ref<QVSimplePageView> other = makeRef<QVSimplePageView>();
    other->initForSize_nib_delegate({ 300, 60 }, "Cell80", halves.get());
    other->activateViewAtIndex(0);
    other->finalizePage();
    EXPECT_EQ(cellXs(*other), (std::vector<float> { 10, 110, 210 }));
}

TEST(SimplePageView, PagesThatHoldNoCellAndSeeThroughPages)
{
    CellBundle bundle;
    struct Case {
        const char* nib;
        Size page;
        int32_t count;
    };
    // A cell 0.5 long and a layout that cannot be found both give a count of 0, so no division by
    // a tiny or absent length shows through. The last two cases sit on either side of the limit:
    // 79 is one short of a cell, 80 fits exactly one.
    for (const Case& c : { Case { "CellTiny", { 300, 60 }, 0 }, Case { "Missing", { 300, 60 }, 0 },
             Case { "Cell80", { 79, 60 }, 0 }, Case { "Cell80", { 80, 60 }, 1 } }) {
        SCOPED_TRACE(c.nib);
        int32_t width = -1;
        // Starts at a value no case expects, so a call that left the output unwritten would fail
        // the check.
        int32_t count = -1;
        QVSimplePageView::params_pageSize_nib_elementWidth_numElements(true, c.page, c.nib, &width, &count);
        EXPECT_EQ(count, c.count);
    }

    Ref<PageSpacing> spacing = makeRef<PageSpacing>(true);
    Ref<QVSimplePageView> page = makeRef<QVSimplePageView>();
    page->initForSize_nib_delegate({ 300, 60 }, "Cell80", spacing.get());
    page->activateViewAtIndex(0);
    // Cell 0 covers x 15 to 95 and y 10 to 50, so (5, 5) lies on the page but beside the cells. An
    // invisible page gives up such points, while (50, 20) still reaches the cell.
    EXPECT_EQ(page->hitTest_withEvent({ 5, 5 }, nullptr), page.get());
    page->setMakeInvisible(true);
    EXPECT_EQ(page->hitTest_withEvent({ 5, 5 }, nullptr), nullptr);
    EXPECT_EQ(page->hitTest_withEvent({ 50, 20 }, nullptr), page->viewAtIndex(0));
}

TEST(ItemListView, CountsPagesAndFillsTheLastOneOnlyInPart)
{
    // Seven elements at three a page make pages of 3, 3 and 1. Centring is switched on to show
    // below that it has no effect with more than one page.
    ListFixture f(7, true);
    EXPECT_EQ(f.list->numExpectedPages(), 3);
    EXPECT_EQ(f.list->numElementsPerPage(), 3);
    EXPECT_EQ(f.delegate->configured, (std::vector<int32_t> { 0, 1, 2 }));
    EXPECT_EQ(f.delegate->tiles, 1);
    EXPECT_TRUE(f.list->isOnFirstPage());
    EXPECT_FALSE(f.list->isOnLastPage());

    // Goes from page 0 to page 2, which holds element 6 alone. With no preview, page 0 is not kept
    // alive, and its three cells are reported as disabled.
    f.list->advancePage(2);
    auto* last = dynamic_cast<QVSimplePageView*>(f.list->centeredPage());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->pageIndex(), 2);
    EXPECT_EQ(last->numActiveElements(), 1);
    // Three pages: centring is for single pages only.
    EXPECT_EQ(last->activeViews()[0]->frame().origin.x, 15);
    EXPECT_TRUE(f.list->isOnLastPage());
    EXPECT_EQ(f.list->centeredItems().size(), 1u);
    // The first page left the view: the delegate hears of each of its cells.
    EXPECT_EQ(f.delegate->disabled, (std::vector<std::pair<int32_t, int32_t>> { { 0, 0 }, { 0, 1 }, { 0, 2 } }));
}

TEST(ItemListView, CentresASinglePartlyFilledPage)
{
    struct Case {
        bool centre;
        std::vector<float> xs; // of the two shown cells
    };
    for (const Case& c : { Case { true, { 62, 157 } }, Case { false, { 15, 110 } } }) {
        SCOPED_TRACE(c.centre);
        // The same two elements with the option on and off: on, the pair moves to the middle as in
        // the page test above; off, the cells keep the first two places of a full page.
        ListFixture f(2, c.centre);
        EXPECT_EQ(f.list->numExpectedPages(), 1);
        std::vector<Ref<View>> shown = f.list->activeItemViews();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0]->frame().origin.x, c.xs[0]);
        EXPECT_EQ(shown[1]->frame().origin.x, c.xs[1]);
    }
}

TEST(ItemListView, AdvancesWithinThePagesAndFindsCellsOfElements)
{
    ListFixture f(9);
    struct Step {
        int32_t delta;
        int32_t page;
    };
    // Nine elements make pages 0 to 2, and each step starts where the last one ended. 1 + 5 = 6 is
    // held to page 2, and 2 - 5 = -3 is held to page 0.
    for (Step s : { Step { 1, 1 }, Step { 5, 2 }, Step { -5, 0 }, Step { 0, 0 } }) {
        f.list->advancePage(s.delta);
        EXPECT_EQ(f.list->centeredPageIndex(), s.page) << "after " << s.delta;
    }

    // Element 4 is the second cell of page 1, there only while page 1 is active.
    EXPECT_EQ(f.list->activeCellForIndex(4), nullptr);
    f.list->advancePage(1);
    // The element number splits into page 4 / 3 = 1 and position 4 % 3 = 1.
    View* cell = f.list->activeCellForIndex(4);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell, dynamic_cast<QVSimplePageView*>(f.list->centeredPage())->viewAtIndex(1));
    EXPECT_EQ(f.list->activeCellForIndex(-1), nullptr);

    ListFixture empty(0);
    EXPECT_EQ(empty.list->numExpectedPages(), 0);
    // With no pages there is nothing to move to, and the call must neither activate a page nor
    // configure a cell.
    empty.list->advancePage(1);
    EXPECT_TRUE(empty.list->activePages().empty());
    EXPECT_TRUE(empty.delegate->configured.empty());
}

TEST(ItemListView, KeepsTheFirstCellCountAndTreatsPagesTooShortAsEmpty)
{
    ListFixture f(7);
    EXPECT_EQ(f.list->numExpectedPages(), 3);
    // Worked out afresh, this cell would give no pages at all, as the second half of the test
    // shows, so a count still at 3 proves that the first one is kept.
    f.delegate->nib = "CellTiny"; // a later change of cell does not change the count
    EXPECT_EQ(f.list->numExpectedPages(), 3);

    CellBundle bundle;
    Ref<RecordingListDelegate> delegate = makeRef<RecordingListDelegate>();
    delegate->nib = "CellTiny";
    Ref<QVItemListView> list = makeRef<QVItemListView>(Rect::make(0, 0, 300, 60));
    list->completeSetup(delegate.get());
    EXPECT_EQ(list->numExpectedPages(), 0);
    EXPECT_TRUE(list->activePages().empty());
    EXPECT_EQ(list->activeCellForIndex(0), nullptr);
}

TEST(ItemListView, PreviewedNeighboursAreLiveAndConfigured)
{
    // 450 wide with a quarter previewed each side: pages 300 wide; the neighbours and one
    // more page each side are kept.
    ListFixture f(10, false, 0.25f);
    EXPECT_EQ(f.list->pagingView()->frame(), Rect::make(75, 0, 300, 60));
    EXPECT_EQ(f.list->numExpectedPages(), 4);
    f.list->advancePage(2);
    std::vector<int32_t> pages;
    // Compared as a vector, so the pages must also come in ascending order.
    for (const auto& [index, page] : f.list->pagingView()->activePages())
        pages.push_back(index);
    EXPECT_EQ(pages, (std::vector<int32_t> { 1, 2, 3 }));
    // Page 3 holds element 9 alone.
    auto* last = dynamic_cast<QVSimplePageView*>(f.list->activePageForIndex(3));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->numActiveElements(), 1);
    // Cells of the previewed pages count as well: 3 on page 1, 3 on page 2 and 1 on page 3.
    EXPECT_EQ(f.list->activeItemViews().size(), 7u);
}

TEST(DetailView, StacksCentredRowsAndLetsTouchesThrough)
{
    Ref<QVDetailView> details = makeRef<QVDetailView>(Rect::make(0, 0, 120, 100));
    details->addDetail_label({}, "Speed");
    details->addDetail_label({}, "Coins");
    ASSERT_EQ(details->detailViews().size(), 2u);
    // Rows are 80 x 20, centred in the width of 120 at (120 - 80) / 2 = 20. The first starts at y
    // 10 and the next one directly below it at 30.
    EXPECT_EQ(details->detailViews()[1]->frame(), Rect::make(20, 30, 80, 20));
    EXPECT_EQ(details->detailViews()[1]->text(), "Coins");
    // The point lies inside the second row, yet neither the row nor the view itself takes the
    // touch.
    EXPECT_EQ(details->hitTest_withEvent({ 50, 35 }, nullptr), nullptr);
    details->reset();
    EXPECT_TRUE(details->subviews().empty());
    details->addDetail_label({}, "Again");
    // The reset also takes the stacking position back to the top; otherwise this row would start
    // at 50, below the two removed ones.
    EXPECT_EQ(details->detailViews()[0]->frame().origin.y, 10);
}
