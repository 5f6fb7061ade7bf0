#pragma once

// The town's world view on a window without the town screen around it, for the probes that
// watch the world itself: a town screen that hands the town's states to the view and answers
// every other call with nothing (no menus, focus screens, store or settings).

#include "platform/foundation/Object.h"
#include "platform/ui/Window.h"
#include "screens/town/states/QVStateTransitionProtocol.h"

namespace townworld {

class WorldViewTown : public platform::Object, public QVTownScreenProtocol {
public:
    WorldViewTown();
    ~WorldViewTown() override;

    // The view on a landscape window, key and visible, with this as the current town screen
    // and the saved town's buildings and pets on the grid.
    void show();
    // Takes the view off its window, disposes of it, stops its world and stops being the
    // current town screen.
    void dismiss();

    QVIsoViewController& view() { return *m_view; }
    platform::Window& window() { return *m_window; }

    void switchToIsoState(const Ref<QVIsoState>& state) override;
    QVIsoState* currentState() override;
    void setDefaultState() override { enterDefaultState(); }
    void switchToDefaultState() override { enterDefaultState(); }
    void switchToDefaultState(CGPoint) override { enterDefaultState(); }
    void clearMenusAndSetDefaultState(bool) override { enterDefaultState(); }
    void leaveFocusStateForDefaultState() override { enterDefaultState(); }
    void switchToSettingsState() override { }
    void switchToSimpleVCState(const Ref<LViewController>&) override { }
    void switchToStoreState_selectedItemIdentifier(const Ref<QVStoreCategoryDef>&, const std::string&) override { }
    void switchToAddMoneyState() override { }
    void switchToBusinessFocusState(QVBusinessModel&) override { }
    void switchToHousingFocusState(QVHousingModel&) override { }
    bool switchToBuildingFocusState(QVBuildingModel&) override { return false; }
    bool switchToPetFocusState(QVPetModel&) override { return false; }
    void switchToPetDreamsFocusState(QVPetModel*) override { }
    void switchToEditState() override { }
    void switchToGiftingState() override { }
    void runSpecialAlertView_onLayer(const Ref<LViewController>&, uint32_t) override { }
    void popAllSpecialAlertViews(uint32_t) override { }
    void setIsoModalMenuState(bool) override { }
    bool getIsoModalMenuState() override { return true; }
    QVIsoViewController* isoViewController() override;
    void handleUserTapToMoveInPet(QVPetModel&) override { }

protected:
    // What every way back to the default state does: nothing, the probe's own state stays.
    virtual void enterDefaultState() { }

private:
    Ref<QVIsoViewController> m_view;
    Ref<platform::Window> m_window;
};

} // namespace townworld
