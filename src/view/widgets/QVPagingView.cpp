/*
 * A scroll view that keeps views just for the pages in sight and a few on either side, and reuses
 * those that leave. Scrolling leads to tilePages, which works out the wanted range from the
 * offset, retires pages outside it to the idle list and fills the gaps from that list or from the
 * delegate. A rebuild retires the active pages, resizes the content to the delegate's page count
 * and tiles again. Page position and length go through the orientation object, so the same code
 * serves both directions; finalizeInit_horizontal chooses it and has to run first.
 */
#include "view/widgets/QVPagingView.h"

#include "platform/foundation/Assert.h"

#include <algorithm>
#include <cmath>

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;

// ---- orientation

float QVPagingOrient::minForRect_flip(const Rect& rect, bool flip) const
{
    // These helpers branch on getX alike: x and width when it holds, y and height otherwise.
    // Passing `flip` as true asks for the axis across the paging direction.
    return getX(flip) ? rect.minX() : rect.minY();
}

float QVPagingOrient::maxForRect_flip(const Rect& rect, bool flip) const
{
    return getX(flip) ? rect.maxX() : rect.maxY();
}

float QVPagingOrient::boundForSize_flip(Size size, bool flip) const
{
    return getX(flip) ? size.width : size.height;
}

float& QVPagingOrient::boundRefForSize_flip(Size& size, bool flip) const
{
    // The reference points into the caller's size, so one axis can be overwritten in place while
    // the other is kept.
    return getX(flip) ? size.width : size.height;
}

Point QVPagingOrient::ptForOffset_other_flip(float offset, float other, bool flip) const
{
    return getX(flip) ? Point { offset, other } : Point { other, offset };
}

Size QVPagingOrient::sizeForOffset_other_flip(float offset, float other, bool flip) const
{
    return getX(flip) ? Size { offset, other } : Size { other, offset };
}

float QVPagingOrient::coordForPt_flip(Point point, bool flip) const
{
    return getX(flip) ? point.x : point.y;
}

// ---- paging view

QV_DEFINE_CLASS(QVPagingView, platform::ScrollView, builder)
{
}

QVPagingView::QVPagingView() = default;

QVPagingView::QVPagingView(const Rect& frame)
    : ScrollView(frame)
{
}

void QVPagingView::finalizeInit_horizontal(int32_t pagesToPreviewPerSide, bool horizontal)
{
    // The view is its own scroll delegate, which is how scrolling reaches the callbacks at the
    // end.
    setDelegate(this);
    setBounces(true);
    setPagingEnabled(true);
    setShowsVerticalScrollIndicator(!horizontal);
    setShowsHorizontalScrollIndicator(horizontal);
    m_numPagesToPreviewPerSide = pagesToPreviewPerSide;
    setDecelerationRate(platform::ScrollViewDecelerationRateNormal);
    // Preview pages lie outside the bounds and would be invisible if clipped.
    setClipsToBounds(false);
    m_idlePages.clear();
    m_activePages.clear();
    m_pagingOrient = QVPagingOrient::createForOrient(horizontal);
}

QVPagingViewDelegate* QVPagingView::pagingDelegate() const
{
    return dynamic_cast<QVPagingViewDelegate*>(m_pagingDelegate.lock().get());
}

QVPagingViewDelegate* QVPagingView::liveDelegate(Ref<platform::Object>& keep) const
{
    keep = m_pagingDelegate.lock();
    return dynamic_cast<QVPagingViewDelegate*>(keep.get());
}

float QVPagingView::axisLength(Size size) const
{
    return m_pagingOrient->boundForSize(size);
}

void QVPagingView::getExactActiveIndexRange_lastPageIdx(int32_t* first, int32_t* last) const
{
    QV_ASSERT(first && last, "Bad call to internal paging method.");
    Rect visible = bounds();
    // The bounds' origin is the scroll offset. With pages of 320, offset 320 gives 1 for both
    // ends; the 1 taken off the far edge keeps page 2 out when it merely touches. Offset 400 gives
    // 1 and 2. floor rounds a pull before the start down to -1 rather than to 0.
    float length = axisLength(visible.size);
    if (!(length > 0)) {
        // A view of no length shows no page (and would divide by zero).
        *first = *last = -1;
        return;
    }
    *first = static_cast<int32_t>(std::floor(m_pagingOrient->minForRect_flip(visible, false) / length));
    *last = static_cast<int32_t>(std::floor((m_pagingOrient->maxForRect_flip(visible, false) - 1) / length));
}

int32_t QVPagingView::getCenteredPageIndex() const
{
    int32_t first = 0;
    int32_t last = 0;
    getExactActiveIndexRange_lastPageIdx(&first, &last);
    // Gives -1 when two pages share the view, and also when the view has no length.
    return first == last ? first : -1;
}

View* QVPagingView::getCenteredPage() const
{
    int32_t index = getCenteredPageIndex();
    return index < 0 ? nullptr : activePageForIndex(index);
}

View* QVPagingView::activePageForIndex(int32_t index) const
{
    auto found = m_activePages.find(index);
    return found == m_activePages.end() ? nullptr : found->second.get();
}

std::vector<Ref<View>> QVPagingView::allPages() const
{
    std::vector<Ref<View>> pages;
    pages.reserve(m_activePages.size());
    // The map is ordered by index, so the pages come out in ascending order.
    for (const auto& [index, page] : m_activePages)
        pages.push_back(page);
    return pages;
}

Point QVPagingView::centerChildSize_inParentSize(Size child, Size parent)
{
    // A 300 x 200 child in a 320 x 240 parent gets (10, 20). A child larger than its parent gets a
    // negative origin, overlapping evenly on both sides.
    return { (parent.width - child.width) / 2, (parent.height - child.height) / 2 };
}

void QVPagingView::centerView_inFrame(View& view, const Rect& rect)
{
    Size size = view.frame().size;
    // Uses just the size of `rect`, so the view lands in the slot of page 0; tilePages then shifts
    // it to its own page.
    view.setFrame({ centerChildSize_inParentSize(size, rect.size), size });
}

void QVPagingView::offsetView_offset(View& view, Point offset)
{
    Rect frame = view.frame();
    frame.origin = { frame.origin.x + offset.x, frame.origin.y + offset.y };
    view.setFrame(frame);
}

void QVPagingView::notifyAddedIdlePage_atIndex(View& page, int32_t index)
{
    Ref<platform::Object> keep;
    if (QVPagingViewDelegate* delegate = liveDelegate(keep); delegate && delegate->respondsToRemovedPage())
        delegate->removedPage_page_atIndex(*this, page, index);
}

void QVPagingView::tilePages()
{
    // Delegate calls below may release the last outside reference to this view; this one keeps it
    // alive until the return.
    Ref<QVPagingView> protect(this);
    int32_t first = 0;
    int32_t last = 0;
    getExactActiveIndexRange_lastPageIdx(&first, &last);
    // Covers a view without length and a pull before the start: at offset -10 the first index is
    // -1, and the pages in place stay as they are.
    if (first < 0)
        return;
    Ref<platform::Object> keep;
    QVPagingViewDelegate* delegate = liveDelegate(keep);
    int32_t count = delegate ? delegate->getNumPages(*this) : 0;
    // With page 2 in view, one preview page and 10 pages, the range is 1 to 3; at page 0 it is 0
    // to 1. Without a delegate the count is 0 and `high` is -1, so the active pages are retired.
    int32_t low = std::max(first - m_numPagesToPreviewPerSide, 0);
    int32_t high = std::min(last + m_numPagesToPreviewPerSide, count - 1);

    // Pages that left the kept range become idle (in index order, so the lowest goes back first).
    std::vector<std::pair<int32_t, Ref<View>>> leaving;
    // Leaving pages are collected first and the delegate is told afterwards, since a callback that
    // changed the active pages would upset this iteration.
    for (auto it = m_activePages.begin(); it != m_activePages.end();) {
        if (it->first < low || it->first > high) {
            leaving.emplace_back(it->first, it->second);
            it = m_activePages.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& [index, page] : leaving) {
        m_idlePages.push_back(page);
        page->removeFromSuperview();
        notifyAddedIdlePage_atIndex(*page, index);
    }

    float pageLength = axisLength(frame().size);
    for (int32_t index = low; index <= high; ++index) {
        if (m_activePages.contains(index))
            continue;
        Ref<View> page;
        // Takes the page retired last, and asks the delegate for a new one only when none is idle.
        if (!m_idlePages.empty()) {
            page = m_idlePages.back();
            m_idlePages.pop_back();
        } else if (delegate) {
            page = delegate->generatePageView(*this);
        }
        // The index stays unfilled, so the next tiling tries it again.
        if (!page)
            continue;
        // Recorded and placed before it is configured, so a delegate looking up this index during
        // the call finds the page.
        m_activePages[index] = page;
        centerView_inFrame(*page, frame());
        // Adds the page's distance to the centring margin: page 2 at length 320 with a margin of
        // 10 starts at 330.
        offsetView_offset(*page, m_pagingOrient->ptForOffset_flip(static_cast<float>(index) * pageLength, false));
        addSubview(*page);
        if (delegate)
            delegate->configurePageView_view_forIndex(*this, *page, index);
    }

    if (delegate && delegate->respondsToDidTilePages())
        delegate->didTilePages(*this);
}

void QVPagingView::rebuildForContentOffset(float offset)
{
    Ref<QVPagingView> protect(this);
    // Every active page becomes idle; pages idle before are let go.
    std::map<int32_t, Ref<View>> active = std::move(m_activePages);
    // A moved-from map has no guaranteed content, so it is emptied explicitly.
    m_activePages.clear();
    m_idlePages.clear();
    for (auto& [index, page] : active)
        m_idlePages.push_back(page);
    // Notices go out while the pages are still subviews but no longer active, so a lookup by index
    // finds none of them.
    for (auto& [index, page] : active)
        notifyAddedIdlePage_atIndex(*page, index);
    for (auto& [index, page] : active)
        page->removeFromSuperview();

    Ref<platform::Object> keep;
    QVPagingViewDelegate* delegate = liveDelegate(keep);
    if (!delegate)
        return;
    int32_t count = delegate->getNumPages(*this);
    Size content = bounds().size;
    float length = axisLength(content);
    // Only the paging axis is stretched: 5 pages of 320 make 1600.
    m_pagingOrient->boundRefForSize(content) = length * static_cast<float>(std::max(count, 0));
    setContentSize(content);
    // For those 5 pages, offsets from 0 to 1280 are accepted. Others, and any offset when there
    // are no pages, are ignored, leaving the scroll position to the scroll view.
    if (offset >= 0 && offset <= length * static_cast<float>(count - 1))
        setContentOffset(m_pagingOrient->ptForOffset_flip(offset, false));
    // Needed even if the offset did not change, as no scroll callback need come then.
    tilePages();
}

void QVPagingView::rebuild()
{
    rebuildForContentOffset(m_pagingOrient->coordForPt_flip(contentOffset(), false));
}

void QVPagingView::rebuildForPage(int32_t index)
{
    // Page 3 at length 320 asks for 960. An index outside the pages fails the range check above,
    // so the list is rebuilt where it stands.
    rebuildForContentOffset(static_cast<float>(index) * axisLength(bounds().size));
}

void QVPagingView::resetOffsetAndRebuild()
{
    Point offset = contentOffset();
    // The offset across the paging direction is kept; just the paging axis returns to 0. The move
    // is not animated because rebuild reads the offset straight afterwards.
    float across = m_pagingOrient->coordForPt_flip(offset, true);
    setContentOffset_animated(m_pagingOrient->ptForOffset_other_flip(0, across, false), false);
    rebuild();
}

void QVPagingView::scrollViewDidScroll(platform::ScrollView&)
{
    // Runs at each scroll step; pages still in range are skipped, so a small move changes little.
    tilePages();
}

void QVPagingView::scrollViewWillBeginDragging(platform::ScrollView&)
{
    Ref<platform::Object> keep;
    if (QVPagingViewDelegate* delegate = liveDelegate(keep); delegate && delegate->respondsToBeganPaging())
        delegate->beganPaging(*this);
}

void QVPagingView::scrollViewDidEndDecelerating(platform::ScrollView&)
{
    Ref<platform::Object> keep;
    if (QVPagingViewDelegate* delegate = liveDelegate(keep); delegate && delegate->respondsToEndedPaging())
        delegate->endedPaging(*this);
}
