/*
 * Runs the town states that show a screen over the town. A static factory builds the state with
 * its screen name, the calls that screen may make and its arguments; entering the state obtains
 * the screen and pushes it as a menu, and leaving pops it. Meanwhile the screen reports calls by
 * name to screenCalled, which switches the town to its next state. The factories set flags and
 * arguments after construction, so these must be complete before the state is entered.
 */
#include "town/states/QVIsoStateHostedScreen.h"

#include "town/QVHostedScreenServices.h"
#include "town/QVTownViewController.h"
#include "town/states/QVIsoStateEdit.h"

#include "model/definitions/QVPetDef.h"
#include "model/saved/QVBuildingModel.h"
#include "model/saved/QVPetModel.h"
#include "store/catalogue/LStore.h"
#include "store/catalogue/LStoreItem.h"
#include "store/definitions/QVStoreCategoryDef.h"

using namespace platform;

Ref<QVIsoStateHostedScreen> QVIsoStateHostedScreen::overlay(const std::string& stateName, const std::string& screenName)
{
    Ref<QVIsoStateHostedScreen> state
        = makeRef<QVIsoStateHostedScreen>(stateName, screenName, std::vector<std::string> { "closeClicked" });
    state->setShouldPauseTownSimulation(true);
    return state;
}

Ref<QVIsoStateHostedScreen> QVIsoStateHostedScreen::simpleScreen(const Ref<LViewController>& screen)
{
    Ref<QVIsoStateHostedScreen> state = overlay("QVIsoStateSimpleDisplayVC", "QVSimpleDisplayViewController");
    // onEnterState pushes this screen directly and does not ask the hosted screen service, so no
    // report callback is attached to it there.
    state->m_givenScreen = screen;
    return state;
}

Ref<QVIsoStateHostedScreen> QVIsoStateHostedScreen::store(
    const Ref<QVStoreCategoryDef>& category, const std::string& itemIdentifier)
{
    Ref<QVIsoStateHostedScreen> state = makeRef<QVIsoStateHostedScreen>("QVIsoStateStore", "QVStoreViewController",
        std::vector<std::string> { "exitStore_forCategory", "previewPurchase", "showTapJoy" });
    state->setShouldPauseTownSimulation(true);
    // A missing category is stored as an empty string, so the key is present either way.
    state->m_arguments.set("category", category ? category->definitionIdentifier() : std::string());
    state->m_arguments.set("item", itemIdentifier);
    return state;
}

Ref<QVIsoStateHostedScreen> QVIsoStateHostedScreen::petBook(QVPetModel* pet)
{
    Ref<QVIsoStateHostedScreen> state = makeRef<QVIsoStateHostedScreen>(
        "QVIsoStatePetBook", "QVPetBookVC", std::vector<std::string> { "closeClicked", "getMorePetsClicked" });
    state->setShouldPauseTownSimulation(true);
    Ref<QVPetDef> def = pet ? pet->petDef() : nullptr;
    state->m_arguments.set("pet", def ? def->definitionIdentifier() : std::string());
    return state;
}

Ref<QVIsoStateHostedScreen> QVIsoStateHostedScreen::travel()
{
    return makeRef<QVIsoStateHostedScreen>(
        "QVIsoStateTravel", "QVTrainViewController", std::vector<std::string> { "closeClicked", "addMoneyClicked" });
}

Ref<QVIsoStateHostedScreen> QVIsoStateHostedScreen::focus(
    const std::string& stateName, const std::string& screenName, QVBuildingModel* building)
{
    Ref<QVIsoStateHostedScreen> state
        = makeRef<QVIsoStateHostedScreen>(stateName, screenName, std::vector<std::string> { "closeClicked" });
    state->setTownHUDViewMaskToHideForState(kQVHUDMaskFocus);
    state->setForwardUnhandledTouchToDefaultIsoState(true);
    state->m_focus = true;
    // Without a building, as when petFocus calls this, the key is left out.
    if (building)
        state->m_arguments.set("building", building->buildingId());
    return state;
}

Ref<QVIsoStateHostedScreen> QVIsoStateHostedScreen::petFocus(const std::string& stateName, QVPetModel& pet)
{
    // Any state name other than the pet control one gets the delight arrow.
    Ref<QVIsoStateHostedScreen> state
        = focus(stateName, stateName == "QVIsoStatePetControl" ? "QVPetControlMenu" : "QVPetDelightArrow", nullptr);
    Ref<QVPetDef> def = pet.petDef();
    state->m_arguments.set("pet", def ? def->definitionIdentifier() : std::string());
    return state;
}

QVIsoStateHostedScreen::QVIsoStateHostedScreen(
    std::string stateName, std::string screenName, std::vector<std::string> calls)
    : m_stateName(std::move(stateName))
    , m_screenName(std::move(screenName))
    , m_calls(std::move(calls))
{
}

void QVIsoStateHostedScreen::onEnterState()
{
    QVIsoState::onEnterState();
    // Enter runs base state, modal menu state, then screen; onExitState undoes them in the reverse
    // order. Keep the two in step, and keep the m_focus test in both so that pushes and pops
    // balance.
    if (m_focus)
        pushTownModalMenuState(false);
    if (m_givenScreen) {
        m_screen = m_givenScreen;
    } else {
        // The state holds the screen and the screen holds this callback, so a strong reference
        // here would form a cycle. A call that arrives after the state is gone is ignored.
        Weak<QVIsoStateHostedScreen> weakSelf(this);
        m_screen = QVHostedScreenServices::shared()->screenFor({ m_screenName, m_calls,
            [weakSelf](const std::string& call) {
                if (Ref<QVIsoStateHostedScreen> self = weakSelf.lock())
                    self->screenCalled(call);
            },
            m_arguments });
    }
    pushIsoStateMenu(m_screen);
}

void QVIsoStateHostedScreen::onExitState()
{
    if (QVTownViewController* town = QVTownViewController::townVC())
        town->popAllIsoStateMenus();
    m_screen = nullptr;
    if (m_focus)
        popTownModalMenuState();
    QVIsoState::onExitState();
}

void QVIsoStateHostedScreen::screenCalled(const std::string& call)
{
    QVTownViewController* town = QVTownViewController::townVC();
    if (!town)
        return;
    // Switching states can release the last outside reference to this one; the local reference
    // keeps it alive until the method returns.
    Ref<QVIsoStateHostedScreen> protect(this);
    if (call == "previewPurchase") {
        // The store's item to place: the one the store was opened at.
        Ref<LStoreItem> item = dynamicRefCast<LStoreItem>(
            LStore::sharedStore()->storeObjectForIdentifier(m_arguments["item"].stringValue()));
        if (item) {
            switchToIsoState(makeRef<QVIsoStateNewBuilding>(*item));
            return;
        }
    }
    if (call == "getMorePetsClicked") {
        LDefinitionProxy<QVStoreCategoryDef> pets = QVStoreCategoryDef::pets();
        // If the pets category has no valid definition, the store is opened without a category.
        town->switchToStoreState(pets.proxy()->hasValidGameDefinition() ? pets.get() : Ref<QVStoreCategoryDef>());
        return;
    }
    if (call == "addMoneyClicked") {
        town->switchToAddMoneyState();
        return;
    }
    // Closing calls end here, as does a purchase preview whose item did not resolve to a store
    // item.
    town->switchToDefaultState();
}
