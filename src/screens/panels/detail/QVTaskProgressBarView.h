#pragma once

// The task bar of the detail panels: a progress frame with a line of text over it and
// one task button beside it. Every second (and when its delegate changes) it asks the
// delegate how it looks now (`configure`, which also dresses the button); the button
// asks the delegate for the task's boost. Beside it, the wood backdrop some panels lay
// their parts on.

#include "base/core/LGameTimerListener.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LInvisibleView.h"
#include "view/uilib/LProgressFrame.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVButtonFrame.h"

#include "platform/ui/ImageView.h"

#include <optional>
#include <string>

// What the bar shows: how far the task is (0 to 1), the line over it and whether the
// button acts.
struct QVTaskProgressBarConfig {
    bool enabled = true;
    std::string progressString;
    float completionPercentage = 0;
};

class QVTaskProgressBarViewDelegate {
public:
    virtual ~QVTaskProgressBarViewDelegate() = default;
    // Dresses the task button and says how the bar looks; none leaves it empty and off.
    virtual std::optional<QVTaskProgressBarConfig> configure(QVButtonFrame& taskButton) = 0;
    virtual bool taskBoostRequested() = 0;
};

class QVTaskProgressBarView : public LInvisibleView, public LGameTimerListener, public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVTaskProgressBarView)
public:
    QVTaskProgressBarView();
    explicit QVTaskProgressBarView(const platform::Rect& frame);
    ~QVTaskProgressBarView() override;

    // Once: the parts laid over the bar's frame, the background image and the timer.
    void doOneTimeInit(const std::string& backgroundImageName);
    QVTaskProgressBarViewDelegate* delegate() const { return m_delegate; }
    // The delegate is not kept alive; it clears itself before it goes.
    void setDelegate(QVTaskProgressBarViewDelegate* delegate);
    void refreshAll();
    void buttonClicked(QVButtonFrame& frame) override;
    void timerFired(float elapsedSeconds) override;
    void setProgressLabelColor(const platform::Color& color);

    LProgressFrame* progressFrame() const { return m_progressFrame.get(); }
    QVButtonFrame* taskButtonFrame() const { return m_taskButtonFrame.get(); }
    QVFontLabel* currentProgressLabel() const { return m_currentProgressLabel.get(); }
    platform::ImageView* progressBackgroundFrame() const { return m_progressBackgroundFrame.get(); }

private:
    QVTaskProgressBarViewDelegate* m_delegate = nullptr;
    Ref<LProgressFrame> m_progressFrame;
    Ref<QVButtonFrame> m_taskButtonFrame;
    Ref<QVFontLabel> m_currentProgressLabel;
    Ref<platform::ImageView> m_progressBackgroundFrame;
    bool m_didOneTimeInit = false;
};

// The wood panel with a dark inset that task panels sit on.
class QVTaskBackdropView : public LInvisibleView {
    QV_DECLARE_CLASS(QVTaskBackdropView)
public:
    using LInvisibleView::LInvisibleView;
    void oneTimeInit() { oneTimeInit(false); }
    void oneTimeInit(bool dark);
    platform::ImageView* woodPanelImageView() const { return m_woodPanelImageView.get(); }
    LFrame* overlayView() const { return m_overlayView.get(); }

private:
    Ref<platform::ImageView> m_woodPanelImageView;
    Ref<LFrame> m_overlayView;
    bool m_didOneTimeInit = false;
};
