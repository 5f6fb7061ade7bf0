#pragma once

// The two bottom panels about one pet. The delight panel shows while the pet is
// delighted by something in the town: its head and whole body, a thought bubble with
// what it wants, a subtitle about that (picked anew only when the wish changes), a line
// about how delighted it is and a meter of 13 lights; it refreshes every second as the
// delight decays. The detail panel shows when the player taps a pet: its head, a title,
// a line about its dreams and a bar of completed dreams whose button opens the pet book.

#include "screens/panels/detail/QVTaskProgressBarView.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVViewController.h"

#include "base/core/LGameTimerListener.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

class LGameDefinition;
class QVPetModel;

class QVPetDelightVCDelegate {
public:
    virtual ~QVPetDelightVCDelegate() = default;
    virtual void switchToPetBioState() = 0;
    virtual void closeClicked() = 0;
};

class QVPetDetailVCDelegate {
public:
    virtual ~QVPetDetailVCDelegate() = default;
    virtual void switchToPetBioState() = 0;
};

// One light of the meter: on from its threshold (a delight value 0 to 100) up.
class QVPetDelightProgressBarNode : public platform::ImageView {
    QV_DECLARE_CLASS(QVPetDelightProgressBarNode)
public:
    using ImageView::ImageView;
    static Ref<QVPetDelightProgressBarNode> initForCenter_isBig_threshold(
        platform::Point center, bool big, float threshold);
    void refreshForPercentage(float delight);
    void internalRefresh(bool on);
    bool isOn() const { return m_isOn; }
    bool isBigLight() const { return m_isBigLight; }
    float threshold() const { return m_threshold; }

private:
    bool m_isOn = false;
    bool m_isBigLight = false;
    float m_threshold = 0;
};

class QVPetDelightProgressBar : public platform::View {
    QV_DECLARE_CLASS(QVPetDelightProgressBar)
public:
    static constexpr int32_t kNodeCount = 13;

    using View::View;
    void oneTimeInit();
    void updateForPercentage(float delight);
    const std::vector<Ref<QVPetDelightProgressBarNode>>& nodes() const { return m_nodes; }

private:
    std::vector<Ref<QVPetDelightProgressBarNode>> m_nodes;
    bool m_didOneTimeInit = false;
};

class QVPetDelightViewController : public QVViewController, public LGameTimerListener, public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVPetDelightViewController)
public:
    static constexpr const char* kNibName = "QVPetDelight";

    QVPetDelightViewController();
    ~QVPetDelightViewController() override;
    static Ref<QVPetDelightViewController> initForPet_petSize(QVPetModel& pet, platform::Size petSize);

    QVPetModel* pet() const { return m_pet.get(); }
    platform::Size petSize() const { return m_petSize; }
    QVPetDelightVCDelegate* delegate() const { return m_delegate; }
    // Not kept alive; cleared with the outlets.
    void setDelegate(QVPetDelightVCDelegate* delegate) { m_delegate = delegate; }
    LGameDefinition* lastSeenDelightTarget() const { return m_lastSeenDelightTarget.get(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void refreshAll();
    platform::Value replacements() const;
    void timerFired(float elapsedSeconds) override;
    void petHeadClicked();
    void buttonClicked(QVButtonFrame& frame) override;
    void resetIBOutlets() override;

    // What links the panel to a host that is no delegate object (the town's hosted screens); kept with it.
    Ref<platform::Object> hostLink;

    Ref<LFrame> titleFrame;
    Ref<platform::Button> petHeadButton;
    Ref<platform::ImageView> woodPanelImageView, petFullBodyImageView, progressBarBackground, thoughtBubbleImageView,
        currentDelightGoalView, petHeadBackgroundPlacard;
    Ref<QVButtonFrame> closeButtonFrame;
    Ref<QVFontLabel> thresholdLabel;
    Ref<QVPetDelightProgressBar> progressBar;

private:
    Ref<QVPetModel> m_pet;
    platform::Size m_petSize;
    QVPetDelightVCDelegate* m_delegate = nullptr;
    Ref<LGameDefinition> m_lastSeenDelightTarget;
    bool m_listening = false;
};

class QVPetDetailViewController : public QVViewController,
                                  public QVTaskProgressBarViewDelegate,
                                  public QVButtonFrameDelegate {
    QV_DECLARE_CLASS(QVPetDetailViewController)
public:
    static constexpr const char* kNibName = "QVPetDetail";

    QVPetDetailViewController();
    ~QVPetDetailViewController() override;
    static Ref<QVPetDetailViewController> initForPet(QVPetModel& pet);

    QVPetModel* pet() const { return m_pet.get(); }
    QVPetDetailVCDelegate* delegate() const { return m_delegate; }
    void setDelegate(QVPetDetailVCDelegate* delegate) { m_delegate = delegate; }

    void viewDidLoad() override;
    void refreshAll();
    platform::Value replacements() const;
    void petHeadClicked();
    void buttonClicked(QVButtonFrame&) override { }
    std::optional<QVTaskProgressBarConfig> configure(QVButtonFrame& taskButton) override;
    bool taskBoostRequested() override;
    void resetIBOutlets() override;

    // What links the panel to a host that is no delegate object (the town's hosted screens); kept with it.
    Ref<platform::Object> hostLink;

    Ref<platform::Button> petHeadButton;
    Ref<platform::ImageView> petHeadBackgroundPlacard, woodPanelImageView;
    Ref<QVTaskProgressBarView> taskProgressBarView;
    Ref<LFrame> titleFrame, whiteBackgroundFrame;
    Ref<QVFontLabel> subtextLabel;

private:
    Ref<QVPetModel> m_pet;
    QVPetDetailVCDelegate* m_delegate = nullptr;
};
