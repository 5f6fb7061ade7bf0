#pragma once

// The town's states that show one full screen of another part of the game over the
// town: the store, the check-in screen, the train screen, the pet book, gifting, the
// received gifts, the player level popup and any simple popup. Each makes its screen
// when entered (from QVHostedScreenServices, by the screen's class name), pushes it on
// menu layer 0, answers the screen's delegate calls, and pops it when left; closing
// the screen returns the town to its default state. All but the train screen pause
// the town while current; none hides the HUD or sends unhandled taps anywhere.
//
//   town->switchToIsoState(makeRef<QVIsoStateStore>(QVStoreCategoryDef::pets().get(), "pet_pug"));

#include "screens/town/states/QVIsoState.h"

#include "view/widgets/QVAlertView.h"

#include "game/model/saved/QVMissionConfig.h"
#include "game/model/saved/QVPetModel.h"

#include "platform/ui/AlertView.h"

#include "platform/foundation/Value.h"

#include <string>
#include <vector>

class LStoreItem;
class QVPetModel;
class QVStoreCategoryDef;
class QVTravelCategoryDef;

// The shared part: the hosted screen and the delegate calls that come back from it.
class QVIsoStateHostingScreen : public QVIsoState {
public:
    // The screen while the state is current.
    LViewController* hostedScreen() const { return m_screen.get(); }
    // One of the screen's delegate calls, with what it carries (none for most).
    virtual void screenCalled(const std::string& call, const platform::Value& argument) = 0;

protected:
    // Makes the screen of that name whose calls come back to `screenCalled`, keeps it
    // and pushes it as a town menu.
    void pushHostedScreen(const std::string& screenName, std::vector<std::string> calls,
        platform::Value arguments = platform::Value::dictionary());
    // Keeps and pushes a screen made elsewhere.
    void pushGivenScreen(const Ref<LViewController>& screen);
    void popIsoStateMenus();
    void releaseHostedScreen() { m_screen = nullptr; }
    void returnToDefaultState();
    void switchToAddMoneyState();

private:
    Ref<LViewController> m_screen;
};

class QVIsoStateStore : public QVIsoStateHostingScreen {
public:
    bool coversTheTown() const override { return true; }
    QVIsoStateStore(const Ref<QVStoreCategoryDef>& category, std::string itemIdentifier);
    static Ref<QVIsoStateStore> initForStoreCategory_itemIdentifier(
        const Ref<QVStoreCategoryDef>& category, const std::string& itemIdentifier)
    {
        return makeRef<QVIsoStateStore>(category, itemIdentifier);
    }
    static Ref<QVIsoStateStore> initForStoreCategory(const Ref<QVStoreCategoryDef>& category)
    {
        return makeRef<QVIsoStateStore>(category, std::string());
    }

    void onEnterState() override;
    void onExitState() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    // Delegate calls of the store screen
    void exitStore_forCategory(const Ref<QVStoreCategoryDef>& category);
    // Placing the item starts at once; none: the item the store was opened at.
    void previewPurchase(LStoreItem* item);
    void showTapJoy();

    QVStoreCategoryDef* storeCategory() const { return m_storeCategory.get(); }
    const std::string& itemIdentifier() const { return m_itemIdentifier; }

private:
    Ref<QVStoreCategoryDef> m_storeCategory;
    std::string m_itemIdentifier;
};

class QVIsoStateCheckIn : public QVIsoStateHostingScreen {
public:
    bool coversTheTown() const override { return true; }
    QVIsoStateCheckIn();

    void onEnterState() override;
    void onExitState() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    // Delegate calls of the check-in screen: closing applies its reward first.
    void closeClicked();
    void addMoneyClicked();
    void shuntUserToCurrencyStore();
};

class QVIsoStateTravel : public QVIsoStateHostingScreen {
public:
    bool coversTheTown() const override { return true; }
    explicit QVIsoStateTravel(const Ref<QVTravelCategoryDef>& category);
    static Ref<QVIsoStateTravel> initForTravelCategory(const Ref<QVTravelCategoryDef>& category)
    {
        return makeRef<QVIsoStateTravel>(category);
    }

    // Handed to the train screen on entering, once.
    QVMissionConfig* missionConfig() const { return m_missionConfig.get(); }
    void setMissionConfig(const Ref<QVMissionConfig>& config) { m_missionConfig = config; }
    QVTravelCategoryDef* initialCatDef() const { return m_initialCatDef.get(); }

    void onEnterState() override;
    void onExitState() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    // Delegate calls of the train screen
    void closeClicked();
    void addMoneyClicked();
    void activeCategoryChanged(const Ref<QVTravelCategoryDef>& category);
    void shuntUserToStore(const Ref<QVStoreCategoryDef>& category);
    // The pet's house gets the focus; a pet without a house changes nothing.
    void switchToPetHousingFocusState(QVPetModel* pet);

private:
    Ref<QVTravelCategoryDef> m_initialCatDef;
    Ref<QVMissionConfig> m_missionConfig;
};

class QVIsoStateSimpleDisplayVC : public QVIsoStateHostingScreen, public QVSimpleDisplayVCDelegate {
public:
    // A popup of the interface library, or any screen that asks to close through
    // its "requestCloseVC" call.
    explicit QVIsoStateSimpleDisplayVC(const Ref<LViewController>& screen);
    static Ref<QVIsoStateSimpleDisplayVC> initWithSimpleVC(const Ref<LViewController>& screen)
    {
        return makeRef<QVIsoStateSimpleDisplayVC>(screen);
    }
    // A state showing the screen of that name from the hosted screens.
    static Ref<QVIsoStateSimpleDisplayVC> forHostedScreen(const std::string& screenName);

    void onEnterState() override;
    void onExitState() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    void requestCloseVC(QVSimpleDisplayViewController& controller) override;
    // A request from another screen than the hosted one is logged as a programming
    // error; the town still returns to its default state.
    void requestCloseVC(LViewController& controller);

    LViewController* simpleDisplayVC() const { return m_simpleDisplayVC.get(); }

private:
    Ref<LViewController> m_simpleDisplayVC;
    std::string m_screenName;
};

class QVIsoStateLevelInfo : public QVIsoStateHostingScreen, public platform::AlertViewDelegate {
public:
    QVIsoStateLevelInfo();

    void onEnterState() override;
    void onExitState() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    // The level popup's close (interface sound 2 first).
    void closeClicked();
    // The highest level's alert: any button.
    void alertView_clickedButtonAtIndex(platform::AlertView& alert, int32_t index) override;
    // Whether the highest level's alert is showing instead of the popup.
    bool showsMaxLevelAlert() const { return m_alert != nullptr; }

private:
    Ref<platform::Object> m_alert;
};

class QVIsoStatePetBook : public QVIsoStateHostingScreen {
public:
    bool coversTheTown() const override { return true; }
    QVIsoStatePetBook();
    explicit QVIsoStatePetBook(QVPetModel* pet);

    QVPetModel* pet() const { return m_pet.get(); }
    void setPet(QVPetModel* pet);

    void onEnterState() override;
    void onExitState() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    void closeClicked();
    // The store at its pets.
    void getMorePetsClicked();

private:
    Ref<QVPetModel> m_pet;
};

class QVIsoStateGifting : public QVIsoStateHostingScreen {
public:
    bool coversTheTown() const override { return true; }
    QVIsoStateGifting();

    void onEnterState() override;
    void onExitState() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    void closeClicked();
};

class QVIsoStateApplyGifts : public QVIsoStateHostingScreen {
public:
    QVIsoStateApplyGifts();

    void onEnterState() override;
    void onExitState() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    void teardownApplyGiftsVC();
};
