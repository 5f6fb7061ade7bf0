#pragma once

// The town's states that keep the town running while the player looks at one thing in
// it: a house, a business, a business's owner picker, an expansion plot, a pet that
// wants to be shown something (pet delight) and a tapped pet's menu (pet control).
// Each shows a detail popup of another part of the game on menu layer 0, hides the
// HUD's tool bars and pet-book corner, switches the town's modal background off while
// current, and returns to the default state when the popup closes or (all but pet
// delight) when the player taps anything the state does not take.
//
//   town->switchToIsoState(makeRef<QVIsoStateHousingFocus>(house));

#include "screens/town/states/QVIsoStateOverlays.h"

#include "platform/foundation/Notification.h"

#include <string>

class QVAIGoal;
class QVBuildingModel;
class QVBusinessModel;
class QVPetControlDef;
class QVTownExpansion;

class QVIsoStateBuildingFocus : public QVIsoStateHostingScreen {
public:
    explicit QVIsoStateBuildingFocus(QVBuildingModel& building);
    static Ref<QVIsoStateBuildingFocus> initWithBuilding(QVBuildingModel& building)
    {
        return makeRef<QVIsoStateBuildingFocus>(building);
    }

    QVBuildingModel& building() const { return *m_building; }

    void onEnterState() override;
    void onExitState() override;
    // The detail popups' calls; a focus of its own shows none.
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    // Delegate calls of the detail popups
    void switchToDefaultState();
    void switchToAddMoneyState();
    void switchToPetBioState(QVPetModel* pet);

protected:
    // The tutorial first: a tap it takes counts as handled and does nothing else.
    bool tutorialTapThenBase(platform::GestureRecognizer& recognizer);

private:
    Ref<QVBuildingModel> m_building;
};

class QVIsoStateHousingFocus : public QVIsoStateBuildingFocus {
public:
    using QVIsoStateBuildingFocus::QVIsoStateBuildingFocus;

    void onEnterState() override;
    void onExitState() override;
    bool tapDetected(platform::GestureRecognizer& recognizer) override;
};

class QVIsoStateBusinessFocus : public QVIsoStateBuildingFocus {
public:
    using QVIsoStateBuildingFocus::QVIsoStateBuildingFocus;

    // The building as a business (a programming error when it is not one).
    QVBusinessModel& business() const;

    void onEnterState() override;
    void onExitState() override;
    bool tapDetected(platform::GestureRecognizer& recognizer) override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    // The owner picker for the business.
    void changeOwnerClicked();
};

class QVIsoStateAssignBusinessOwner : public QVIsoStateHostingScreen {
public:
    explicit QVIsoStateAssignBusinessOwner(QVBusinessModel& business);
    static Ref<QVIsoStateAssignBusinessOwner> initWithBusiness(QVBusinessModel& business)
    {
        return makeRef<QVIsoStateAssignBusinessOwner>(business);
    }

    QVBusinessModel& business() const { return *m_business; }

    void onEnterState() override;
    void onExitState() override;
    bool tapDetected(platform::GestureRecognizer& recognizer) override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    // The pet runs the business from now on; the business's focus follows (the
    // default state while the tutorial says so).
    void setNewBusinessOwner(QVPetModel& pet);

private:
    Ref<QVBusinessModel> m_business;
};

class QVIsoStateTownExpansion : public QVIsoStateHostingScreen {
public:
    explicit QVIsoStateTownExpansion(QVTownExpansion& expansion);
    static Ref<QVIsoStateTownExpansion> initWithExpansion(QVTownExpansion& expansion)
    {
        return makeRef<QVIsoStateTownExpansion>(expansion);
    }

    QVTownExpansion& expansion() const { return *m_expansion; }
    // Whether entering switched modal menus off (only for a plot being cleared).
    bool didPushModalMenuState() const { return m_didPushModalMenuState; }

    void onEnterState() override;
    void onExitState() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    void closeClicked();
    void switchToDefaultState();
    void switchToAddMoneyState();

private:
    Ref<QVTownExpansion> m_expansion;
    bool m_didPushModalMenuState = false;
};

class QVIsoStatePetDelight : public QVIsoStateHostingScreen {
public:
    // The arrow's delay when the game's settings name none.
    static constexpr float kDefaultArrowDelaySeconds = 1.0f;

    explicit QVIsoStatePetDelight(QVPetIsoObject& pet);
    static Ref<QVIsoStatePetDelight> initWithPetIsoObject(QVPetIsoObject& pet)
    {
        return makeRef<QVIsoStatePetDelight>(pet);
    }
    ~QVIsoStatePetDelight() override;

    QVPetIsoObject& petIsoObject() const { return *m_petIsoObject; }
    bool isObservingPet() const { return m_isObservingPet; }
    // -1 until entered.
    float delightArrowDelayTime() const { return m_delightArrowDelayTime; }
    // The object carrying the arrow, once shown.
    QVIsoObject* delightTarget() const { return m_delightTarget.get(); }

    void onEnterState() override;
    void onExitState() override;
    void update(float seconds) override;
    bool handleTapOnStandardBuilding(QVBuildingIsoObject& building) override;
    bool handleTapOnPet(QVPetIsoObject& pet) override;
    // Delight targets of the wanted kind within a finger's reach come first.
    QVIsoObject* isoObjectForLastTouchPt() override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    // Delegate calls of the delight popup
    void closeClicked();
    void switchToPetBioState();

    QVAIGoal* getDelightGoal() const;
    // The object of the wanted kind nearest the pet, or none.
    QVIsoObject* nearestDelightTarget();
    void restoreColor();
    void sendAnalytic(const platform::Value& value);
    void deregisterAsPetObserver();
    void currentDelightTargetChanged(platform::Notification& note);

private:
    Ref<QVPetIsoObject> m_petIsoObject;
    Ref<QVPetModel> m_pet;
    bool m_isObservingPet = false;
    float m_delightArrowDelayTime = -1;
    float m_timeInState = 0;
    Ref<QVIsoObject> m_delightTarget;
};

class QVIsoStatePetControl : public QVIsoStateHostingScreen {
public:
    explicit QVIsoStatePetControl(QVPetIsoObject& pet);
    static Ref<QVIsoStatePetControl> initForPetIso(QVPetIsoObject& pet) { return makeRef<QVIsoStatePetControl>(pet); }

    QVPetIsoObject& petIso() const { return *m_petIso; }
    bool interactionOptionSelected() const { return m_interactionOptionSelected; }

    void onEnterState() override;
    void onExitState() override;
    // The controlled pet takes its own taps; another pet's tap is not taken.
    bool handleTapOnPet(QVPetIsoObject& pet) override;
    void screenCalled(const std::string& call, const platform::Value& argument) override;

    void switchToPetBioState();
    void submitPetTapAnalytic(const std::string& value);
    // One of the pet defaults' control entries chosen (the screen's "handleControlRequest"
    // with the entry's identifier): the pet dances or rests for the entry's time, then
    // idles again while the menu shows.
    void handleControlRequest(const QVPetControlDef& control);

private:
    Ref<QVPetIsoObject> m_petIso;
    bool m_interactionOptionSelected = false;
};
