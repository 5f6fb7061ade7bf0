#include "screens/town/states/QVIsoStateOverlays.h"

#include "platform/foundation/LogGroups.h"
#include "screens/town/QVHostedScreenServices.h"
#include "screens/town/QVStartupPopupServices.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/states/QVIsoStateDefault.h"
#include "screens/town/states/QVIsoStateEdit.h"
#include "screens/town/states/QVIsoStateFocus.h"

#include "base/core/LLogMacro.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTravelCategoryDef.h"
#include "game/model/events/QVLoadStepServices.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVMissionConfig.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/definitions/QVStoreCategoryDef.h"

#include "platform/foundation/Services.h"
#include "platform/services/OutsideKits.h"
#include "platform/ui/AlertView.h"

using namespace platform;

namespace {

// The interface sound of the level popup's close.
constexpr int32_t kLevelCloseSound = 2;

// A definition a screen sends: the definition itself or its identifier.
template <typename Def> Ref<Def> definitionArgument(const Value& argument)
{
    if (Ref<Def> def = argument.objectAs<Def>())
        return def;
    if (argument.isString()) {
        LDefinitionProxy<Def> proxy = Def::proxyWithIdentifier(argument.stringValue());
        if (proxy.proxy()->hasValidGameDefinition())
            return proxy.get();
    }
    return nullptr;
}

Ref<QVStoreCategoryDef> storeCategoryArgument(const Value& argument)
{
    return definitionArgument<QVStoreCategoryDef>(argument);
}

Ref<QVTravelCategoryDef> travelCategoryArgument(const Value& argument)
{
    return definitionArgument<QVTravelCategoryDef>(argument);
}

Ref<QVStoreCategoryDef> validCategory(LDefinitionProxy<QVStoreCategoryDef> proxy)
{
    return proxy.proxy()->hasValidGameDefinition() ? proxy.get() : Ref<QVStoreCategoryDef>();
}

std::string identifierOf(const Ref<LGameDefinitionProtocol>& def)
{
    return def ? def->definitionIdentifier() : std::string();
}

} // namespace

// ---- the shared part

void QVIsoStateHostingScreen::pushHostedScreen(
    const std::string& screenName, std::vector<std::string> calls, Value arguments)
{
    Weak<QVIsoStateHostingScreen> weakSelf(this);
    QVHostedScreenServices::Request request { screenName, std::move(calls),
        [weakSelf](const std::string& call) {
            if (Ref<QVIsoStateHostingScreen> self = weakSelf.lock())
                self->screenCalled(call, Value());
        },
        std::move(arguments) };
    request.reportWithArgument = [weakSelf](const std::string& call, const Value& argument) {
        if (Ref<QVIsoStateHostingScreen> self = weakSelf.lock())
            self->screenCalled(call, argument);
    };
    pushGivenScreen(QVHostedScreenServices::shared()->screenFor(std::move(request)));
}

void QVIsoStateHostingScreen::pushGivenScreen(const Ref<LViewController>& screen)
{
    m_screen = screen;
    pushIsoStateMenu(screen);
}

void QVIsoStateHostingScreen::popIsoStateMenus()
{
    if (QVTownScreenProtocol* town = townVC())
        town->popAllIsoStateMenus();
}

void QVIsoStateHostingScreen::returnToDefaultState()
{
    if (QVTownScreenProtocol* town = townVC())
        town->switchToDefaultState();
}

void QVIsoStateHostingScreen::switchToAddMoneyState()
{
    if (QVTownScreenProtocol* town = townVC())
        town->switchToAddMoneyState();
}

// ---- store

QVIsoStateStore::QVIsoStateStore(const Ref<QVStoreCategoryDef>& category, std::string itemIdentifier)
    : m_storeCategory(category)
    , m_itemIdentifier(std::move(itemIdentifier))
{
    setShouldPauseTownSimulation(true);
}

void QVIsoStateStore::onEnterState()
{
    QVIsoState::onEnterState();
    // The store opens at its category with the item in view.
    pushHostedScreen("QVStoreViewController", { "exitStore_forCategory", "previewPurchase", "showTapJoy" },
        Value::dictionary({ { "category", identifierOf(m_storeCategory) }, { "item", m_itemIdentifier } }));
}

void QVIsoStateStore::onExitState()
{
    popIsoStateMenus();
    releaseHostedScreen();
    QVIsoState::onExitState();
}

void QVIsoStateStore::screenCalled(const std::string& call, const Value& argument)
{
    Ref<QVIsoStateStore> protect(this);
    if (call == "previewPurchase")
        previewPurchase(dynamic_cast<LStoreItem*>(argument.objectValue().get()));
    else if (call == "showTapJoy")
        showTapJoy();
    else
        exitStore_forCategory(storeCategoryArgument(argument));
}

void QVIsoStateStore::exitStore_forCategory(const Ref<QVStoreCategoryDef>&)
{
    returnToDefaultState();
}

void QVIsoStateStore::previewPurchase(LStoreItem* item)
{
    Ref<LStoreItem> toPlace(item);
    if (!toPlace && !m_itemIdentifier.empty())
        if (Ref<LStore> store = LStore::sharedStore())
            toPlace = dynamicRefCast<LStoreItem>(store->storeObjectForIdentifier(m_itemIdentifier));
    if (!toPlace) {
        LLOG_ERROR(LogGroup::Town, "The store asked to place nothing");
        returnToDefaultState();
        return;
    }
    switchToIsoState(makeRef<QVIsoStateNewBuilding>(*toPlace));
}

void QVIsoStateStore::showTapJoy()
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    Ref<OfferWall> wall = OfferWall::shared();
    if (player)
        wall->start({}, std::to_string(player->playerId()));
    wall->show({});
}

// ---- check-in

QVIsoStateCheckIn::QVIsoStateCheckIn()
{
    setShouldPauseTownSimulation(true);
}

void QVIsoStateCheckIn::onEnterState()
{
    QVIsoState::onEnterState();
    Ref<QVLoadStepServices> location = Services::get<QVLoadStepServices>();
    if (!location->locationServicesEnabled())
        location->initLocationManagers();
    pushHostedScreen("QVCheckinViewController", { "closeClicked", "addMoneyClicked", "shuntUserToCurrencyStore" });
}

void QVIsoStateCheckIn::onExitState()
{
    // A check-in animation still running ends without calling back into a state that left.
    QVHostedScreenOperations::perform(hostedScreen(), "detachDelegate");
    popIsoStateMenus();
    releaseHostedScreen();
    QVIsoState::onExitState();
}

void QVIsoStateCheckIn::screenCalled(const std::string& call, const Value&)
{
    Ref<QVIsoStateCheckIn> protect(this);
    if (call == "addMoneyClicked")
        addMoneyClicked();
    else if (call == "shuntUserToCurrencyStore")
        shuntUserToCurrencyStore();
    else
        closeClicked();
}

void QVIsoStateCheckIn::closeClicked()
{
    QVHostedScreenOperations::perform(hostedScreen(), "applyCheckinRewardData");
    returnToDefaultState();
}

void QVIsoStateCheckIn::addMoneyClicked()
{
    switchToAddMoneyState();
}

void QVIsoStateCheckIn::shuntUserToCurrencyStore()
{
    switchToAddMoneyState();
}

// ---- train screen

QVIsoStateTravel::QVIsoStateTravel(const Ref<QVTravelCategoryDef>& category)
    : m_initialCatDef(category)
{
    // The town keeps running behind the train screen.
}

void QVIsoStateTravel::onEnterState()
{
    pushHostedScreen("QVTrainViewController",
        { "closeClicked", "addMoneyClicked", "activeCategoryChanged", "shuntUserToStore",
            "switchToPetHousingFocusState" });
    QVHostedScreenOperations::perform(hostedScreen(), "resetForCategory", Value(Ref<Object>(m_initialCatDef)));
    // A mission to book is used once.
    if (Ref<QVMissionConfig> mission = std::move(m_missionConfig))
        QVHostedScreenOperations::perform(hostedScreen(), "setMissionToActivate", Value(Ref<Object>(mission)));
    QVIsoState::onEnterState();
}

void QVIsoStateTravel::onExitState()
{
    QVHostedScreenOperations::perform(hostedScreen(), "teardown");
    releaseHostedScreen();
    // The world view starts again after the train screen; a town that is not on
    // screen (being taken down) has nothing to restart.
    QVTownViewController* town = QVTownViewController::townVC();
    if (town && town->isViewLoaded() && town->view()->window())
        town->kickstartEngineIsoScene();
    popIsoStateMenus();
    QVIsoState::onExitState();
}

void QVIsoStateTravel::screenCalled(const std::string& call, const Value& argument)
{
    Ref<QVIsoStateTravel> protect(this);
    if (call == "addMoneyClicked")
        addMoneyClicked();
    else if (call == "activeCategoryChanged")
        activeCategoryChanged(travelCategoryArgument(argument));
    else if (call == "shuntUserToStore")
        shuntUserToStore(storeCategoryArgument(argument));
    else if (call == "switchToPetHousingFocusState")
        switchToPetHousingFocusState(dynamic_cast<QVPetModel*>(argument.objectValue().get()));
    else
        closeClicked();
}

void QVIsoStateTravel::closeClicked()
{
    returnToDefaultState();
}

void QVIsoStateTravel::addMoneyClicked()
{
    switchToAddMoneyState();
}

void QVIsoStateTravel::activeCategoryChanged(const Ref<QVTravelCategoryDef>& category)
{
    if (category && category != m_initialCatDef)
        m_initialCatDef = category;
}

void QVIsoStateTravel::shuntUserToStore(const Ref<QVStoreCategoryDef>& category)
{
    if (QVTownScreenProtocol* town = townVC())
        town->switchToStoreState(category);
}

void QVIsoStateTravel::switchToPetHousingFocusState(QVPetModel* pet)
{
    Ref<QVTownModel> town = QVTownModel::localTown();
    Ref<QVHousingModel> house = pet && town ? town->getHouseForPetId(pet->petId()) : nullptr;
    if (house)
        switchToIsoState(makeRef<QVIsoStateHousingFocus>(*house));
}

// ---- simple popup

QVIsoStateSimpleDisplayVC::QVIsoStateSimpleDisplayVC(const Ref<LViewController>& screen)
    : m_simpleDisplayVC(screen)
{
    setShouldPauseTownSimulation(true);
}

Ref<QVIsoStateSimpleDisplayVC> QVIsoStateSimpleDisplayVC::forHostedScreen(const std::string& screenName)
{
    Ref<QVIsoStateSimpleDisplayVC> state = makeRef<QVIsoStateSimpleDisplayVC>(nullptr);
    state->m_screenName = screenName;
    return state;
}

void QVIsoStateSimpleDisplayVC::onEnterState()
{
    QVIsoState::onEnterState();
    if (!m_simpleDisplayVC && !m_screenName.empty()) {
        pushHostedScreen(m_screenName, { "requestCloseVC" });
        m_simpleDisplayVC = Ref<LViewController>(hostedScreen());
        return;
    }
    if (auto* popup = dynamic_cast<QVSimpleDisplayViewController*>(m_simpleDisplayVC.get()))
        popup->setSimpleDisplayVCDelegate(this);
    pushGivenScreen(m_simpleDisplayVC);
}

void QVIsoStateSimpleDisplayVC::onExitState()
{
    if (auto* popup = dynamic_cast<QVSimpleDisplayViewController*>(m_simpleDisplayVC.get()))
        if (popup->simpleDisplayVCDelegate() == this)
            popup->setSimpleDisplayVCDelegate(nullptr);
    m_simpleDisplayVC = nullptr;
    releaseHostedScreen();
    popIsoStateMenus();
    QVIsoState::onExitState();
}

void QVIsoStateSimpleDisplayVC::screenCalled(const std::string&, const Value&)
{
    if (LViewController* screen = hostedScreen())
        requestCloseVC(*screen);
}

void QVIsoStateSimpleDisplayVC::requestCloseVC(QVSimpleDisplayViewController& controller)
{
    requestCloseVC(static_cast<LViewController&>(controller));
}

void QVIsoStateSimpleDisplayVC::requestCloseVC(LViewController& controller)
{
    if (&controller != m_simpleDisplayVC.get())
        LLOG_ERROR(LogGroup::Town, "Received close request from unexpected VC!?");
    Ref<QVIsoStateSimpleDisplayVC> protect(this);
    returnToDefaultState();
}

// ---- player level

QVIsoStateLevelInfo::QVIsoStateLevelInfo()
{
    setShouldPauseTownSimulation(true);
}

void QVIsoStateLevelInfo::onEnterState()
{
    QVIsoState::onEnterState();
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (player && player->atMaxLevel()) {
        Ref<LStringTable> strings = LStringTable::sharedStrings();
        Ref<AlertView> alert = makeRef<AlertView>(std::string(),
            strings ? strings->stringForKey("player.level.maxLevelInfo") : std::string("player.level.maxLevelInfo"),
            this, strings ? strings->stringForKey("global.okButton") : std::string("OK"), std::vector<std::string> {});
        m_alert = Ref<Object>(alert);
        alert->show();
        return;
    }
    pushHostedScreen("QVPlayerLevelVC", { "closeClicked" });
}

void QVIsoStateLevelInfo::onExitState()
{
    if (auto* alert = dynamic_cast<AlertView*>(m_alert.get()))
        alert->setDelegate(nullptr);
    m_alert = nullptr;
    releaseHostedScreen();
    popIsoStateMenus();
    QVIsoState::onExitState();
}

void QVIsoStateLevelInfo::screenCalled(const std::string&, const Value&)
{
    closeClicked();
}

void QVIsoStateLevelInfo::closeClicked()
{
    Ref<QVIsoStateLevelInfo> protect(this);
    QVIsoStateDefault::playUISound(kLevelCloseSound);
    returnToDefaultState();
}

void QVIsoStateLevelInfo::alertView_clickedButtonAtIndex(AlertView&, int32_t)
{
    Ref<QVIsoStateLevelInfo> protect(this);
    returnToDefaultState();
}

// ---- pet book

QVIsoStatePetBook::QVIsoStatePetBook()
{
    setShouldPauseTownSimulation(true);
}

QVIsoStatePetBook::QVIsoStatePetBook(QVPetModel* pet)
    : QVIsoStatePetBook()
{
    m_pet = Ref<QVPetModel>(pet);
}

void QVIsoStatePetBook::setPet(QVPetModel* pet)
{
    m_pet = Ref<QVPetModel>(pet);
}

void QVIsoStatePetBook::onEnterState()
{
    QVIsoState::onEnterState();
    // The book opens at the pet (none selects nothing).
    Ref<QVPetDef> def = m_pet ? m_pet->petDef() : nullptr;
    pushHostedScreen("QVPetBookVC", { "closeClicked", "getMorePetsClicked" },
        Value::dictionary({ { "pet", def ? def->definitionIdentifier() : std::string() },
            { "petId", m_pet ? Value(m_pet->petId()) : Value() } }));
}

void QVIsoStatePetBook::onExitState()
{
    QVIsoState::onExitState();
    popIsoStateMenus();
    releaseHostedScreen();
}

void QVIsoStatePetBook::screenCalled(const std::string& call, const Value&)
{
    Ref<QVIsoStatePetBook> protect(this);
    if (call == "getMorePetsClicked")
        getMorePetsClicked();
    else
        closeClicked();
}

void QVIsoStatePetBook::closeClicked()
{
    returnToDefaultState();
}

void QVIsoStatePetBook::getMorePetsClicked()
{
    if (QVTownScreenProtocol* town = townVC())
        town->switchToStoreState(validCategory(QVStoreCategoryDef::pets()));
}

// ---- gifting

QVIsoStateGifting::QVIsoStateGifting()
{
    setShouldPauseTownSimulation(true);
}

void QVIsoStateGifting::onEnterState()
{
    QVIsoState::onEnterState();
    pushHostedScreen("QVGiftingViewController", { "closeClicked" });
}

void QVIsoStateGifting::onExitState()
{
    releaseHostedScreen();
    popIsoStateMenus();
    QVIsoState::onExitState();
}

void QVIsoStateGifting::screenCalled(const std::string&, const Value&)
{
    closeClicked();
}

void QVIsoStateGifting::closeClicked()
{
    Ref<QVIsoStateGifting> protect(this);
    returnToDefaultState();
}

// ---- received gifts

QVIsoStateApplyGifts::QVIsoStateApplyGifts()
{
    setShouldPauseTownSimulation(true);
}

void QVIsoStateApplyGifts::onEnterState()
{
    QVIsoState::onEnterState();
    // No screen when nothing waits to be applied: the town goes straight back.
    if (!QVStartupPopupServices::shared()->hasGiftsToApply()) {
        returnToDefaultState();
        return;
    }
    pushHostedScreen("QVApplyGiftsViewController", { "teardownApplyGiftsVC" });
}

void QVIsoStateApplyGifts::onExitState()
{
    QVIsoState::onExitState();
    popIsoStateMenus();
    releaseHostedScreen();
}

void QVIsoStateApplyGifts::screenCalled(const std::string&, const Value&)
{
    teardownApplyGiftsVC();
}

void QVIsoStateApplyGifts::teardownApplyGiftsVC()
{
    Ref<QVIsoStateApplyGifts> protect(this);
    returnToDefaultState();
}
