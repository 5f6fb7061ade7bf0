#pragma once

// The level-up screen: balloons rise over the new level number, the level's reward and
// the store items the level unlocks; OK (or a tap once the board stopped scrolling)
// drops the level's reward as loot around the middle of the town and closes the screen,
// and at the rating levels (every `appiraterLevelIncrement` levels from
// `appiraterLevelBase`) asks the rating prompt five seconds later. It waits as a root
// menu while another menu shows, so several levels reached at once show in order.

#include "screens/panels/levels/QVPlayerLevelBaseVC.h"

class LReward;

class QVLevelUpViewController : public QVPlayerLevelBaseVC {
    QV_DECLARE_CLASS(QVLevelUpViewController)
public:
    static constexpr const char* kNibName = "QVLevelUpView";
    static constexpr double kRatingPromptDelay = 5.0;

    QVLevelUpViewController();
    static Ref<QVLevelUpViewController> initWithLevel(uint32_t level);

    uint32_t level() const { return m_level; }
    // A newly generated reward of the level's curve entry each call.
    Ref<LReward> generateLevelUpReward() const;
    int32_t runtimeLevelToDisplay() const override { return int32_t(m_level); }

    void viewDidLoad() override;
    void okClicked();
    void userTappedViewToClose() override { okClicked(); }
    void showRatingPrompt();
    // Whether reaching the level index asks for a rating (an increment below 1 never does).
    static bool levelPromptsForRating(int64_t level, int64_t base, int64_t increment);

    void resetIBOutlets() override;

    Ref<LFrame> levelUpText, levelText, unlock1Frame, unlock2Frame, unlock3Frame, unlock4Frame;

private:
    uint32_t m_level = 0;
    bool m_closed = false;
};
