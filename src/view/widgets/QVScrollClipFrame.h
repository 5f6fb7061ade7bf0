#pragma once

// A frame that holds one QVPagingView narrower than itself, centred, and clips the
// neighbouring pages that stand beyond the paging view's bounds: a page plus a share
// of a page on each side fill the frame, so the player sees what lies either way.
//
//   clip->configureForSize_percentPreview_horizontal_pageBuffer({300, 100}, 0.25f, true, 0);
//   clip->setPagingDelegate(list);   // the paging view is 200 wide, 50 of each neighbour show
//
// Configured exactly once. Main thread only.

#include "view/uilib/LFrame.h"
#include "view/widgets/QVPagingView.h"

class QVScrollClipFrame : public LFrame {
    QV_DECLARE_CLASS(QVScrollClipFrame)
public:
    QVScrollClipFrame();
    explicit QVScrollClipFrame(const platform::Rect& frame);

    void configureForSize_percentPreview_horizontal_pageBuffer(
        platform::Size size, float percentPreview, bool horizontal, int32_t pageBuffer);
    void setPagingDelegate(platform::Object* delegate);
    QVPagingViewDelegate* pagingDelegate() const;

    bool isHorizontal() const { return m_orient->horizontal; }
    // No preview: the cells of a page spread over the whole page.
    bool doUniformSpacing() const;
    float percentagePreview() const { return m_percentagePreview; }
    QVPagingOrient* orient() const { return m_orient.get(); }
    // One page's size, computed from the frame's size on first use and then kept.
    platform::Size pagingViewSize();

    // Forwarded to the paging view
    QVPagingView* pagingView() const { return m_pagingView.get(); }
    int32_t centeredPageIndex() const;
    platform::View* centeredPage() const;
    std::vector<Ref<platform::View>> activePages() const;
    platform::View* activePageForIndex(int32_t index) const;
    void rebuild();
    void rebuildForPage(int32_t index);
    void resetAndRebuild();
    void setScrollEnabled(bool enabled);

    platform::Point pageOriginForIndex(int32_t index);
    void setUserInteractionEnabled(bool enabled) override;
    // A drag that starts on a preview slice scrolls the pages.
    void enableScrollingInPagingPreviewArea(bool enabled) { m_enableScrollIfPointInParentBounds = enabled; }
    platform::View* hitTest_withEvent(platform::Point point, platform::Event* event) override;

private:
    Ref<QVPagingView> m_pagingView;
    Ref<QVPagingOrient> m_orient = QVPagingOrient::createForOrient(true);
    float m_percentagePreview = 0;
    platform::Size m_pagingViewSize;
    bool m_cachedPagingViewSize = false;
    bool m_enableScrollIfPointInParentBounds = false;
};
