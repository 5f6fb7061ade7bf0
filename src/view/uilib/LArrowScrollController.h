#pragma once

// A horizontal scroll view paged by a left and a right arrow button; the arrows grey
// out at the ends and a delegate hears page changes. The view and the four outlets
// (two LFrames and the LButtons on them) come from the controller's layout, or are set
// by the caller before `refreshView`.
//
// Main thread only.

#include "platform/ui/ScrollView.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LViewController.h"

#include <cstdint>

class LArrowScrollControllerDelegate {
public:
    virtual ~LArrowScrollControllerDelegate() = default;
    virtual void pageChanged(int32_t page) = 0;
};

class LArrowScrollController : public LViewController, public platform::ScrollViewDelegate {
    QV_DECLARE_CLASS(LArrowScrollController)
public:
    explicit LArrowScrollController(std::string nibName = {});
    ~LArrowScrollController() override;

    void loadView() override;
    void resetIBOutlets() override;
    void deallocIBOutlets() override;
    void resetProperties() override;
    void viewDidUnload() override;

    platform::ScrollView* scrollView();
    void refreshView();
    void updateArrows();
    int32_t getCurrentPage();
    void leftArrowClicked();
    void rightArrowClicked();
    void scrollingDidStop();

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

    LFrame* leftArrowFrame() const { return m_leftArrowFrame.get(); }
    void setLeftArrowFrame(Ref<LFrame> frame) { m_leftArrowFrame = std::move(frame); }
    LFrame* rightArrowFrame() const { return m_rightArrowFrame.get(); }
    void setRightArrowFrame(Ref<LFrame> frame) { m_rightArrowFrame = std::move(frame); }
    LButton* leftArrowButton() const { return m_leftArrowButton.get(); }
    void setLeftArrowButton(Ref<LButton> button) { m_leftArrowButton = std::move(button); }
    LButton* rightArrowButton() const { return m_rightArrowButton.get(); }
    void setRightArrowButton(Ref<LButton> button) { m_rightArrowButton = std::move(button); }
    LArrowScrollControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LArrowScrollControllerDelegate* delegate) { m_delegate = delegate; }
    int32_t pageWidth() const { return m_pageWidth; }
    void setPageWidth(int32_t width) { m_pageWidth = width; }
    int32_t currentPage() const { return m_currentPage; }
    bool isScrolling() const { return m_isScrolling; }
    bool arrowsSetup() const { return m_arrowsSetup; }

private:
    float pageSize();
    float position();
    void scrollToPage(int32_t page);

    Ref<LFrame> m_leftArrowFrame, m_rightArrowFrame;
    Ref<LButton> m_leftArrowButton, m_rightArrowButton;
    int32_t m_pageWidth = 0;
    int32_t m_currentPage = 0;
    LArrowScrollControllerDelegate* m_delegate = nullptr;
    bool m_arrowsSetup = false;
    bool m_isScrolling = false;
};
