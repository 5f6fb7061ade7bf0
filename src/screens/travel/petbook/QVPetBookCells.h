#pragma once

// The rows of the pet book and of the trip picker: a pet's row in the left-hand list
// (QVPetBookHeadCell: its head, dream progress and badge, or the row that leads to the
// pet store) and a dream's row on the pet's page (QVPetBookGoalCell; vacations use
// QVPetBookVacationCell, which adds the destination's travel time, price and a train
// station wording). A dream row observes the dream it shows and redraws when it changes.
// Each cell loads from the layout of its name (kNibName) and styles what it gives.

#include "game/model/saved/QVDreamModel.h"
#include "game/model/saved/QVDreamVacationModel.h"
#include "game/model/saved/QVPetModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LProgressFrame.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVButtonFrame.h"

#include <string>

class QVPetModel;

class QVPetBookHeadCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(QVPetBookHeadCell)
public:
    static constexpr const char* kNibName = "QVPetBookHeadCell";
    static constexpr float kRowHeight = 70;
    // Loaded from its layout and set up.
    static Ref<QVPetBookHeadCell> create();
    QVPetBookHeadCell();

    void setupCell();
    void setupForPet_index(QVPetModel& pet, int32_t index);
    void setProgress(float progress);
    void setBadgeNumber(int32_t number);
    void setupForBuyMorePets();
    void setSelected_animated(bool selected, bool animated) override;

    platform::ImageView* backgroundImage() const { return m_backgroundImage.get(); }
    platform::ImageView* petIconFrame() const { return m_petIconFrame.get(); }
    platform::ImageView* petIcon() const { return m_petIcon.get(); }
    LProgressFrame* dreamProgress() const { return m_dreamProgress.get(); }
    LFrame* badgeFrame() const { return m_badgeFrame.get(); }
    QVFontLabel* label() const { return m_label.get(); }
    // The asset names shown (for tests and probes).
    const std::string& backgroundImageName() const { return m_backgroundImageName; }

private:
    Ref<platform::ImageView> m_backgroundImage;
    Ref<platform::ImageView> m_petIconFrame;
    Ref<platform::ImageView> m_petIcon;
    Ref<LProgressFrame> m_dreamProgress;
    Ref<LFrame> m_badgeFrame;
    Ref<QVFontLabel> m_label;
    std::string m_backgroundImageName;
    bool m_didSetup = false;
};

class QVPetBookGoalCell : public platform::TableViewCell {
    QV_DECLARE_CLASS(QVPetBookGoalCell)
public:
    static constexpr const char* kNibName = "QVPetBookGoalCell";
    static constexpr float kRowHeight = 100;
    static constexpr size_t kRewardSlots = 2;
    // Loaded from its layout and set up.
    static Ref<QVPetBookGoalCell> create();
    QVPetBookGoalCell();
    ~QVPetBookGoalCell() override;

    virtual void setupCell();
    void setupForDreamHouse(QVPetModel& pet);
    void setupForDreamBusiness(QVPetModel& pet);
    void setupForGenericDream_withPet(QVDreamModel& dream, QVPetModel& pet);

    // The steps a subclass may change, in their order of use.
    void setupTitleForDream(QVDreamModel& dream);
    void dreamChanged();
    void updateDreamCheckMark(QVDreamModel& dream);
    virtual std::optional<std::string> checkMarkImageForDream(QVDreamModel& dream);
    virtual bool showRewardFramesForDream(QVDreamModel& dream);
    virtual void setupBadgeForDream(QVDreamModel& dream);
    void setupRewardsForDream(QVDreamModel& dream);
    virtual Ref<platform::Object> displayRewardForDream(QVDreamModel& dream);
    QVFontLabel* activeTitle() const;

    LFrame* rewardFrame() const { return m_rewardFrame.get(); }
    LFrame* rewardFrame2() const { return m_rewardFrame2.get(); }
    platform::ImageView* rewardIcon() const { return m_rewardIcon.get(); }
    platform::ImageView* rewardIcon2() const { return m_rewardIcon2.get(); }
    LFrame* callToActionFrame() const { return m_callToActionFrame.get(); }
    platform::ImageView* completedImage() const { return m_completedImage.get(); }
    const std::string& checkMarkName() const { return m_checkMarkName; }
    QVBadgeView* badgeView() const { return m_badgeView.get(); }
    platform::ImageView* backgroundImageView() const { return m_backgroundImageView.get(); }
    QVFontLabel* title() const { return m_title.get(); }
    QVFontLabel* incrementalTitle() const { return m_incrementalTitle.get(); }
    LProgressFrame* progressFrame() const { return m_progressFrame.get(); }
    const Ref<QVDreamModel>& dream() const { return m_dream; }
    QVPetModel* pet() const { return m_pet.lock().get(); }

protected:
    explicit QVPetBookGoalCell(const std::string& reuseIdentifier);
    void finishSetupForDream(QVDreamModel& dream, QVPetModel& pet, Ref<platform::Image> dreamIcon);
    void stopObservingDream();

    Ref<platform::ImageView> m_backgroundImageView;
    Ref<QVFontLabel> m_title;
    Ref<QVFontLabel> m_incrementalTitle;
    Ref<LFrame> m_rewardFrame;
    Ref<LFrame> m_rewardFrame2;
    Ref<platform::ImageView> m_rewardIcon;
    Ref<platform::ImageView> m_rewardIcon2;
    Ref<LFrame> m_callToActionFrame;
    Ref<platform::ImageView> m_checkBox;
    Ref<platform::ImageView> m_dreamIcon;
    Ref<LProgressFrame> m_progressFrame;
    Ref<QVFontLabel> m_progressLabel;
    Ref<platform::ImageView> m_completedImage;
    Ref<QVBadgeView> m_badgeView;
    Ref<QVDreamModel> m_dream;
    Weak<QVPetModel> m_pet;
    std::string m_checkMarkName;
    bool m_didSetup = false;
};

class QVPetBookVacationCell final : public QVPetBookGoalCell {
    QV_DECLARE_CLASS(QVPetBookVacationCell)
public:
    static constexpr const char* kNibName = "QVPetBookVacationCell";
    // Loaded from its layout and set up.
    static Ref<QVPetBookVacationCell> create();
    QVPetBookVacationCell();
    ~QVPetBookVacationCell() override;

    void setupCell() override;
    void setupForPet_vacationDream_isForTrainStation(QVPetModel& pet, QVDreamVacationModel& dream, bool forStation);
    void vacationsChanged();
    void vacationsChangedEvent(platform::Notification&) { vacationsChanged(); }

    Ref<platform::Object> displayRewardForDream(QVDreamModel& dream) override;
    bool showRewardFramesForDream(QVDreamModel& dream) override;
    std::optional<std::string> checkMarkImageForDream(QVDreamModel& dream) override;
    void setupBadgeForDream(QVDreamModel& dream) override;

    bool isForTrainStation() const { return m_isForTrainStation; }
    LFrame* titleFrame() const { return m_titleFrame.get(); }
    LFrame* transitTitleFrame() const { return m_transitTitleFrame.get(); }
    LFrame* timeFrame() const { return m_timeFrame.get(); }
    QVButtonFrame* priceFrame() const { return m_priceFrame.get(); }

private:
    Ref<LFrame> m_titleFrame;
    Ref<LFrame> m_transitTitleFrame;
    Ref<LFrame> m_timeFrame;
    Ref<platform::ImageView> m_timeIcon;
    Ref<QVButtonFrame> m_priceFrame;
    Ref<QVDreamVacationModel> m_vacationDream;
    bool m_isForTrainStation = false;
    bool m_observing = false;
};

// The pet's bio card at the top of its page.
class QVPetBlurbCell final : public platform::TableViewCell {
    QV_DECLARE_CLASS(QVPetBlurbCell)
public:
    static constexpr const char* kNibName = "QVPetBlurbCell";
    static constexpr float kRowHeight = 150;
    // Loaded from its layout and set up.
    static Ref<QVPetBlurbCell> create();
    QVPetBlurbCell();
    void oneTimeSetup();
    void setupAsPetBio(QVPetModel& pet);
    LFrame* backgroundFrame() const { return m_backgroundFrame.get(); }
    QVFontLabel* petBlurb() const { return m_petBlurb.get(); }
    platform::ImageView* petIcon() const { return m_petIcon.get(); }

private:
    Ref<QVFontLabel> m_petBlurb;
    Ref<LFrame> m_backgroundFrame;
    Ref<platform::ImageView> m_petIconBackground;
    Ref<platform::ImageView> m_petIcon;
    bool m_didSetup = false;
};

// The dream checklist: how many of the pet's dreams are fulfilled.
class QVPetBookChecklistCell final : public platform::TableViewCell {
    QV_DECLARE_CLASS(QVPetBookChecklistCell)
public:
    static constexpr const char* kNibName = "QVPetBookChecklistCell";
    static constexpr float kRowHeight = 44;
    // Loaded from its layout and set up.
    static Ref<QVPetBookChecklistCell> create();
    QVPetBookChecklistCell();
    void oneTimeSetup();
    void setupForPet(QVPetModel& pet);
    LProgressFrame* progress() const { return m_progress.get(); }
    QVFontLabel* progressLabel() const { return m_progressLabel.get(); }

private:
    Ref<LFrame> m_titleFrame;
    Ref<LProgressFrame> m_progress;
    Ref<QVFontLabel> m_progressLabel;
    bool m_didSetup = false;
};

// The pet's all-dreams reward: its dream partner (or loot), the progress towards it and,
// once every dream is fulfilled, the button that opens the partner in the store.
class QVPetBookRewardView final : public platform::TableViewCell {
    QV_DECLARE_CLASS(QVPetBookRewardView)
public:
    static constexpr const char* kNibName = "QVPetBookRewardView";
    static constexpr float kRowHeight = 135;
    // Loaded from its layout and set up.
    static Ref<QVPetBookRewardView> create();
    QVPetBookRewardView();
    void setupFrames();
    void setupForPet(QVPetModel& pet);
    // The reward row was tapped: the partner in the store when the pet may call for it.
    static void callToActionClicked(QVPetModel* pet);

    QVButtonFrame* callToActionFrame() const { return m_callToActionFrame.get(); }
    LProgressFrame* progress() const { return m_progress.get(); }
    QVFontLabel* promptLabel() const { return m_promptLabel.get(); }
    QVFontLabel* rewardLabel() const { return m_rewardLabel.get(); }

private:
    Ref<platform::ImageView> m_backgroundImage;
    Ref<QVFontLabel> m_titleLabel;
    Ref<QVFontLabel> m_rewardLabel;
    Ref<QVFontLabel> m_promptLabel;
    Ref<QVFontLabel> m_progressLabel;
    Ref<platform::ImageView> m_rewardIcon;
    Ref<LProgressFrame> m_progress;
    Ref<QVButtonFrame> m_callToActionFrame;
    Ref<QVPetModel> m_pet;
    bool m_didSetup = false;
};
