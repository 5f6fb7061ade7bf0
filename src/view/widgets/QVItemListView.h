#pragma once

// The lists the player picks from (store items, categories, pets, train cars, places):
// a scroll clip frame whose pages are rows of cells loaded from one cell layout. The
// delegate says how many elements there are, which layout the cells come from and how
// a cell shows its element; the list works out the cells per page (once) and the page
// count, recycles pages, and tells the delegate when cells leave the screen.
//
//   list->completeSetup_preview_horizontal(self, 0.1f, true);   // builds at once
//
// Main thread only.

#include "view/widgets/QVScrollClipFrame.h"
#include "view/widgets/QVSimplePageView.h"

#include <string>

class QVItemListView;

// The four content calls must be answered; the two notices are optional.
class QVItemListViewDelegate {
public:
    virtual ~QVItemListViewDelegate() = default;
    virtual int32_t numElements(QVItemListView& list) = 0;
    virtual std::string cellNibName(QVItemListView& list) = 0;
    virtual bool centerElementsIfSinglePage(QVItemListView& list) = 0;
    virtual void configureCell_cell_atIndex_inPage(
        QVItemListView& list, platform::View& cell, int32_t index, QVSimplePageView& page)
        = 0;

    virtual bool respondsToDidTileItemListPages() const { return false; }
    virtual void didTileItemListPages(QVItemListView&) { }
    virtual bool respondsToDisablingCell() const { return false; }
    // `index` is the cell's position within its page.
    virtual void disablingCell_cell_atIndex_inPage(QVItemListView&, platform::View&, int32_t, QVSimplePageView&) { }
};

class QVItemListView : public QVScrollClipFrame, public QVPagingViewDelegate, public QVSimplePageViewDelegate {
    QV_DECLARE_CLASS(QVItemListView)
public:
    QVItemListView();
    explicit QVItemListView(const platform::Rect& frame);

    // Set-up for the list's current size. The delegate (any object implementing
    // QVItemListViewDelegate) is not kept alive.
    void completeSetup_preview_horizontal_build_pageBuffer(
        platform::Object* delegate, float preview, bool horizontal, bool build, int32_t pageBuffer);
    void completeSetup_preview_horizontal(platform::Object* delegate, float preview, bool horizontal);
    void completeSetup_preview(platform::Object* delegate, float preview);
    void completeSetup(platform::Object* delegate);

    QVItemListViewDelegate* itemListDelegate() const;
    void setItemListDelegate(platform::Object* delegate) { m_itemListDelegate = Weak<platform::Object>(delegate); }
    int32_t numElementsPerPage() const { return m_numElementsPerPage; }

    // Queries and moves
    int32_t numExpectedPages();
    void advancePage(int32_t delta);
    bool isOnFirstPage() const;
    bool isOnLastPage();
    std::vector<Ref<platform::View>> activeItemViews() const;
    std::vector<Ref<platform::View>> centeredItems() const;
    platform::View* activeCellForIndex(int32_t index) const;

    // Paging delegate
    int32_t getNumPages(QVPagingView&) override { return numExpectedPages(); }
    Ref<platform::View> generatePageView(QVPagingView& pagingView) override;
    void configurePageView_view_forIndex(QVPagingView& pagingView, platform::View& page, int32_t index) override;
    bool respondsToDidTilePages() const override { return true; }
    void didTilePages(QVPagingView& pagingView) override;
    bool respondsToRemovedPage() const override { return true; }
    void removedPage_page_atIndex(QVPagingView& pagingView, platform::View& page, int32_t index) override;

    // Page delegate
    bool isHorizontal() const override { return QVScrollClipFrame::isHorizontal(); }
    bool doUniformSpacing() const override { return QVScrollClipFrame::doUniformSpacing(); }

protected:
    // A new page for the paging view (the scene variant makes its pages see-through).
    virtual Ref<QVSimplePageView> makePage();
    QVItemListViewDelegate* liveDelegate(Ref<platform::Object>& keep) const;

private:
    Weak<platform::Object> m_itemListDelegate;
    int32_t m_numElementsPerPage = 0;
    bool m_cachedNumElementsPerPage = false;
};

// Icon-and-text rows (80 x 20 each, centred, one under another) over a store cell;
// touches pass through it.
class QVDetailView : public platform::View {
    QV_DECLARE_CLASS(QVDetailView)
public:
    QVDetailView();
    explicit QVDetailView(const platform::Rect& frame);

    void addDetail_label(Ref<platform::Image> image, const std::string& text);
    void reset();
    const std::vector<Ref<LFrame>>& detailViews() const { return m_detailViews; }
    bool pointInside_withEvent(platform::Point, platform::Event*) override { return false; }
    void awakeFromNib() override;

private:
    std::vector<Ref<LFrame>> m_detailViews;
};
