#pragma once

// The celebration of a pet whose dreams are all fulfilled: balloons rise, the pet is
// named, its dream partner (or its loot prize) is shown with the all-dreams reward, and
// OK (or a tap once the board stopped scrolling) opens the partner for purchase in the
// store, drops the reward as loot around the middle of the town, records that the pet
// saw this screen, closes it and tells the pet book.

#include "screens/panels/levels/QVPlayerLevelBaseVC.h"

class QVPetModel;

class QVDreamCompleteViewController : public QVPlayerLevelBaseVC {
    QV_DECLARE_CLASS(QVDreamCompleteViewController)
public:
    static constexpr const char* kNibName = "QVDreamCompleteView";

    QVDreamCompleteViewController();
    static Ref<QVDreamCompleteViewController> initWithPet(Ref<QVPetModel> pet);

    const Ref<QVPetModel>& pet() const { return m_pet; }
    void setPet(Ref<QVPetModel> pet) { m_pet = std::move(pet); }

    // The pet's level is not what this screen lists: it shows no unlock frames.
    int32_t runtimeLevelToDisplay() const override { return -1; }
    void viewDidLoad() override;
    void setupPetReward();
    void okClicked();
    void userTappedViewToClose() override { okClicked(); }

    void resetIBOutlets() override;

    Ref<LFrame> dreamFulfilledFrame, petNameFrame, unlockNameText, sourcePetFrame, unlockPetFrame;

private:
    Ref<QVPetModel> m_pet;
    bool m_closed = false;
};

namespace QVDreamScreens {
// Puts the dream-complete screen where the town asks for it by name.
void registerScreens();
} // namespace QVDreamScreens
