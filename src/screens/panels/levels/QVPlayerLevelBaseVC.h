#pragma once

// The base of the player-level screens (the level popup, the level-up screen and the
// dream-complete screen): the store items a level unlocks shown in up to four tagged
// frames (tags 1 to 4, centred where four would stand), the OK button, a tap anywhere
// that may close the screen, and the celebration layout the level-up and dream-complete
// screens share (rising balloons, the star rows, the scrolling board and the reward
// lines shown in the tagged subviews of the reward frame).

#include "view/widgets/QVViewController.h"

#include "platform/ui/GestureRecognizer.h"

#include <cstdint>
#include <string>
#include <vector>

class LButton;
class LFrame;
class LReward;
class QVUIScrollView;
namespace platform {
class ImageView;
}

class QVPlayerLevelBaseVC : public QVViewController, public platform::GestureRecognizerDelegate {
    QV_DECLARE_CLASS(QVPlayerLevelBaseVC)
public:
    static constexpr uint32_t kMaxUnlockFrames = 4;
    static constexpr int64_t kFirstBalloonTag = 10;
    static constexpr int64_t kLastBalloonTag = 23;

    explicit QVPlayerLevelBaseVC(std::string nibName = {});
    ~QVPlayerLevelBaseVC() override;

    // The displayed level (1-based) whose following level's unlocks are listed.
    virtual int32_t runtimeLevelToDisplay() const;
    // What a tap on the screen does (nothing here).
    virtual void userTappedViewToClose() { }

    void setupTapRecognizer();
    void handleTap(platform::GestureRecognizer& recognizer);
    platform::TapGestureRecognizer* tapRecognizer() const { return m_tapRecognizer.get(); }

    // The pets and buildings whose player-level lock opens at runtimeLevelToDisplay() + 1,
    // in catalogue order.
    std::vector<Ref<platform::Object>> getUnlockItems() const;
    void displayUnlockedStoreItems(const std::vector<Ref<platform::Object>>& items);
    void setupUnlockFrames();
    static void setupButtonFrame(LFrame& frame);
    // The unlock frame with that tag (1 to 4) among the view's subviews.
    LFrame* unlockFrame(int64_t tag) const;

    // The celebration layout (level-up and dream-complete screens)
    void setupCelebrationLayout();
    // The reward's display lines in the reward frame's tagged subviews 1, 2, 3...
    void showRewardLines(const LReward* reward, LFrame& rewardFrame);
    static void setupRewardFrame(LFrame& frame);
    const std::vector<Ref<platform::View>>& balloonViews() const { return m_balloonViews; }
    static void moveViewVertically_by(platform::View* view, int32_t points);

    bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;
    bool gestureRecognizer_shouldReceiveTouch(platform::GestureRecognizer& recognizer, platform::Touch& touch) override;

    void resetIBOutlets() override;

    // Celebration outlets
    Ref<platform::ImageView> leftHandImage, rightHandImage, diamondImage, titleImage, bunnyBalloonImage,
        starLineTopImage, starLineBottomImage, sunImage;
    Ref<QVUIScrollView> scrollView;
    Ref<platform::View> placeHolderView;
    Ref<LFrame> backgroundFrame, dividerFrame1, dividerFrame2, dividerFrame3, dividerFrame4, okButton, extraLeft,
        extraRight, rewardText, unlockText, rewardBackgroundFrame, unlockFrameOutlet, rewardFrame;
    // The button inside the OK frame.
    Ref<LButton> okButtonControl;

protected:
    // The OK button's frame (celebration screens): its button lies inside it.
    bool touchIsInOkButton(platform::Touch& touch) const;

private:
    Ref<platform::TapGestureRecognizer> m_tapRecognizer;
    std::vector<Ref<platform::View>> m_balloonViews;
};
