#pragma once

// The town's states that show another part of the game's screen over the town (the
// store, the pet book, the check-in and train screens, gifting, the focus popups of
// houses, businesses, plots and pets) until those parts bring their own states. Each
// pushes its screen (from QVHostedScreenServices) on menu layer 0 when entered, pops
// it when left, and returns the town to the default state when the screen closes.
// Full-screen ones pause the town; focus ones hide the HUD's tool bars and pet book,
// switch the modal background off and send a tap on empty ground back to the default
// state. The store screen's preview of an item starts its placement.

#include "town/states/QVIsoState.h"

#include "platform/foundation/Value.h"

#include <string>
#include <vector>

class QVBuildingModel;
class QVPetModel;
class QVStoreCategoryDef;

class QVIsoStateHostedScreen : public QVIsoState {
public:
    // A full-screen state: the town pauses behind it.
    static Ref<QVIsoStateHostedScreen> overlay(const std::string& stateName, const std::string& screenName);
    static Ref<QVIsoStateHostedScreen> simpleScreen(const Ref<LViewController>& screen);
    static Ref<QVIsoStateHostedScreen> store(
        const Ref<QVStoreCategoryDef>& category, const std::string& itemIdentifier);
    static Ref<QVIsoStateHostedScreen> petBook(QVPetModel* pet);
    // The train screen: the town keeps running.
    static Ref<QVIsoStateHostedScreen> travel();
    // A focus on a building or a pet: the HUD hides, the town keeps running.
    static Ref<QVIsoStateHostedScreen> focus(
        const std::string& stateName, const std::string& screenName, QVBuildingModel* building);
    static Ref<QVIsoStateHostedScreen> petFocus(const std::string& stateName, QVPetModel& pet);

    QVIsoStateHostedScreen(std::string stateName, std::string screenName, std::vector<std::string> calls);

    void onEnterState() override;
    void onExitState() override;

    const std::string& stateName() const { return m_stateName; }
    const std::string& screenName() const { return m_screenName; }
    const platform::Value& arguments() const { return m_arguments; }
    // The screen while the state is current.
    LViewController* screen() const { return m_screen.get(); }

    // A delegate call of the screen.
    void screenCalled(const std::string& call);

private:
    std::string m_stateName;
    std::string m_screenName;
    std::vector<std::string> m_calls;
    platform::Value m_arguments = platform::Value::dictionary();
    Ref<LViewController> m_givenScreen;
    Ref<LViewController> m_screen;
    bool m_focus = false;
};
