/*
 * Keeps one page object for each page the data source counts and lays their views side by side in
 * a paging scroll view. A refresh is deferred to the run loop, moves the shown pages into a spare
 * pool and then tiles again, drawing on that pool before asking for new views. Scrolling updates
 * the page indicator and tiles too, except while a scroll started from the indicator is running,
 * which a usage counter tracks. The panel variant adds child controllers' views directly to the
 * scroll view and forwards appearance events to them.
 */
#include "view/uilib/LPageScrollController.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/RunLoop.h"

#include <cmath>

using namespace platform;

QV_DEFINE_CLASS(LPageScrollController, LViewController, builder)
{
}

LPageScrollController::LPageScrollController(std::string nibName)
    : LViewController(std::move(nibName))
{
}

// The scroll view holds this controller as its delegate and may outlive it, so the link is cut
// here.
LPageScrollController::~LPageScrollController()
{
    if (m_pagingScrollView)
        m_pagingScrollView->setDelegate(nullptr);
}

void LPageScrollController::viewDidLoad()
{
    LViewController::viewDidLoad();
    if (m_pagingScrollView) {
        m_pagingScrollView->setPagingEnabled(true);
        m_pagingScrollView->setShowsVerticalScrollIndicator(false);
        m_pagingScrollView->setShowsHorizontalScrollIndicator(false);
        m_pagingScrollView->setDelegate(this);
    }
    // Pages of an earlier load are dropped, not pooled, so the refresh builds new views for the
    // newly loaded scroll view.
    m_recycledPages.clear();
    m_visiblePages.clear();
    refreshView();
}

void LPageScrollController::viewDidUnload()
{
    LViewController::viewDidUnload();
    m_recycledPages.clear();
    m_visiblePages.clear();
}

void LPageScrollController::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    m_pageControl = nullptr;
    m_pageControlView = nullptr;
}

void LPageScrollController::deallocIBOutlets()
{
    LViewController::deallocIBOutlets();
    m_pageControl = nullptr;
    m_pageControlView = nullptr;
}

void LPageScrollController::resetProperties()
{
    LViewController::resetProperties();
    m_delegate = nullptr;
    m_dataSource = nullptr;
    // The delegate has to be cleared before the reference goes; afterwards the destructor has no
    // scroll view left to detach from.
    if (m_pagingScrollView)
        m_pagingScrollView->setDelegate(nullptr);
    m_pagingScrollView = nullptr;
}

// The weak reference lets a controller destroyed before the scheduled call simply skip it. Each
// call schedules its own rebuild, and the page count is read only when that rebuild runs.
void LPageScrollController::refreshView()
{
    Weak<LPageScrollController> weakSelf { this };
    RunLoop::main().scheduleOnce(0, [weakSelf] {
        if (Ref<LPageScrollController> self = weakSelf.lock())
            self->refreshViewDelayed();
    });
}

void LPageScrollController::refreshViewDelayed()
{
    if (!m_pagingScrollView)
        return;
    const int32_t n = numberOfPages();
    const Size size = m_pagingScrollView->bounds().size;
    // Three pages in a 320-point-wide scroll view give a content width of 960.
    m_pagingScrollView->setContentSize({ size.width * float(n), size.height });
    // Every page goes to the pool, even those whose index stays valid, because tiling skips
    // indexes already on display and would not have the delegate fill them again.
    for (const Ref<LPageScrollPage>& page : m_visiblePages) {
        m_recycledPages.insert(page);
        if (page->view)
            page->view->removeFromSuperview();
    }
    m_visiblePages.clear();
    tilePages();
    updatePageControl();
}

// Brings the visible set in line with the page count: indexes beyond the end go to the pool and
// missing ones are added. If the count falls from 5 to 3, pages 3 and 4 are pooled. Pages already
// in place are left as they are, so changed content needs refreshView.
void LPageScrollController::tilePages()
{
    const int32_t n = numberOfPages();
    if (n < 1 || !m_pagingScrollView)
        return;
    for (const Ref<LPageScrollPage>& page : m_visiblePages) {
        if (page->pageIndex < 0 || page->pageIndex > n - 1) {
            platform::log(LogLevel::Debug, LogGroup::UI,
                stringWithFormat("dequeing %d and adding to recycled pages", page->pageIndex));
            m_recycledPages.insert(page);
            if (page->view)
                page->view->removeFromSuperview();
        }
    }
    // Erased in a second pass because removing an element from the set while the loop above walks
    // it would invalidate its iterator.
    for (const Ref<LPageScrollPage>& page : m_recycledPages)
        m_visiblePages.erase(page);
    for (int32_t i = 0; i < n; ++i) {
        if (isDisplayingPageForIndex(i))
            continue;
        // A spare page keeps its old view and index until it is configured, so a data source is
        // asked for a view only when the pool is empty.
        Ref<LPageScrollPage> page = dequeueRecycledPage();
        if (!page) {
            page = makeRef<LPageScrollPage>();
            if (m_dataSource)
                page->view = m_dataSource->createViewForPageScrollController(*this);
        }
        configurePage_forIndex(*page, i);
        if (page->view)
            m_pagingScrollView->addSubview(*page->view);
        m_visiblePages.insert(page);
    }
}

Ref<LPageScrollPage> LPageScrollController::dequeueRecycledPage()
{
    if (m_recycledPages.empty())
        return nullptr;
    Ref<LPageScrollPage> page = *m_recycledPages.begin();
    m_recycledPages.erase(m_recycledPages.begin());
    return page;
}

bool LPageScrollController::isDisplayingPageForIndex(int32_t index) const
{
    for (const Ref<LPageScrollPage>& page : m_visiblePages)
        if (page->pageIndex == index)
            return true;
    return false;
}

void LPageScrollController::configurePage_forIndex(LPageScrollPage& page, int32_t index)
{
    // Set even when there is no view, so that the page counts as displayed and tiling does not
    // create another for the same index.
    page.pageIndex = index;
    if (!page.view)
        return;
    page.view->setFrame(frameForPageAtIndex(index));
    if (m_delegate)
        m_delegate->setupView_forPage(*page.view, index);
}

// The step is the width of the controller's view, while the content size uses the scroll view's
// width; pages line up with the paging only if the two are equal.
Rect LPageScrollController::frameForPageAtIndex(int32_t index)
{
    const Size size = view()->bounds().size;
    return Rect::make(size.width * float(index), 0, size.width, size.height);
}

void LPageScrollController::updatePageControl()
{
    if (!m_pagingScrollView)
        return;
    const float w = m_pagingScrollView->frame().size.width;
    const float x = m_pagingScrollView->contentOffset().x;
    // Rounds to the nearest page, switching at the halfway point. With a width of 320, offset 150
    // gives page 0 and offset 170 gives page 1.
    int32_t page = int32_t(std::floor(float((x - 0.5f * w) / w)) + 1);
    if (page < 0)
        page = 0;
    const int32_t n = numberOfPages();
    if (page >= n - 1)
        page = n - 1;
    // Sent on each update, whether or not the page differs from the last one, so the delegate must
    // accept repeats.
    if (m_delegate && m_delegate->respondsToPageChanged())
        m_delegate->pageChanged(page);
    if (m_pageControl)
        m_pageControl->setCurrentPage(page);
}

int32_t LPageScrollController::currentPage() const
{
    if (!m_pagingScrollView || m_pagingScrollView->frame().size.width <= 0)
        return 0;
    // Rounds down, unlike the indicator: at offset 319 with a width of 320 this still answers 0
    // while the indicator shows page 1.
    return int32_t(std::floor(m_pagingScrollView->contentOffset().x / m_pagingScrollView->frame().size.width));
}

// Jumps without animation and ignores a page out of range. The target is compared in whole points,
// so asking for the page already shown leaves the offset untouched.
void LPageScrollController::setCurrentPage(int32_t page)
{
    if (page < 0 || page >= numberOfPages() || !m_pagingScrollView)
        return;
    const int32_t target = int32_t(std::floor(m_pagingScrollView->bounds().size.width * float(page)));
    if (target != int32_t(std::floor(m_pagingScrollView->bounds().origin.x)))
        m_pagingScrollView->setContentOffset({ float(target), 0 });
}

void LPageScrollController::changePage(Control*)
{
    if (!m_pagingScrollView || !m_pageControl)
        return;
    const int32_t page = m_pageControl->currentPage();
    const Size size = m_pagingScrollView->frame().size;
    // Counted before the scroll starts: its first movement must not overwrite the indicator.
    ++m_pageControlUsage;
    m_pagingScrollView->scrollRectToVisible_animated(
        Rect::make(size.width * float(page), 0, size.width, size.height), true);
}

void LPageScrollController::scrollViewDidScroll(ScrollView&)
{
    // During a scroll started from the indicator, the pages passed on the way would otherwise be
    // written back to it.
    if (m_pageControlUsage > 0)
        return;
    updatePageControl();
    tilePages();
}

void LPageScrollController::scrollViewDidEndScrollingAnimation(ScrollView&)
{
    // Balances the increment in changePage, after which finger scrolling drives the indicator
    // again.
    --m_pageControlUsage;
    if (m_delegate && m_delegate->respondsToPageChangeDoneAnimating())
        m_delegate->pageChangeDoneAnimating(m_pageControl ? m_pageControl->currentPage() : 0);
}

void LPageScrollController::scrollViewDidEndDecelerating(ScrollView&)
{
    if (m_delegate && m_delegate->respondsToPageChangeDoneAnimating())
        m_delegate->pageChangeDoneAnimating(m_pageControl ? m_pageControl->currentPage() : 0);
}

// ---- panels

QV_DEFINE_CLASS(LPanelPageScrollController, LPageScrollController, builder)
{
}

LPanelPageScrollController::LPanelPageScrollController(std::string nibName)
    : LPageScrollController(std::move(nibName))
{
    initCommon();
}

void LPanelPageScrollController::initCommon()
{
    m_viewControllers.clear();
}

// Needs the scroll view to be set; without it the panel is not kept. The scrollable width still
// comes from the data source, whose page count therefore has to include the panel.
void LPanelPageScrollController::addPanel(LViewController& panel)
{
    ScrollView* scroller = pagingScrollView();
    if (!scroller)
        return;
    View& panelView = *panel.view();
    const int32_t pw = int32_t(panelView.frame().size.width);
    const int32_t ph = int32_t(panelView.frame().size.height);
    const int32_t sw = int32_t(scroller->frame().size.width);
    const int32_t cy = int32_t(scroller->frame().size.height) / 2;
    // The indicator's count decides the slot when there is one, so pages it already counts push
    // the panel to the right.
    const int32_t k = pageControl() ? pageControl()->numberOfPages() : int32_t(m_viewControllers.size());
    m_viewControllers.push_back(Ref<LViewController>(panel));
    scroller->addSubview(panelView);
    // For slot 1 in a 320 by 400 scroll view, a 300 by 200 panel gets x = 320 + 160 - 150 = 330
    // and y = 200 - 100 = 100.
    panelView.setFrame(Rect::make(float(k * sw + sw / 2 - pw / 2), float(cy - ph / 2), float(pw), float(ph)));
    if (pageControl())
        pageControl()->setNumberOfPages(k + 1);
    refreshView();
}

void LPanelPageScrollController::viewWillAppear(bool animated)
{
    LPageScrollController::viewWillAppear(animated);
    // Walks a copy, here and in the other three events, so a panel that adds another from its
    // callback cannot invalidate the loop.
    for (auto panels = m_viewControllers; auto& panel : panels)
        panel->viewWillAppear(animated);
}

void LPanelPageScrollController::viewDidAppear(bool animated)
{
    LPageScrollController::viewDidAppear(animated);
    for (auto panels = m_viewControllers; auto& panel : panels)
        panel->viewDidAppear(animated);
}

void LPanelPageScrollController::viewWillDisappear(bool animated)
{
    LPageScrollController::viewWillDisappear(animated);
    for (auto panels = m_viewControllers; auto& panel : panels)
        panel->viewWillDisappear(animated);
}

void LPanelPageScrollController::viewDidDisappear(bool animated)
{
    LPageScrollController::viewDidDisappear(animated);
    for (auto panels = m_viewControllers; auto& panel : panels)
        panel->viewDidDisappear(animated);
}
