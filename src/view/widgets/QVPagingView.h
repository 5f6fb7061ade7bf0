#pragma once

// Sideways (or up and down) paging of whole pages, one page length apart, keeping as
// subviews only the pages under the visible bounds plus a buffer of pages on each
// side. Pages that leave that range go to an idle list and come back for the next
// index that needs a page (the most recently idled first) before the delegate is asked
// for a new one. The view does not clip: the neighbouring pages stay visible beyond its
// bounds, and QVScrollClipFrame decides how much of them shows.
//
//   paging->finalizeInit_horizontal(1, true);   // one page kept on each side
//   paging->setPagingDelegate(list);            // not kept alive
//   paging->rebuild();
//
// Main thread only.

#include "platform/foundation/Object.h"
#include "platform/ui/ScrollView.h"

#include <cstdint>
#include <map>
#include <vector>

class QVPagingView;

// Answers x or y, width or height, for the paging axis; "flip" picks the cross axis.
class QVPagingOrient final : public platform::Object {
public:
    explicit QVPagingOrient(bool horizontal)
        : horizontal(horizontal)
    {
    }
    static Ref<QVPagingOrient> createForOrient(bool horizontal) { return makeRef<QVPagingOrient>(horizontal); }

    bool getX(bool flip = false) const { return horizontal != flip; }
    float minForRect_flip(const platform::Rect& rect, bool flip) const;
    float maxForRect_flip(const platform::Rect& rect, bool flip) const;
    float boundForSize(platform::Size size) const { return boundForSize_flip(size, false); }
    float boundForSize_flip(platform::Size size, bool flip) const;
    float& boundRefForSize(platform::Size& size) const { return boundRefForSize_flip(size, false); }
    float& boundRefForSize_flip(platform::Size& size, bool flip) const;
    // (offset, other) on the axis, (other, offset) across it.
    platform::Point ptForOffset_other_flip(float offset, float other, bool flip) const;
    platform::Point ptForOffset_flip(float offset, bool flip) const { return ptForOffset_other_flip(offset, 0, flip); }
    platform::Size sizeForOffset_other_flip(float offset, float other, bool flip) const;
    float coordForPt_flip(platform::Point point, bool flip) const;

    bool horizontal = true;
};

// The three page calls must be answered; the rest are optional (answered when the
// matching respondsTo… says so).
class QVPagingViewDelegate {
public:
    virtual ~QVPagingViewDelegate() = default;
    virtual int32_t getNumPages(QVPagingView& pagingView) = 0;
    virtual Ref<platform::View> generatePageView(QVPagingView& pagingView) = 0;
    virtual void configurePageView_view_forIndex(QVPagingView& pagingView, platform::View& page, int32_t index) = 0;

    virtual bool respondsToBeganPaging() const { return false; }
    virtual void beganPaging(QVPagingView&) { }
    virtual bool respondsToEndedPaging() const { return false; }
    virtual void endedPaging(QVPagingView&) { }
    virtual bool respondsToDidTilePages() const { return false; }
    virtual void didTilePages(QVPagingView&) { }
    virtual bool respondsToRemovedPage() const { return false; }
    virtual void removedPage_page_atIndex(QVPagingView&, platform::View&, int32_t) { }
};

class QVPagingView : public platform::ScrollView, public platform::ScrollViewDelegate {
    QV_DECLARE_CLASS(QVPagingView)
public:
    QVPagingView();
    explicit QVPagingView(const platform::Rect& frame);

    // Set-up: its own scroll delegate, paging and bouncing on, the indicator of the axis
    // only, no clipping, empty page lists. A paging view from a layout needs it too.
    void finalizeInit_horizontal(int32_t pagesToPreviewPerSide, bool horizontal);
    bool isHorizontal() const { return showsHorizontalScrollIndicator(); }
    QVPagingOrient* pagingOrient() const { return m_pagingOrient.get(); }
    int32_t numPagesToPreviewPerSide() const { return m_numPagesToPreviewPerSide; }

    // The delegate is any object implementing QVPagingViewDelegate; it is not kept alive.
    QVPagingViewDelegate* pagingDelegate() const;
    platform::Object* pagingDelegateObject() const { return m_pagingDelegate.lock().get(); }
    void setPagingDelegate(platform::Object* delegate) { m_pagingDelegate = Weak<platform::Object>(delegate); }

    // Tiling and rebuilding
    void tilePages();
    void rebuildForContentOffset(float offset);
    void rebuild();
    void rebuildForPage(int32_t index);
    void resetOffsetAndRebuild();

    // The pages under the visible bounds; -1 for both when the view has no length.
    void getExactActiveIndexRange_lastPageIdx(int32_t* first, int32_t* last) const;
    // The page when the visible bounds lie within one page, else -1.
    int32_t getCenteredPageIndex() const;
    platform::View* getCenteredPage() const;
    platform::View* activePageForIndex(int32_t index) const;
    std::vector<Ref<platform::View>> allPages() const;
    const std::map<int32_t, Ref<platform::View>>& activePages() const { return m_activePages; }
    const std::vector<Ref<platform::View>>& idlePages() const { return m_idlePages; }

    // Geometry helpers
    static platform::Point centerChildSize_inParentSize(platform::Size child, platform::Size parent);
    static void centerView_inFrame(platform::View& view, const platform::Rect& rect);
    static void offsetView_offset(platform::View& view, platform::Point offset);

    void notifyAddedIdlePage_atIndex(platform::View& page, int32_t index);

    // Scroll delegate
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewWillBeginDragging(platform::ScrollView&) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

private:
    QVPagingViewDelegate* liveDelegate(Ref<platform::Object>& keep) const;
    float axisLength(platform::Size size) const;

    Weak<platform::Object> m_pagingDelegate;
    Ref<QVPagingOrient> m_pagingOrient = QVPagingOrient::createForOrient(true);
    int32_t m_numPagesToPreviewPerSide = 0;
    std::map<int32_t, Ref<platform::View>> m_activePages;
    std::vector<Ref<platform::View>> m_idlePages;
};
