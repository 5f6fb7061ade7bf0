/*
 * Maps a flat run of delegate elements onto pages of cells and back. The list is the paging
 * delegate of its scroll clip frame: asked for a page count, it measures how many cells fit on a
 * page, then makes pages, fills them from the item delegate and reports cells of pages that are
 * taken away. Element index and page position are tied by index = page * cells per page +
 * position, which filling and lookup both rely on. The item delegate is held weakly, so the
 * methods that call it lock it first and cope with its absence.
 */
#include "view/widgets/QVItemListView.h"

#include "view/widgets/QVViewGeometry.h"

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;

QV_DEFINE_CLASS(QVItemListView, QVScrollClipFrame, builder)
{
}

QVItemListView::QVItemListView() = default;

QVItemListView::QVItemListView(const Rect& frame)
    : QVScrollClipFrame(frame)
{
}

// ---- set-up

void QVItemListView::completeSetup_preview_horizontal_build_pageBuffer(
    platform::Object* delegate, float preview, bool horizontal, bool build, int32_t pageBuffer)
{
    // Both delegates are set before the build, which needs the list to answer for pages and the
    // item delegate to answer for cells. With `build` false the caller has to start the build
    // later.
    setItemListDelegate(delegate);
    configureForSize_percentPreview_horizontal_pageBuffer(frame().size, preview, horizontal, pageBuffer);
    setPagingDelegate(this);
    if (build)
        resetAndRebuild();
}

void QVItemListView::completeSetup_preview_horizontal(platform::Object* delegate, float preview, bool horizontal)
{
    completeSetup_preview_horizontal_build_pageBuffer(delegate, preview, horizontal, true, 0);
}

void QVItemListView::completeSetup_preview(platform::Object* delegate, float preview)
{
    completeSetup_preview_horizontal(delegate, preview, true);
}

void QVItemListView::completeSetup(platform::Object* delegate)
{
    completeSetup_preview(delegate, 0);
}

QVItemListViewDelegate* QVItemListView::itemListDelegate() const
{
    // The strong reference from lock() ends with this statement, so the returned pointer is good
    // only while someone else owns the delegate. Code here that calls the delegate uses
    // liveDelegate instead.
    return dynamic_cast<QVItemListViewDelegate*>(m_itemListDelegate.lock().get());
}

QVItemListViewDelegate* QVItemListView::liveDelegate(Ref<platform::Object>& keep) const
{
    // The caller's `keep` owns the delegate until it goes out of scope, so the delegate can't be
    // destroyed during a call to it.
    keep = m_itemListDelegate.lock();
    return dynamic_cast<QVItemListViewDelegate*>(keep.get());
}

// ---- queries and moves

int32_t QVItemListView::numExpectedPages()
{
    Ref<platform::Object> keep;
    QVItemListViewDelegate* delegate = liveDelegate(keep);
    if (!delegate)
        return 0;
    // Measured on the first call that finds a delegate and then kept, so the list should have its
    // final size and cell layout by then. A later change of either does not alter the cells per
    // page.
    if (!m_cachedNumElementsPerPage) {
        QVSimplePageView::params_pageSize_nib_elementWidth_numElements(
            isHorizontal(), pagingViewSize(), delegate->cellNibName(*this), nullptr, &m_numElementsPerPage);
        m_cachedNumElementsPerPage = true;
    }
    // Pages too short for one cell hold nothing: the list is empty rather than divided by zero.
    if (m_numElementsPerPage <= 0)
        return 0;
    // A negative count is taken as zero. The division rounds up so that a part-filled last page
    // counts: 7 elements at 3 per page give 3 pages.
    int32_t count = std::max(delegate->numElements(*this), 0);
    return static_cast<int32_t>(std::ceil(static_cast<float>(count) / static_cast<float>(m_numElementsPerPage)));
}

void QVItemListView::advancePage(int32_t delta)
{
    int32_t pages = numExpectedPages();
    if (pages < 1)
        return;
    // With 3 pages, moving by 1 from page 2 asks for 3 and is clamped to 2; the page is still
    // rebuilt.
    int32_t target = std::clamp(centeredPageIndex() + delta, 0, pages - 1);
    rebuildForPage(target);
}

bool QVItemListView::isOnFirstPage() const
{
    return centeredPageIndex() <= 0;
}

bool QVItemListView::isOnLastPage()
{
    // An empty list has last index -1, so it counts as being on its last page.
    return centeredPageIndex() >= numExpectedPages() - 1;
}

std::vector<Ref<View>> QVItemListView::activeItemViews() const
{
    std::vector<Ref<View>> cells;
    for (const Ref<View>& page : activePages()) {
        if (auto* simple = dynamic_cast<QVSimplePageView*>(page.get())) {
            std::vector<Ref<View>> shown = simple->activeViews();
            cells.insert(cells.end(), shown.begin(), shown.end());
        }
    }
    return cells;
}

std::vector<Ref<View>> QVItemListView::centeredItems() const
{
    auto* page = dynamic_cast<QVSimplePageView*>(centeredPage());
    return page ? page->activeViews() : std::vector<Ref<View>> {};
}

View* QVItemListView::activeCellForIndex(int32_t index) const
{
    // The cells per page are zero until numExpectedPages has measured them, so a lookup before
    // that finds nothing. With 3 per page, element 7 is position 1 of page 2; the result is null
    // when that page is not active.
    if (m_numElementsPerPage <= 0 || index < 0)
        return nullptr;
    auto* page = dynamic_cast<QVSimplePageView*>(activePageForIndex(index / m_numElementsPerPage));
    return page ? page->getActiveViewAtIndex(index % m_numElementsPerPage) : nullptr;
}

// ---- paging delegate

Ref<QVSimplePageView> QVItemListView::makePage()
{
    Ref<platform::Object> keep;
    QVItemListViewDelegate* delegate = liveDelegate(keep);
    Ref<QVSimplePageView> page = makeRef<QVSimplePageView>();
    // The live paging view's size wins; the configured size stands in while there is none.
    Size size = pagingView() ? pagingView()->frame().size : pagingViewSize();
    page->initForSize_nib_delegate(size, delegate ? delegate->cellNibName(*this) : std::string {}, this);
    return page;
}

Ref<View> QVItemListView::generatePageView(QVPagingView&)
{
    return makePage();
}

void QVItemListView::configurePageView_view_forIndex(QVPagingView&, View& pageView, int32_t pageIndex)
{
    auto* page = dynamic_cast<QVSimplePageView*>(&pageView);
    if (!page)
        return;
    Ref<platform::Object> keep;
    QVItemListViewDelegate* delegate = liveDelegate(keep);
    // A recycled page may still carry the cells of its former index, so it is cleared before the
    // new index is set.
    page->reset();
    page->setPageIndex(pageIndex);
    if (!delegate)
        return;
    int32_t count = delegate->numElements(*this);
    int32_t perPage = page->numElementsPerPage();
    // Stops at the end of the page or of the elements, whichever comes first. For 7 elements at 3
    // per page, page 2 fills position 0 with element 6 and leaves the other two inactive.
    for (int32_t i = 0; i < perPage && pageIndex * perPage + i < count; ++i) {
        if (View* cell = page->activateViewAtIndex(i))
            delegate->configureCell_cell_atIndex_inPage(*this, *cell, pageIndex * perPage + i, *page);
    }
    // Comes after the loop, once the cells of the page are active, and applies just when the whole
    // list fits on one page.
    if (delegate->centerElementsIfSinglePage(*this) && numExpectedPages() == 1)
        page->finalizePage();
}

void QVItemListView::removedPage_page_atIndex(QVPagingView&, View& pageView, int32_t)
{
    auto* page = dynamic_cast<QVSimplePageView*>(&pageView);
    Ref<platform::Object> keep;
    QVItemListViewDelegate* delegate = liveDelegate(keep);
    if (!page || !delegate || !delegate->respondsToDisablingCell())
        return;
    for (int32_t i = 0; i < page->numElementsPerPage(); ++i) {
        if (View* cell = page->getActiveViewAtIndex(i))
            delegate->disablingCell_cell_atIndex_inPage(*this, *cell, i, *page);
    }
}

void QVItemListView::didTilePages(QVPagingView&)
{
    Ref<platform::Object> keep;
    QVItemListViewDelegate* delegate = liveDelegate(keep);
    // A negative index means no single page is centred, as in the middle of a scroll, and the
    // notice is held back.
    if (delegate && delegate->respondsToDidTileItemListPages() && centeredPageIndex() >= 0)
        delegate->didTileItemListPages(*this);
}

// ---- detail rows

QV_DEFINE_CLASS(QVDetailView, platform::View, builder)
{
}

QVDetailView::QVDetailView() = default;

QVDetailView::QVDetailView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(platform::Color { 0, 0, 0, 0 });
}

void QVDetailView::awakeFromNib()
{
    View::awakeFromNib();
    setBackgroundColor(platform::Color { 0, 0, 0, 0 });
}

void QVDetailView::addDetail_label(Ref<platform::Image> image, const std::string& text)
{
    constexpr float kRowWidth = 80;
    constexpr float kRowHeight = 20;
    // The number of rows so far sets the position: the first row lies at 10, the third at 50.
    float y = static_cast<float>(m_detailViews.size()) * kRowHeight + 10;
    Ref<LFrame> row = LFrame::frameWithFrame(Rect::make(0, 0, kRowWidth, kRowHeight));
    row->setFrame(
        Rect::make(QVCenteredOffset({ kRowWidth, kRowHeight }, bounds().size.width), y, kRowWidth, kRowHeight));
    row->setBackgroundColor(platform::Color { 0, 0, 0, 0 });
    row->setFrameBackgroundColor(platform::Color { 0, 0, 0, 0 });
    row->imageSize = { 20, 20 };
    row->textHorizontalInset = 25;
    row->imageHorizontalInset = -28;
    row->textJustification = 34; // left, centred vertically
    row->textStyle = 0;
    row->setImage(std::move(image));
    row->setText(text);
    m_detailViews.push_back(row);
    addSubview(*row);
}

void QVDetailView::reset()
{
    // Rows are held both here and by the view, so they are detached before the list is emptied.
    // Emptying alone would leave them on screen, and the next row would be placed at 10 on top of
    // them.
    for (const Ref<LFrame>& row : m_detailViews)
        row->removeFromSuperview();
    m_detailViews.clear();
}
