#pragma once

// The player level popup, opened from the HUD's level display: the next level, the
// player's experience against what it needs, and what the next level unlocks. Closed
// only by its button, which tells the delegate.

#include "screens/panels/levels/QVPlayerLevelBaseVC.h"

class QVFontLabel;

class QVPlayerLevelVCDelegate {
public:
    virtual ~QVPlayerLevelVCDelegate() = default;
    virtual void closeClicked() = 0;
};

class QVPlayerLevelVC : public QVPlayerLevelBaseVC {
    QV_DECLARE_CLASS(QVPlayerLevelVC)
public:
    static constexpr const char* kNibName = "QVPlayerLevelView";

    QVPlayerLevelVC();
    static Ref<QVPlayerLevelVC> init() { return makeRef<QVPlayerLevelVC>(); }

    int32_t runtimeLevelToDisplay() const override;
    void viewWillAppear(bool animated) override;
    void setupFrames();
    void buttonClicked();

    QVPlayerLevelVCDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVPlayerLevelVCDelegate* delegate) { m_delegate = delegate; }
    // Or a block (the town's hosted-screen seam).
    void setCloseBlock(std::function<void()> block) { m_closeBlock = std::move(block); }

    void resetIBOutlets() override;

    Ref<LFrame> contentFrame, wrapperFrame, posterFrame, unlock1Frame, unlock2Frame, unlock3Frame, unlock4Frame,
        buttonFrame;
    Ref<LButton> button;
    Ref<QVFontLabel> levelInfoLabel, descLabel;

private:
    QVPlayerLevelVCDelegate* m_delegate = nullptr;
    std::function<void()> m_closeBlock;
};
