#pragma once

// A horizontal row of equally wide pages in a paging scroll view, with a page
// indicator. Page views come from a data source, are filled by the delegate and are
// recycled through a pool of spare pages when the count shrinks or the controller
// refreshes. Every page of the count is kept in the scroll view. LPanelPageScrollController
// places the views of child controllers, one per page, centred in their page.
//
//   pages->setDataSource(this);  pages->setDelegate(this);
//   pages->refreshView();        // rebuilt after the current run-loop pass
//
// Main thread only.

#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "view/uilib/LViewController.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class LPageScrollController;

class LPageScrollPage final : public platform::Object {
public:
    Ref<platform::View> view;
    int32_t pageIndex = 0;
};

class LPageScrollDataSource {
public:
    virtual ~LPageScrollDataSource() = default;
    virtual int32_t numberOfPages() = 0;
    // A new page view; the controller keeps it.
    virtual Ref<platform::View> createViewForPageScrollController(LPageScrollController& controller) = 0;
};

// `setupView_forPage` must be answered; the other two are optional.
class LPageScrollDelegate {
public:
    virtual ~LPageScrollDelegate() = default;
    virtual void setupView_forPage(platform::View& view, int32_t page) = 0;
    virtual bool respondsToPageChanged() const { return false; }
    virtual void pageChanged(int32_t) { }
    virtual bool respondsToPageChangeDoneAnimating() const { return false; }
    virtual void pageChangeDoneAnimating(int32_t) { }
};

class LPageScrollController : public LViewController, public platform::ScrollViewDelegate {
    QV_DECLARE_CLASS(LPageScrollController)
public:
    explicit LPageScrollController(std::string nibName = {});
    ~LPageScrollController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;
    void resetIBOutlets() override;
    void deallocIBOutlets() override;
    void resetProperties() override;

    void refreshView();
    void refreshViewDelayed();
    void tilePages();
    // Any one spare page, taken out of the pool; none when the pool is empty.
    Ref<LPageScrollPage> dequeueRecycledPage();
    bool isDisplayingPageForIndex(int32_t index) const;
    void configurePage_forIndex(LPageScrollPage& page, int32_t index);
    platform::Rect frameForPageAtIndex(int32_t index);
    void updatePageControl();
    int32_t currentPage() const;
    void setCurrentPage(int32_t page);
    void changePage(platform::Control* sender);

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;

    platform::ScrollView* pagingScrollView() const { return m_pagingScrollView.get(); }
    void setPagingScrollView(Ref<platform::ScrollView> view) { m_pagingScrollView = std::move(view); }
    platform::PageControl* pageControl() const { return m_pageControl.get(); }
    void setPageControl(Ref<platform::PageControl> control) { m_pageControl = std::move(control); }
    platform::View* pageControlView() const { return m_pageControlView.get(); }
    void setPageControlView(Ref<platform::View> view) { m_pageControlView = std::move(view); }
    LPageScrollDelegate* delegate() const { return m_delegate; }
    void setDelegate(LPageScrollDelegate* delegate) { m_delegate = delegate; }
    LPageScrollDataSource* dataSource() const { return m_dataSource; }
    void setDataSource(LPageScrollDataSource* dataSource) { m_dataSource = dataSource; }

    const std::unordered_set<Ref<LPageScrollPage>>& visiblePages() const { return m_visiblePages; }
    const std::unordered_set<Ref<LPageScrollPage>>& recycledPages() const { return m_recycledPages; }
    int32_t pageControlUsage() const { return m_pageControlUsage; }

protected:
    int32_t numberOfPages() const { return m_dataSource ? m_dataSource->numberOfPages() : 0; }

private:
    Ref<platform::ScrollView> m_pagingScrollView;
    Ref<platform::PageControl> m_pageControl;
    Ref<platform::View> m_pageControlView;
    LPageScrollDelegate* m_delegate = nullptr;
    LPageScrollDataSource* m_dataSource = nullptr;
    std::unordered_set<Ref<LPageScrollPage>> m_visiblePages;
    std::unordered_set<Ref<LPageScrollPage>> m_recycledPages;
    int32_t m_pageControlUsage = 0;
};

class LPanelPageScrollController : public LPageScrollController {
    QV_DECLARE_CLASS(LPanelPageScrollController)
public:
    explicit LPanelPageScrollController(std::string nibName = {});
    void initCommon();

    void addPanel(LViewController& panel);
    const std::vector<Ref<LViewController>>& viewControllers() const { return m_viewControllers; }

    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    std::vector<Ref<LViewController>> m_viewControllers;
};
