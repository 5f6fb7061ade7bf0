#pragma once

// A row of dots, one a page, the current one bright. A tap left or right of the
// current dot moves one page that way and sends value changed (the scroll view's
// owner then scrolls); the number of pages and the current page are set by code.

#include "platform/ui/Control.h"

namespace platform {

class PageControl : public Control {
    QV_DECLARE_CLASS(PageControl)
public:
    static constexpr float kDotSize = 7;
    static constexpr float kDotSpacing = 9;

    PageControl();
    explicit PageControl(const Rect& frame);

    int32_t numberOfPages() const { return m_numberOfPages; }
    void setNumberOfPages(int32_t pages);
    // Kept between 0 and the last page.
    int32_t currentPage() const { return m_currentPage; }
    void setCurrentPage(int32_t page);
    bool hidesForSinglePage() const { return m_hidesForSinglePage; }
    void setHidesForSinglePage(bool hides);
    // With deferred updates the dots show a tapped page only after updateCurrentPageDisplay.
    bool defersCurrentPageDisplay() const { return m_defersCurrentPageDisplay; }
    void setDefersCurrentPageDisplay(bool defers) { m_defersCurrentPageDisplay = defers; }
    void updateCurrentPageDisplay();

    Size sizeForNumberOfPages(int32_t pages) const;
    Size sizeThatFits(Size) const override { return sizeForNumberOfPages(m_numberOfPages); }
    void endTrackingWithTouch_withEvent(Touch* touch, Event* event) override;
    void drawRect(const Rect& rect) override;

private:
    int32_t m_numberOfPages = 0;
    int32_t m_currentPage = 0;
    int32_t m_displayedPage = 0;
    bool m_hidesForSinglePage = false;
    bool m_defersCurrentPageDisplay = false;
    bool m_hiddenForSinglePage = false; // hidden by the rule, not by its owner
};

} // namespace platform
