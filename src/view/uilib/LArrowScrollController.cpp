/*
 * Pages a horizontal scroll view with two arrow buttons. refreshView configures the scroll view
 * and makes this object its delegate; from then on the scroll callbacks track the page, tell the
 * page delegate and regrey the arrows. An arrow tap starts an animated scroll, and m_isScrolling
 * makes further taps do nothing until a stop callback clears it. Call refreshView again when the
 * content size changes, since nothing here watches it.
 */
#include "view/uilib/LArrowScrollController.h"

using namespace platform;

QV_DEFINE_CLASS(LArrowScrollController, LViewController, builder)
{
}

void LArrowScrollController::loadView()
{
    if (!nibName().empty()) {
        LViewController::loadView();
        return;
    }
    // Without a layout the view is a bare scroll view; the caller adds the arrows.
    setView(makeRef<ScrollView>(Rect::make(0, 0, 300, 100)).get());
}

LArrowScrollController::LArrowScrollController(std::string nibName)
    : LViewController(std::move(nibName))
{
}

LArrowScrollController::~LArrowScrollController()
{
    // The scroll view can be held elsewhere and outlive this controller, so it must not keep
    // pointing here. viewIfLoaded avoids asking for a view during teardown.
    if (ScrollView* scroller = dynamic_cast<ScrollView*>(viewIfLoaded()))
        scroller->setDelegate(nullptr);
}

void LArrowScrollController::resetIBOutlets()
{
    LViewController::resetIBOutlets();
    m_leftArrowFrame = nullptr;
    m_rightArrowFrame = nullptr;
    m_leftArrowButton = nullptr;
    m_rightArrowButton = nullptr;
}

void LArrowScrollController::deallocIBOutlets()
{
    LViewController::deallocIBOutlets();
    resetIBOutlets();
}

void LArrowScrollController::resetProperties()
{
    LViewController::resetProperties();
    m_delegate = nullptr;
    m_pageWidth = 0;
}

void LArrowScrollController::viewDidUnload()
{
    if (ScrollView* scroller = dynamic_cast<ScrollView*>(viewIfLoaded()))
        scroller->setDelegate(nullptr);
    LViewController::viewDidUnload();
}

ScrollView* LArrowScrollController::scrollView()
{
    return dynamic_cast<ScrollView*>(view());
}

float LArrowScrollController::pageSize()
{
    // Without a positive page width, one page is the visible width.
    return m_pageWidth > 0 ? float(m_pageWidth) : scrollView()->frame().size.width;
}

float LArrowScrollController::position()
{
    ScrollView& s = *scrollView();
    // Distance from the resting left edge: with a left inset of 10 the offset rests at -10, which
    // gives 0.
    return s.contentOffset().x + s.contentInset().left;
}

int32_t LArrowScrollController::getCurrentPage()
{
    if (!scrollView())
        return 0;
    // Truncation keeps the page being left until the next one is reached: 450 over pages of 300 is
    // 1.5, so page 1. A bounce past the left edge is negative and counts as page 0.
    const float pages = position() / pageSize();
    return pages > 0 ? int32_t(pages) : 0;
}

void LArrowScrollController::refreshView()
{
    ScrollView* s = scrollView();
    if (!s)
        return;
    const bool scrolls = s->frame().size.width < s->contentSize().width;
    s->setPagingEnabled(scrolls);
    s->setBounces(scrolls);
    s->setShowsHorizontalScrollIndicator(false);
    s->setShowsVerticalScrollIndicator(false);
    s->setScrollsToTop(false);
    s->setAlwaysBounceVertical(false);
    s->setDelegate(this);
    updateArrows();
}

void LArrowScrollController::updateArrows()
{
    ScrollView* s = scrollView();
    if (!s || !m_leftArrowButton || !m_rightArrowButton)
        return;
    // Done once, though this method runs on every scroll callback. Recording the page here keeps a
    // later scroll within it from being announced as a change.
    if (!m_arrowsSetup) {
        m_currentPage = getCurrentPage();
        m_leftArrowButton->addTarget_action_forControlEvents(
            *this, &LArrowScrollController::leftArrowClicked, ControlEventTouchUpInside);
        m_rightArrowButton->addTarget_action_forControlEvents(
            *this, &LArrowScrollController::rightArrowClicked, ControlEventTouchUpInside);
        auto shape = [](LFrame* frame, std::initializer_list<Point> points) {
            if (!frame)
                return;
            frame->setCornerRadius(3);
            frame->borderWidth = 2;
            frame->clearPoints();
            for (Point p : points)
                frame->addPoint_isRounded(p, true);
            frame->setNeedsDisplay();
        };
        shape(m_leftArrowButton->parentFrame(), { { 0, 0.5f }, { 1, 0 }, { 1, 1 } });
        shape(m_rightArrowButton->parentFrame(), { { 0, 0 }, { 1, 0.5f }, { 0, 1 } });
        m_arrowsSetup = true;
    }
    if (s->frame().size.width >= s->contentSize().width) {
        m_leftArrowButton->setEnabled(false);
        m_rightArrowButton->setEnabled(false);
        return;
    }
    const float x = position();
    m_leftArrowButton->setEnabled(x > 0);
    // With content 900 wide and pages of 300, the right arrow greys out at 600, where the last
    // page starts.
    m_rightArrowButton->setEnabled(x < s->contentSize().width - pageSize());
}

void LArrowScrollController::scrollToPage(int32_t page)
{
    if (m_isScrolling)
        return;
    ScrollView& s = *scrollView();
    m_isScrolling = true;
    // Taking off the inset makes position() land on a page boundary: page 2 of 300 with an inset
    // of 10 scrolls to 590, which position() reads as 600.
    s.scrollRectToVisible_animated(
        Rect::make(pageSize() * float(page) - s.contentInset().left, 0, s.frame().size.width, s.frame().size.height),
        true);
}

void LArrowScrollController::leftArrowClicked()
{
    if (!m_isScrolling && scrollView())
        scrollToPage(getCurrentPage() - 1);
}

void LArrowScrollController::rightArrowClicked()
{
    if (!m_isScrolling && scrollView())
        scrollToPage(getCurrentPage() + 1);
}

void LArrowScrollController::scrollViewDidScroll(ScrollView&)
{
    // Set for drags too, so arrow taps are ignored while the content moves.
    m_isScrolling = true;
    const int32_t page = getCurrentPage();
    if (page != m_currentPage) {
        m_currentPage = page;
        if (m_delegate)
            m_delegate->pageChanged(page);
    }
    updateArrows();
}

void LArrowScrollController::scrollingDidStop()
{
    m_isScrolling = false;
    updateArrows();
}

void LArrowScrollController::scrollViewDidEndScrollingAnimation(ScrollView&)
{
    scrollingDidStop();
}

void LArrowScrollController::scrollViewDidEndDecelerating(ScrollView&)
{
    scrollingDidStop();
}
