#pragma once

// What the town's UI states ask of the town screen: switching the current state
// (every switch goes through `switchToIsoState`, which closes the tool bars, shows
// and hides the HUD by the states' masks, pauses or resumes the simulation, then runs
// the old state's exit and the new state's entry, with no queue), and the menu layers
// the states show their popups and screens on (layer 0 for the states, layer 1 for the
// dream-completion popup).
//
// The town screen implements `QVTownScreenProtocol` and records itself as the current
// town when it is made; the states reach it through `QVTownScreenProtocol::current()`.

#include "platform/foundation/Object.h"
#include "view/world/grid/LGGridCoordinateConverter.h"

#include <cstdint>
#include <string>

class LViewController;
class QVBuildingModel;
class QVBusinessModel;
class QVHousingModel;
class QVIsoState;
class QVIsoViewController;
class QVPetModel;
class QVStoreCategoryDef;

// HUD views a state hides while it is current (bits of `townHUDViewMaskToHideForState`).
inline constexpr uint32_t kQVHUDMaskToolBars = 1;
inline constexpr uint32_t kQVHUDMaskPetBook = 16;
inline constexpr uint32_t kQVHUDMaskFocus = kQVHUDMaskToolBars | kQVHUDMaskPetBook;

class QVStateTransitionProtocol {
public:
    virtual void switchToIsoState(const Ref<QVIsoState>& state) = 0;
    // A new state of that class, made with its plain constructor.
    template <typename State> void switchToIsoStateClass() { switchToIsoState(makeRef<State>()); }
    virtual QVIsoState* currentState() = 0;

    virtual void setDefaultState() = 0;
    virtual void switchToDefaultState() = 0;
    // The point is not used.
    virtual void switchToDefaultState(CGPoint worldPoint) = 0;
    virtual void clearMenusAndSetDefaultState(bool animated) = 0;
    void clearMenusAndSetDefaultState() { clearMenusAndSetDefaultState(true); }
    // Only from a building focus state proper.
    virtual void leaveFocusStateForDefaultState() = 0;

    virtual void switchToSettingsState() = 0;
    virtual void switchToSimpleVCState(const Ref<LViewController>& screen) = 0;
    virtual void switchToStoreState_selectedItemIdentifier(
        const Ref<QVStoreCategoryDef>& category, const std::string& itemIdentifier)
        = 0;
    void switchToStoreState(const Ref<QVStoreCategoryDef>& category)
    {
        switchToStoreState_selectedItemIdentifier(category, {});
    }
    virtual void switchToAddMoneyState() = 0;
    virtual void switchToBusinessFocusState(QVBusinessModel& business) = 0;
    virtual void switchToHousingFocusState(QVHousingModel& house) = 0;
    // Always false.
    virtual bool switchToBuildingFocusState(QVBuildingModel& building) = 0;
    // True when the pet's state led somewhere.
    virtual bool switchToPetFocusState(QVPetModel& pet) = 0;
    virtual void switchToPetDreamsFocusState(QVPetModel* pet) = 0;
    virtual void switchToEditState() = 0;
    virtual void switchToGiftingState() = 0;

protected:
    ~QVStateTransitionProtocol() = default;
};

class QVIsoMenuProtocol {
public:
    // Layer 0 or 1.
    virtual void runSpecialAlertView_onLayer(const Ref<LViewController>& screen, uint32_t layer) = 0;
    virtual void popAllSpecialAlertViews(uint32_t layer) = 0;
    void pushIsoMenu(const Ref<LViewController>& screen) { runSpecialAlertView_onLayer(screen, 0); }
    void popAllIsoStateMenus() { popAllSpecialAlertViews(0); }
    // Whether layer 0 lays a modal background under its menus.
    virtual void setIsoModalMenuState(bool modal) = 0;
    virtual bool getIsoModalMenuState() = 0;

protected:
    ~QVIsoMenuProtocol() = default;
};

class QVTownScreenProtocol : public QVStateTransitionProtocol, public QVIsoMenuProtocol {
public:
    // The town screen on screen, or none. Not owned.
    static QVTownScreenProtocol* current();
    // The town screen sets itself when it is made and clears itself (only while it is
    // still the current one) when it goes.
    static void setCurrent(QVTownScreenProtocol* town);
    static void clearCurrent(QVTownScreenProtocol* town);

    virtual QVIsoViewController* isoViewController() = 0;
    // The arrival of a pet whose move-in the player tapped (ignored in edit mode).
    virtual void handleUserTapToMoveInPet(QVPetModel& pet) = 0;

protected:
    ~QVTownScreenProtocol() = default;
};
