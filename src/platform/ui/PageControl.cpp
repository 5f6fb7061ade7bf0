/*
 * Shows a row of dots for pages and turns taps into page changes. The current page and the page
 * shown as bright are kept apart, so that a tap can change the first while the second waits for
 * updateCurrentPageDisplay. Setters bring both into line and send no event; a tap that changes the
 * page does.
 */
#include "platform/ui/PageControl.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace platform {

QV_DEFINE_CLASS(PageControl, Control, builder)
{
    builder.property("numberOfPages", &PageControl::numberOfPages, &PageControl::setNumberOfPages);
    builder.property("currentPage", &PageControl::currentPage, &PageControl::setCurrentPage);
    builder.property("hidesForSinglePage", &PageControl::hidesForSinglePage, &PageControl::setHidesForSinglePage);
}

PageControl::PageControl()
    : PageControl(Rect {})
{
}

PageControl::PageControl(const Rect& frame)
    : Control(frame)
{
    setOpaque(false);
}

void PageControl::setNumberOfPages(int32_t pages)
{
    m_numberOfPages = std::max(pages, 0);
    // Runs the two setters again because both depend on the count: with five pages and page 4
    // current, a drop to three pages moves it to page 2.
    setCurrentPage(m_currentPage);
    setHidesForSinglePage(m_hidesForSinglePage);
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int32_t page)
{
    m_currentPage = std::clamp(page, 0, std::max(m_numberOfPages - 1, 0));
    // A page set by code shows at once, even with deferred display.
    m_displayedPage = m_currentPage;
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides)
{
    m_hidesForSinglePage = hides;
    if (hides && m_numberOfPages <= 1) {
        setHidden(true);
        m_hiddenForSinglePage = true;
    } else if (m_hiddenForSinglePage) {
        // Reached only when the rule itself had hidden the control; with the flag clear, the
        // hidden state is left as its owner set it.
        setHidden(false);
        m_hiddenForSinglePage = false;
    }
}

void PageControl::updateCurrentPageDisplay()
{
    m_displayedPage = m_currentPage;
    setNeedsDisplay();
}

Size PageControl::sizeForNumberOfPages(int32_t pages) const
{
    if (pages <= 0)
        return { 0, 36 };
    // Gaps lie between dots only: three pages take 3 * 7 + 2 * 9 = 39.
    return { float(pages) * kDotSize + float(pages - 1) * kDotSpacing, 36 };
}

void PageControl::endTrackingWithTouch_withEvent(Touch* touch, Event*)
{
    if (!touch || !isTouchInside() || m_numberOfPages <= 1)
        return;
    Rect b = bounds();
    float width = sizeForNumberOfPages(m_numberOfPages).width;
    float left = b.origin.x + (b.size.width - width) / 2;
    // The row is centred in the bounds. With three pages in a width of 100 it starts at 30.5, and
    // the dot of page 1 has its centre at 50: a tap at 49 goes to page 0, one at 50 or beyond to
    // page 2.
    float currentCentre = left + float(m_currentPage) * (kDotSize + kDotSpacing) + kDotSize / 2;
    int32_t page = m_currentPage + (touch->locationInView(this).x < currentCentre ? -1 : 1);
    page = std::clamp(page, 0, m_numberOfPages - 1);
    // A tap past either end is clamped back to the current page and sends nothing.
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    if (!m_defersCurrentPageDisplay)
        m_displayedPage = page;
    setNeedsDisplay();
    // Sent last, so a handler already reads the new page.
    sendActionsForControlEvents(ControlEventValueChanged, nullptr);
}

void PageControl::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context || m_numberOfPages <= 0)
        return;
    Rect b = bounds();
    double width = double(m_numberOfPages) * kDotSize + double(m_numberOfPages - 1) * kDotSpacing;
    float y = b.origin.y + (b.size.height - kDotSize) / 2;
    // Only the dots inside the bounds are drawn: a count set in code may be far more
    // than fit, and each dot is an ellipse.
    double step = kDotSize + kDotSpacing;
    double left = double(b.origin.x) + (double(b.size.width) - width) / 2; // exact for any count
    // With 1000 pages in a width of 100, `left` is -7945.5, and dots 496 to 502 are drawn.
    // Clamping before the conversion keeps the values within the integer's range.
    auto first = int32_t(std::clamp(std::floor((b.minX() - left - kDotSize) / step), 0.0, double(m_numberOfPages)));
    auto last = int32_t(std::clamp(std::ceil((b.maxX() - left) / step), 0.0, double(m_numberOfPages)));
    context->saveGState();
    for (int32_t i = first; i < last; ++i) {
        context->setFillColor({ 1, 1, 1, i == m_displayedPage ? 1.0f : 0.35f });
        context->fillEllipseInRect(Rect::make(float(left + double(i) * step), y, kDotSize, kDotSize));
    }
    context->restoreGState();
}

} // namespace platform
