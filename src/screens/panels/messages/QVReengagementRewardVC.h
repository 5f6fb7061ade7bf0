#pragma once

// The welcome-back popup (layout "QVReengagementRewardVC"): what the player gets for
// coming back after the engagement option's time away; OK posts the reward (the town
// drops it as loot), closes the popup and tells the delegate.

#include "game/social/notifications/QVEngagementOptionDef.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LViewController.h"
#include "view/uilib/QVFontLabel.h"

#include <functional>

class QVReengagementRewardVCDelegate {
public:
    virtual ~QVReengagementRewardVCDelegate() = default;
    virtual void exitedReengagementVC() = 0;
};

class QVReengagementRewardVC : public LViewController {
    QV_DECLARE_CLASS(QVReengagementRewardVC)
public:
    static constexpr const char* kNibName = "QVReengagementRewardVC";

    explicit QVReengagementRewardVC(Ref<QVEngagementOptionDef> option = {});
    static Ref<QVReengagementRewardVC> initWithEngagementDef(Ref<QVEngagementOptionDef> option)
    {
        return makeRef<QVReengagementRewardVC>(std::move(option));
    }

    const Ref<QVEngagementOptionDef>& engagementDef() const { return m_option; }
    QVReengagementRewardVCDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVReengagementRewardVCDelegate* delegate) { m_delegate = delegate; }
    // Or a block (the town's hosted-screen seam).
    void setExitedBlock(std::function<void()> block) { m_exited = std::move(block); }

    void viewWillAppear(bool animated) override;
    void setup();
    void confirmClicked();

    void resetProperties() override { m_delegate = nullptr; }
    void resetIBOutlets() override;
    void deallocIBOutlets() override { resetIBOutlets(); }

    Ref<LFrame> contentFrame, confirmFrame;
    Ref<QVFontLabel> descLabel;
    Ref<LButton> confirmButton;

private:
    Ref<QVEngagementOptionDef> m_option;
    QVReengagementRewardVCDelegate* m_delegate = nullptr;
    std::function<void()> m_exited;
};
