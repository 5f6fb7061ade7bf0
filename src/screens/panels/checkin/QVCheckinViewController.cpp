/*
 * Runs a check-in from the search for places to the reward. Search results gather in
 * m_nearbyPlaces, which the list's cells read by index. A tap takes the place centred in the list,
 * checks the allowance or buys the boost, notes the pending check-in and passes the place to
 * QVPlaceManager. The manager's notification starts the portal animation, whose last step asks the
 * delegate to close. While m_checkInPlace is set, new searches and further taps are refused. The
 * reward waits in m_checkinRewardData until the host asks for applyCheckinRewardData.
 */
#include "screens/panels/checkin/QVCheckinViewController.h"

#include "base/core/LAudioSystem.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAlertPresenterServices.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCheckinDefaultDef.h"
#include "game/model/definitions/QVTownDefaultDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVBuildingModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/model/saved/QVTownModel.h"
#include "game/social/places/QVPlaceManager.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVCheckInDef.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVUIKitAnimation.h"

#include <cctype>

using namespace platform;

namespace {

// Interface sounds: the buttons' tap and the portal's pop.
constexpr QVUISound kTapSound = 2;
constexpr QVUISound kPortalSound = 6;
constexpr Point kAnimationOrigin { 215, 50 };

std::string checkinText(const std::string& key)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    return strings ? strings->stringForKey(key) : key;
}

std::string lowercased(std::string text)
{
    // Works byte by byte. The cast is needed because tolower is undefined for negative values,
    // which the bytes of accented UTF-8 letters are wherever char is signed.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void showPlatformAlert(std::optional<std::string> title, const std::string& message)
{
    QVAlertPresenterServices::Alert alert;
    // Without a title the alert keeps its default one; the keyword search's "no results" message
    // is shown that way.
    if (title)
        alert.title = *title;
    alert.message = message;
    alert.cancelButtonTitle = checkinText("global.okButton");
    Services::get<QVAlertPresenterServices>()->showAlert(alert, [](int) {});
}

} // namespace

QV_DEFINE_CLASS(QVCheckinViewController, QVViewController, builder)
{
}

QVCheckinViewController::QVCheckinViewController()
{
    setStandardMenuTransition();
    m_localSearchHelper = QVLocalSearchVCHelper::initWithVC_delegate(this, *this);
}

QVCheckinViewController::~QVCheckinViewController()
{
    // The search helper and the strip each have a pointer to this controller that does not hold
    // it. If something else keeps either of them alive, it must not call back into a destroyed
    // screen.
    stopObservingCheckIn();
    if (m_localSearchHelper)
        m_localSearchHelper->reset();
    if (m_controlsView)
        m_controlsView->setDelegate(nullptr);
}

void QVCheckinViewController::performHostedOperation(const std::string& operation, const Value&)
{
    if (operation == "applyCheckinRewardData")
        applyCheckinRewardData();
    else if (operation == "detachDelegate") {
        // The delegate goes first: it can point into the object m_owner keeps, and releasing the
        // owner before it would leave this screen and the header with a dangling pointer.
        setDelegate(nullptr);
        m_owner = nullptr;
    }
}

void QVCheckinViewController::setDelegate(QVCheckinViewControllerDelegate* delegate)
{
    m_delegate = delegate;
    // The header keeps a pointer of its own, so it has to follow each change. Before the view is
    // loaded there is no header, and viewDidLoad gives it the delegate current at that time.
    if (m_storeHeaderView)
        m_storeHeaderView->setDelegate(delegate);
}

// ---- Layout --------------------------------------------------------------------------------

void QVCheckinViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    View* root = view();
    // The screen is 480 x 320, standing where the menu stack centred the view it was given.
    const Point centre = root->center();
    // Setting the frame at the origin moves the centre, so it is saved before and put back after.
    // A view centred at x = 284 ends up with its left edge at 284 - 240 = 44.
    root->setFrame(Rect { { 0, 0 }, { 480, 320 } });
    root->setCenter(centre);
    root->setUserInteractionEnabled(true);
    Ref<ImageView> background = makeRef<ImageView>(UIImage::assetImageNamed("Loot_Background"));
    background->setFrame(Rect { { 0, 0 }, { 480, 320 } });
    background->setUserInteractionEnabled(true);
    root->addSubview(*background);

    // The store's header: the title and the close button, the balances hidden.
    m_storeHeaderView = QVStoreHeaderView::create();
    if (m_storeHeaderView) {
        m_storeHeaderView->doOneTimeInit();
        m_storeHeaderView->setTitle(checkinText("checkins.menu.title"));
        m_storeHeaderView->setMoneyViewHidden(true);
        m_storeHeaderView->setDelegate(m_delegate);
        root->addSubview(*m_storeHeaderView);
    }

    // Reaches one point past the 480-point screen on either side, from -1 to 481. The list sits
    // inside this parent, so setupForLoading can hide the whole area by hiding the parent.
    m_placesParentView = makeRef<View>(Rect { { -1, 50 }, { 482, 204 } });
    m_placesParentView->setBackgroundColor(clearColor());
    root->addSubview(*m_placesParentView);
    m_nearbyPlacesView = makeRef<QVItemListView>(Rect { { 0, 0 }, { 482, 204 } });
    QVFramePresets::setupAsRQMenuContentFrameNoCorners(*m_nearbyPlacesView);
    m_nearbyPlacesView->enableScrollingInPagingPreviewArea(true);
    m_placesParentView->addSubview(*m_nearbyPlacesView);

    // Added to the root and not to the places' parent, because it has to show exactly while that
    // parent is hidden.
    m_loadingFrame = makeRef<LFrame>(Rect { { -1, 20 }, { 482, 204 } });
    m_loadingFrame->setBackgroundColor(clearColor());
    m_loadingFrame->setFrameBackgroundColor(clearColor());
    m_loadingFrame->textColor = whiteColor();
    m_loadingFrame->textOutlineColor = blackColor();
    m_loadingFrame->textStyle = 24;
    // In the middle of the places area it stands for: from the top of the frame the large
    // text would cover the header's title.
    m_loadingFrame->textJustification = 1;
    m_loadingFrame->setText(checkinText("checkins.menu.searching"));
    m_loadingFrame->setUserInteractionEnabled(false);
    root->addSubview(*m_loadingFrame);

    m_controlsFrame = makeRef<LFrame>(Rect { { -1, 215 }, { 482, 100 } });
    m_controlsFrame->setBackgroundColor(clearColor());
    m_controlsFrame->setFrameBackgroundColor(clearColor());
    root->addSubview(*m_controlsFrame);
    m_controlsView = makeRef<QVCheckinControlsView>(Rect { { 0, 0 }, { 482, 100 } });
    m_controlsView->setDelegate(this);
    m_controlsView->doOneTimeInit();
    m_controlsFrame->addSubview(*m_controlsView);

    // The black copy lies one point right and down of the white one and is added first, so it
    // appears behind the text as its shadow.
    m_subtitleShadowLabel = makeRef<QVFontLabel>(Rect { { 76, 51 }, { 80, 40 } });
    m_subtitleLabel = makeRef<QVFontLabel>(Rect { { 75, 50 }, { 80, 40 } });
    for (auto [label, colour] : { std::pair { m_subtitleShadowLabel.get(), blackColor() },
             std::pair { m_subtitleLabel.get(), whiteColor() } }) {
        label->setBackgroundColor(clearColor());
        label->setZFont(LFrame::fontForStyle_withSize(0, 10));
        label->setTextColor(colour);
        label->setNumberOfLines(2);
        label->setTextAlignment(TextAlignment::Center);
        label->setText(checkinText("checkins.menu.brown.board.title"));
        label->setUserInteractionEnabled(false);
        root->addSubview(*label);
    }

    m_refreshFrame = makeRef<QVButtonFrame>(Rect { { 2, 1 }, { 40, 40 } });
    m_refreshFrame->oneTimeInit(false);
    m_refreshFrame->setBackgroundColor(clearColor());
    m_refreshFrame->setFrameBackgroundColor(clearColor());
    m_refreshFrame->setImage(UIImage::assetImageNamed("Icon_RefreshButton.png"));
    m_refreshFrame->useImageAsHighlight = true;
    // The button is part of this controller's view, so a block with a strong reference would keep
    // the screen alive through its own button.
    Weak<QVCheckinViewController> weakSelf(this);
    m_refreshFrame->addBlock([weakSelf](Control&, Event*) {
        if (Ref<QVCheckinViewController> self = weakSelf.lock()) {
            LAudioSystem::sharedSystem()->playUISound(kTapSound);
            self->startSearch();
        }
    });
    root->addSubview(*m_refreshFrame);
    // Carries the current state over to the frames just made, so a view that is loaded again comes
    // up searching or showing places as it was before.
    setupForLoading(!m_hideLoading);
    // A view made again (after a memory warning) shows the places it had.
    if (!m_nearbyPlaces.empty())
        reloadList();
}

void QVCheckinViewController::viewWillAppear(bool animated)
{
    QVViewController::viewWillAppear(animated);
    // Only the first appearance starts a search. Coming back from an alert pushed over the screen
    // leaves the list as it was.
    if (!m_firstAppearance)
        return;
    m_firstAppearance = false;
    // A recent nearby search's places are shown again as they are.
    Ref<QVPlaceManager> places = QVPlaceManager::instance();
    const double age = Clock::shared().wallTime() - places->lastSearchTime();
    // The old result is reused only if it succeeded, is recent enough, found something and came
    // from a search without a keyword; a keyword's result would show just part of what is nearby.
    // Anything else starts a new search.
    if (places->searchState() == QVPlaceManager::SearchSucceeded && age < kReuseSearchSeconds && !places->lastKeyword()
        && !places->lastSearchPlaces().empty())
        showPlaces_withKeyword(places->lastSearchPlaces(), std::nullopt);
    else
        startSearch();
}

void QVCheckinViewController::setupForLoading(bool loading)
{
    // Besides choosing which of the two areas shows, this flag tells inAcceptableStateForCheckin
    // whether places are on display. It is set even when the frames do not exist yet, and
    // viewDidLoad applies it later.
    m_hideLoading = !loading;
    if (m_loadingFrame)
        m_loadingFrame->setHidden(!loading);
    if (m_placesParentView)
        m_placesParentView->setHidden(loading);
}

void QVCheckinViewController::reloadList()
{
    if (!m_nearbyPlacesView)
        return;
    // A list without a delegate has not been set up: the first reload does that, and later ones
    // only rebuild the cells. A list made anew with the view starts without one and so gets its
    // set-up again.
    if (!m_nearbyPlacesView->itemListDelegate()) {
        m_nearbyPlacesView->completeSetup_preview_horizontal(this, 0.6f, true);
        // The list's set-up dresses it as a content frame; here it lies over the backdrop.
        QVFramePresets::setCompletelyTransparent(*m_nearbyPlacesView);
    } else
        m_nearbyPlacesView->resetAndRebuild();
}

// ---- Searching -----------------------------------------------------------------------------

void QVCheckinViewController::startSearch()
{
    // During a check-in the list must keep its cells, because the animation later shakes the
    // button of the one at m_checkInCellIndex.
    if (m_checkInPlace)
        return;
    setupForLoading(true);
    // showPlaces_withKeyword appends to this vector, so without the clearing a refresh would list
    // the earlier places again. The reload that follows makes the cells match the emptied vector.
    m_nearbyPlaces.clear();
    reloadList();
    m_localSearchHelper->searchForPlacesWithkeyword(std::nullopt);
}

void QVCheckinViewController::localSearchFoundPlaces(const std::vector<Ref<QVPlace>>& places)
{
    // Keeps the controller alive through the list, place manager and alert calls below, any of
    // which may run code that lets go of it.
    Ref<QVCheckinViewController> protect(this);
    const std::optional<std::string> keyword = QVPlaceManager::instance()->lastKeyword();
    if (!places.empty()) {
        showPlaces_withKeyword(places, keyword);
        return;
    }
    // An empty result without a keyword is replaced by fake places and the user is told so. With a
    // keyword only the message appears and the list stays as it is.
    if (!keyword) {
        loadFakePlaces();
        showPlatformAlert(checkinText("global.fakePlacesTitle"), checkinText("global.fakePlacesMessage"));
    } else {
        showPlatformAlert(std::nullopt, checkinText("place.searchForKeyword.noResults"));
    }
}

void QVCheckinViewController::localSearchError(const std::optional<Error>&)
{
    // The error itself is not shown; the user gets the fake places without an alert from here.
    loadFakePlaces();
}

void QVCheckinViewController::loadFakePlaces()
{
    // The places may arrive after the screen has closed, and the weak reference then lets them
    // drop.
    Weak<QVCheckinViewController> weakSelf(this);
    QVPlaceManager::instance()->getFakePlacesWithBlock([weakSelf](std::vector<Ref<QVPlace>> places) {
        if (Ref<QVCheckinViewController> self = weakSelf.lock())
            self->showPlaces_withKeyword(places, std::nullopt);
    });
}

void QVCheckinViewController::showPlaces_withKeyword(
    const std::vector<Ref<QVPlace>>& places, const std::optional<std::string>& keyword)
{
    const std::string wanted = keyword ? lowercased(*keyword) : std::string();
    // Keeps places whose name contains the keyword, ignoring the case of plain letters: "caf"
    // matches "Blue Cafe" but not "Harbour". With no keyword each place passes, and a place
    // without a name is kept whatever the keyword.
    for (const Ref<QVPlace>& place : places) {
        if (!place)
            continue;
        const std::string name = place->name();
        if (!wanted.empty() && !name.empty() && lowercased(name).find(wanted) == std::string::npos)
            continue;
        m_nearbyPlaces.push_back(place);
    }
    // Done even if the filter let nothing through, so the searching text never stays up after an
    // answer.
    setupForLoading(false);
    reloadList();
}

// ---- The list ------------------------------------------------------------------------------

void QVCheckinViewController::configureCell_cell_atIndex_inPage(
    QVItemListView&, View& cell, int32_t index, QVSimplePageView&)
{
    auto* placeCell = dynamic_cast<QVStoreItemCellView*>(&cell);
    // The index comes from the list view, so it is checked against the vector before use. The sign
    // is tested first, since -1 cast to size_t would be a huge number.
    if (!placeCell || index < 0 || size_t(index) >= m_nearbyPlaces.size())
        return;
    Ref<QVStoreCellConfig> config = QVStoreCellConfig::create_index(this, index);
    // The cell receives the place itself through the config, under the Place key, so it needs no
    // access to this vector.
    config->setData_forKey(Value(Ref<Object>(m_nearbyPlaces[size_t(index)])), QVStoreCellDataKey::Place);
    placeCell->configureForPlace(*config);
}

// Gives the place only when exactly one item is centred; while the list rests between two cells,
// or is empty, the answer is null. The index is written only on success, so a caller's starting
// value survives a null result.
Ref<QVPlace> QVCheckinViewController::centeredPlace(int32_t* cellIndex) const
{
    if (!m_nearbyPlacesView)
        return {};
    std::vector<Ref<View>> centred = m_nearbyPlacesView->centeredItems();
    if (centred.size() != 1)
        return {};
    auto* cell = dynamic_cast<QVStoreItemCellView*>(centred.front().get());
    // An item that is not a place cell gets -1 and fails the range test below.
    const int64_t index = cell ? cell->cellIndex() : -1;
    if (index < 0 || size_t(index) >= m_nearbyPlaces.size())
        return {};
    if (cellIndex)
        *cellIndex = int32_t(index);
    return m_nearbyPlaces[size_t(index)];
}

// ---- Checking in ---------------------------------------------------------------------------

bool QVCheckinViewController::inAcceptableStateForCheckin()
{
    // The places must be showing, one of them centred, and no check-in begun. m_checkInPlace is
    // not cleared when the manager answers, so taps during the closing animation are refused as
    // well.
    return m_hideLoading && centeredPlace() && !m_checkInPlace;
}

void QVCheckinViewController::standardCheckinTapped()
{
    if (!inAcceptableStateForCheckin())
        return;
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    Ref<Object> reward = tuning ? Ref<Object>(tuning->checkInReward()) : Ref<Object>();
    // The allowance is not checked here: commenceCheckin does that for the unboosted kind and
    // shows an alert if none are left.
    commenceCheckin_isBoostedCheckin(QVGrantRewardNotificationData::createForDef(reward), false);
}

void QVCheckinViewController::boostedCheckinTapped()
{
    if (!inAcceptableStateForCheckin())
        return;
    Ref<QVCheckinDefaultDef> tuning = QVCheckinDefaultDef::loadedDefault();
    auto item = dynamicRefCast<LStoreObject>(tuning ? tuning->checkInBoostStoreItem() : Ref<Object>());
    // The purchase happens before the check-in begins. That is why the state is tested at the top:
    // a tap with no place centred, or during another check-in, must not cost the player anything.
    if (item && item->canPurchaseWithContext(LStorePurchaseContext())) {
        auto boost = dynamicRefCast<QVCheckInRewardDef>(item->purchaseWithContext(LStorePurchaseContext()));
        Ref<Object> reward = boost ? Ref<Object>(boost->rewardDef()) : Ref<Object>();
        commenceCheckin_isBoostedCheckin(QVGrantRewardNotificationData::createForDef(reward), true);
        return;
    }
    // Reached when the item cannot be bought and also when no boost item is loaded; the currency
    // identifier is then empty.
    Ref<QVAlertViewVC> alert
        = QVAlertViewVC::configureForOutOfMoney(item ? item->price()->currencyIdentifier() : std::string());
    Weak<QVCheckinViewController> weakSelf(this);
    alert->setOkClickedBlock([weakSelf] {
        // The delegate is looked up at the click, since it may have been detached while the alert
        // was open.
        if (Ref<QVCheckinViewController> self = weakSelf.lock(); self && self->m_delegate)
            self->m_delegate->shuntUserToCurrencyStore();
    });
    pushAlert(alert);
}

void QVCheckinViewController::pushAlert(const Ref<LViewController>& alert)
{
    // Over this screen, which keeps its list under the alert.
    pushMenuViewController(*alert);
}

void QVCheckinViewController::commenceCheckin_isBoostedCheckin(Ref<QVGrantRewardNotificationData> data, bool boosted)
{
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    Ref<QVPlayerCheckIn> checkins = player ? player->checkinData() : Ref<QVPlayerCheckIn>();
    // A boost has been paid for and skips this test. Missing check-in data counts as none left,
    // with a wait of 0. The method returns before any state is noted, so the player can simply tap
    // again later.
    if (!boosted && (!checkins || checkins->numberOfAvailableCheckIns() <= 0)) {
        Ref<QVAlertViewConfig> config = QVAlertViewConfig::create();
        Ref<LStringTable> strings = LStringTable::sharedStrings();
        const double wait = checkins ? checkins->timetoNextCheckIn() : 0;
        config->headerText = checkinText("checkins.alert.needMoreCheckinsTitle");
        config->bodyText = strings ? strings->stringForKey_replacements("checkins.alert.needMoreCheckinsMessage",
                               { { "time", Value(QVGameUtilities::shortFormattedTimeDisplayForTime(wait)) } })
                                   : std::string("checkins.alert.needMoreCheckinsMessage");
        config->okButtonText = checkinText("global.okButton");
        config->image = UIImage::assetImageNamed("Icon_CheckIn");
        config->backgroundImage = UIImage::assetImageNamed("Quests_CompleteFrame");
        config->extraImageInset = Point { 20, 0 };
        pushAlert(QVAlertViewVC::create(config));
        return;
    }
    int32_t cellIndex = -1;
    Ref<QVPlace> place = centeredPlace(&cellIndex);
    if (!place)
        return;
    // Stops the list from scrolling, so the chosen cell stays in place for the shake.
    if (m_nearbyPlacesView)
        m_nearbyPlacesView->setUserInteractionEnabled(false);
    m_isBoostedCheckin = boosted;
    m_checkinRewardData = data;
    // From here on the check-in counts as under way. It is set after the early returns above,
    // because a refused attempt that set it would block each later tap.
    m_checkInPlace = place;
    m_checkInCellIndex = cellIndex;
    // The reward falls around the check-in portal.
    Point portal { 0, 0 };
    LDefinitionProxy<QVTownDefaultDef> defaults = QVTownDefaultDef::getDefault();
    Ref<QVTownModel> town = QVTownModel::localTown();
    // The spot stays at (0, 0) unless the town, the defaults, the portal's definition and its
    // landmark are all found.
    if (town && defaults.proxy()->hasValidGameDefinition() && defaults->checkinHoleDef())
        if (Ref<QVBuildingModel> landmark = town->getLandmark(*defaults->checkinHoleDef()))
            portal = landmark->gridLocation();
    if (m_checkinRewardData)
        m_checkinRewardData->setGridLocation(portal);

    Ref<QVPlaceManager> places = QVPlaceManager::instance();
    Weak<QVCheckinViewController> weakSelf(this);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Both observers are in place before checkInAtPlace is called, so an answer posted during that
    // very call is not missed. Naming the manager as the object limits them to its notifications.
    m_checkInObservers.push_back(center.addObserverForName_object_usingBlock(
        QVPlaceManager::kCheckInComplete, places.get(), [weakSelf](Notification& note) {
            if (Ref<QVCheckinViewController> self = weakSelf.lock())
                self->checkInFinished(note.userInfo(), true);
        }));
    m_checkInObservers.push_back(center.addObserverForName_object_usingBlock(
        QVPlaceManager::kCheckInError, places.get(), [weakSelf](Notification& note) {
            if (Ref<QVCheckinViewController> self = weakSelf.lock())
                self->checkInFinished(note.userInfo(), false);
        }));
    places->checkInAtPlace(*place);
}

void QVCheckinViewController::stopObservingCheckIn()
{
    // Removes both observers, whichever of them fired. The emptied list makes a second call, such
    // as the destructor's, do nothing.
    for (const Ref<Object>& observer : m_checkInObservers)
        NotificationCenter::defaultCenter().removeObserver(*observer);
    m_checkInObservers.clear();
}

void QVCheckinViewController::checkInFinished(const Value& userInfo, bool succeeded)
{
    Ref<QVCheckinViewController> protect(this);
    // The first answer, good or bad, ends the observing, so the closing sequence cannot start
    // twice.
    stopObservingCheckIn();
    // An error skips only the place's details and the history; the animation, and with it the
    // closing, follows either way.
    if (succeeded && m_checkInPlace) {
        const Value& detail = userInfo[QVPlaceManager::kPlaceDetailDictKey];
        // Loaded before the place enters the history, so the details are already on it when it is
        // recorded.
        if (detail.isDictionary())
            m_checkInPlace->loadDataFromDetailedDict(detail);
        Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
        if (player && player->checkinData())
            player->checkinData()->addCheckinPlaceToHistory(*m_checkInPlace);
    }
    finalizeCheckIn();
}

void QVCheckinViewController::finalizeCheckIn()
{
    Ref<QVPlace> place = m_checkInPlace;
    // Put off to the main loop, so listeners run after the manager's notification has been dealt
    // with. The block holds the place and not the controller, and so works even if the screen has
    // gone.
    RunLoop::main().scheduleOnce(0, [place] { QVGameNotifications::notifyCheckin(place); });
    doHoplinAnimStep(0);
    if (Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance())
        analytics->addEvent_action_name_value_status("Check-in", "HoplinCheckin",
            Value(std::to_string(place ? place->poiID() : 0)), Value(std::to_string(m_checkInCellIndex)),
            m_isBoostedCheckin ? "1" : "0");
}

// ---- The portal animation ------------------------------------------------------------------

void QVCheckinViewController::doHoplinAnimStep(int32_t step)
{
    // Each call performs one step and schedules the next: 0 plays the entrance, 1 removes it and
    // shakes the cell's button, 2 plays the exit, and 3 removes that and closes the screen.
    m_animationStep = step;
    Weak<QVCheckinViewController> weakSelf(this);
    // The weak reference ends the chain quietly if the screen goes away between two steps.
    auto next = [weakSelf](double delay, int32_t nextStep) {
        RunLoop::main().scheduleOnce(delay, [weakSelf, nextStep] {
            if (Ref<QVCheckinViewController> self = weakSelf.lock())
                self->doHoplinAnimStep(nextStep);
        });
    };
    // Returns the seconds to wait before the next step. A missing animation gives 0, so the
    // sequence moves straight on and the screen still closes. Capturing this directly is fine
    // because the lambda runs only within the current call.
    auto play = [this](const char* name) -> double {
        QVUIKitAnimationCache& cache = QVUIKitAnimationCache::cache();
        m_lastHoplinAnimImageView = cache.buildImageViewForKey(name);
        if (!m_lastHoplinAnimImageView)
            return 0;
        Rect frame = m_lastHoplinAnimImageView->frame();
        frame.origin = kAnimationOrigin;
        m_lastHoplinAnimImageView->setFrame(frame);
        if (View* root = view())
            root->addSubview(*m_lastHoplinAnimImageView);
        m_lastHoplinAnimImageView->startAnimating();
        QVUIKitAnimation* animation = cache.animForKey(name);
        return animation ? animation->duration() : 0;
    };
    auto removeAnimation = [this] {
        if (m_lastHoplinAnimImageView)
            m_lastHoplinAnimImageView->removeFromSuperview();
        m_lastHoplinAnimImageView = nullptr;
    };
    switch (step) {
    case 0:
        next(play(kEnterAnimation), 1);
        break;
    case 1:
        LAudioSystem::sharedSystem()->playUISound(kPortalSound);
        removeAnimation();
        // The cell may no longer be active or may be of another kind; the shake is then skipped,
        // but the next step keeps its delay.
        if (m_nearbyPlacesView)
            shakeButtonOfCell(m_nearbyPlacesView->activeCellForIndex(m_checkInCellIndex));
        next(kShakeSeconds, 2);
        break;
    case 2:
        next(play(kExitAnimation), 3);
        break;
    default:
        removeAnimation();
        if (m_delegate)
            m_delegate->closeClicked();
        break;
    }
}

void QVCheckinViewController::shakeButtonOfCell(View* cell)
{
    auto* placeCell = dynamic_cast<QVStoreItemCellView*>(cell);
    Button* button = placeCell ? placeCell->itemButton.get() : nullptr;
    if (!button)
        return;
    // The swing is centred on the button's present offset and scaled to its width: 100 points wide
    // at offset 0, it goes between -8 and 8.
    const float x = button->transform().tx;
    const float w = button->frame().size.width;
    std::vector<AnimationValue> values;
    for (int i = 0; i < 4; ++i) {
        values.emplace_back(x - 0.08f * w);
        values.emplace_back(x + 0.08f * w);
    }
    Ref<KeyframeAnimation> shake = KeyframeAnimation::animationWithKeyPath("transform.translation.x");
    shake->setValues(std::move(values));
    // Eight values have seven stretches between them, and each stretch takes one timing function.
    // Changing the loop count above means changing this number too.
    shake->setTimingFunctions(std::vector<TimingFunction>(7, TimingFunction::linear()));
    shake->setDuration(kShakeSeconds);
    shake->setRemovedOnCompletion(true);
    button->layer().addAnimation_forKey(*shake, "shake");
}

// ---- Closing -------------------------------------------------------------------------------

void QVCheckinViewController::applyCheckinRewardData()
{
    if (!m_checkinRewardData)
        return;
    // Taken out of the member before anything else happens, so a second request, even one made by
    // a listener of the notification below, finds nothing and grants no second reward.
    Ref<QVGrantRewardNotificationData> data = std::move(m_checkinRewardData);
    m_checkinRewardData = nullptr;
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    if (player && player->checkinData()) {
        // The allowance drops here and not when the check-in starts, so it goes down together with
        // the granting of the reward.
        player->checkinData()->decrementAvailableCheckins();
        player->markDirty();
    }
    QVGameNotifications::notifyGrantReward(data);
}
