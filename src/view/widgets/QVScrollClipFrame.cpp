/*
 * Shows one page of a paging view in the middle of a clipping frame, with a slice of the
 * neighbours on either side. Configuring sets the frame's size, derives the page size from it and
 * creates the paging view, which then answers the page queries and rebuilds passed on to it.
 * Before that, those queries give an empty result and rebuilds do nothing, while setting a paging
 * delegate asserts. Touches on the slices can be steered to the paging view.
 */
#include "view/widgets/QVScrollClipFrame.h"

#include "platform/foundation/Assert.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVViewGeometry.h"

#include <cmath>
#include <limits>

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;

QV_DEFINE_CLASS(QVScrollClipFrame, LFrame, builder)
{
}

QVScrollClipFrame::QVScrollClipFrame() = default;

QVScrollClipFrame::QVScrollClipFrame(const Rect& frame)
    : LFrame(frame)
{
}

void QVScrollClipFrame::configureForSize_percentPreview_horizontal_pageBuffer(
    Size size, float percentPreview, bool horizontal, int32_t pageBuffer)
{
    QV_ASSERT(!m_pagingView, "Scroll clip frame can only be configured once!");
    m_orient = QVPagingOrient::createForOrient(horizontal);
    setClipsToBounds(true);
    // The size goes in before pagingViewSize() is asked, because that reads the frame once and
    // keeps the answer.
    QVSetViewSize(this, size.width, size.height);
    m_percentagePreview = percentPreview;

    m_pagingView = makeRef<QVPagingView>();
    Size pageSize = pagingViewSize();
    m_pagingView->setFrame({ {}, pageSize });
    QVCenterViewInRect(m_pagingView.get(), frame());
    addSubview(*m_pagingView);
    // With a preview, one page more than asked for is buffered, so a buffer of 0 becomes 1 and the
    // slices have a neighbour to show.
    m_pagingView->finalizeInit_horizontal(doUniformSpacing() ? pageBuffer : pageBuffer + 1, horizontal);

    QVFramePresets::setupAsRQMenuContentFrameNoCorners(*this);
    setFrameBackgroundColor(platform::Color { 1, 1, 1, 1 });
}

void QVScrollClipFrame::setPagingDelegate(platform::Object* delegate)
{
    QV_ASSERT(m_pagingView, "ScrollClipFrame has not yet been configured!");
    m_pagingView->setPagingDelegate(delegate);
}

QVPagingViewDelegate* QVScrollClipFrame::pagingDelegate() const
{
    return m_pagingView ? m_pagingView->pagingDelegate() : nullptr;
}

bool QVScrollClipFrame::doUniformSpacing() const
{
    return std::fabs(m_percentagePreview) < std::numeric_limits<float>::epsilon();
}

Size QVScrollClipFrame::pagingViewSize()
{
    if (m_cachedPagingViewSize)
        return m_pagingViewSize;
    QVPagingOrient& orient = *m_orient;
    Size own = frame().size;
    // A frame 301 long with a preview of 0.5 gives 301 / 2 = 150.5, cut to 150, so page offsets
    // stay whole numbers.
    float along = std::trunc(orient.boundForSize(own) / (2 * m_percentagePreview + 1));
    m_pagingViewSize = orient.sizeForOffset_other_flip(along, orient.boundForSize_flip(own, true), false);
    m_cachedPagingViewSize = true;
    return m_pagingViewSize;
}

int32_t QVScrollClipFrame::centeredPageIndex() const
{
    return m_pagingView ? m_pagingView->getCenteredPageIndex() : -1;
}

View* QVScrollClipFrame::centeredPage() const
{
    return m_pagingView ? m_pagingView->getCenteredPage() : nullptr;
}

std::vector<Ref<View>> QVScrollClipFrame::activePages() const
{
    return m_pagingView ? m_pagingView->allPages() : std::vector<Ref<View>> {};
}

View* QVScrollClipFrame::activePageForIndex(int32_t index) const
{
    return m_pagingView ? m_pagingView->activePageForIndex(index) : nullptr;
}

void QVScrollClipFrame::rebuild()
{
    if (m_pagingView)
        m_pagingView->rebuild();
}

void QVScrollClipFrame::rebuildForPage(int32_t index)
{
    if (m_pagingView)
        m_pagingView->rebuildForPage(index);
}

void QVScrollClipFrame::resetAndRebuild()
{
    if (m_pagingView)
        m_pagingView->resetOffsetAndRebuild();
}

void QVScrollClipFrame::setScrollEnabled(bool enabled)
{
    if (m_pagingView)
        m_pagingView->setScrollEnabled(enabled);
}

Point QVScrollClipFrame::pageOriginForIndex(int32_t index)
{
    QVPagingOrient& orient = *m_orient;
    // Page 3 of 200-long pages starts at 600. Call this after configuring, since the first size
    // request fixes the page size.
    return orient.ptForOffset_flip(static_cast<float>(index) * orient.boundForSize(pagingViewSize()), false);
}

void QVScrollClipFrame::setUserInteractionEnabled(bool enabled)
{
    LFrame::setUserInteractionEnabled(enabled);
    // Enabling interaction also turns scrolling back on, whatever setScrollEnabled() was last
    // told.
    setScrollEnabled(enabled);
}

View* QVScrollClipFrame::hitTest_withEvent(Point point, platform::Event* event)
{
    // Only points on the frame itself: a preview slice belongs to the frame, the
    // world beyond it does not.
    if (m_enableScrollIfPointInParentBounds && !isHidden() && isUserInteractionEnabled()
        && bounds().containsPoint(point)) {
        for (const Ref<View>& child : subviews()) {
            if (child->objectClass() != QVPagingView::staticClass())
                continue;
            Rect paging = child->frame();
            Rect inner = child->bounds();
            // From the frame's coordinates to the paging view's own, whose bounds origin moves as
            // it scrolls: with the view at x 50 and scrolled to 200, x 10 becomes 10 - 50 + 200 =
            // 160, which lies before the visible 200 and so on a slice.
            Point local { point.x - paging.origin.x + inner.origin.x, point.y - paging.origin.y + inner.origin.y };
            if (!child->pointInside_withEvent(local, event))
                return child.get();
        }
    }
    return LFrame::hitTest_withEvent(point, event);
}
