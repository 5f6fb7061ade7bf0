/*
 * Runs the train screen's list: a base state that handles padding, ticking and paid hurrying, and
 * the courier mission state built on it. The list asks for a count first and then for each cell,
 * and the cells rely on the counts stored by that first call. Button presses are routed by track
 * state into purchases, popups or a hurry, and the popups answer back to this object, which then
 * refreshes the affected cell. The screen is reached through a weak delegate and may be gone at
 * any call. detach must run when the state is replaced, to cut the timer, list and popup links.
 */
#include "screens/travel/trains/QVTrainState.h"

#include "platform/foundation/LogGroups.h"
#include "screens/travel/trains/QVTravelScreenSupport.h"

#include "base/core/LGameTimer.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTrackModel.h"
#include "game/model/saved/QVTrainModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "platform/foundation/Services.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "screens/travel/petbook/QVPetBookMissionVC.h"

using namespace platform;
using QVTravelScreens::rgb;

// ---- base

QVTrainState::~QVTrainState()
{
    // The timer was given this object as a listener, so it has to be removed before the object
    // dies or the next tick would reach a dead one.
    if (m_ticking)
        LGameTimer::sharedTimer()->removeTimerListener(*this);
}

void QVTrainState::initForListView(Ref<QVEngineItemListView> list)
{
    m_listView = std::move(list);
    // Runs after the list is stored, so an override of this hook can already use it.
    commonInit();
    // A second call swaps the list but doesn't register again, so the cells still tick once a
    // second.
    if (!m_ticking) {
        m_ticking = true;
        LGameTimer::sharedTimer()->addTimerListener_tickIntervalSeconds(*this, 1.0);
    }
}

void QVTrainState::detach()
{
    if (m_ticking)
        LGameTimer::sharedTimer()->removeTimerListener(*this);
    m_ticking = false;
    // Cleared only while the list still points here. If another state has already taken the list
    // over, its delegate stays untouched.
    if (m_listView && m_listView->ccListDelegate() == this)
        m_listView->setCcListDelegate(nullptr);
    m_listView = nullptr;
}

bool QVTrainState::shouldHurryActiveTaskForFree()
{
    QV_ASSERT(false, "Subclass must implement!");
    // Where asserts are compiled out, the fallback is that hurrying costs money.
    return false;
}

void QVTrainState::buttonClicked(QVTrainCell&)
{
    QV_ASSERT(false, "Subclass must implement!");
}

int32_t QVTrainState::numElements(QVEngineItemListView&)
{
    QV_ASSERT(false, "Subclass implements");
    return 0;
}

void QVTrainState::configureNode_forView_atIndex(QVListItemCCNodeProtocol&, QVEngineItemListView&, int32_t)
{
    QV_ASSERT(false, "Subclass implements");
}

// Null when no delegate was set, when it has died or when it doesn't implement the interface, so
// callers check it each time. The pointer doesn't keep the screen alive.
QVTrainStateDelegate* QVTrainState::trainStateDelegate() const
{
    return dynamic_cast<QVTrainStateDelegate*>(m_delegate.lock().get());
}

int32_t QVTrainState::elementsPerPage() const
{
    return m_listView ? m_listView->numElementsPerPage() : 0;
}

int32_t QVTrainState::numElementsWithPadding(int32_t count)
{
    int32_t perPage = elementsPerPage();
    int32_t padding = 0;
    // With 4 cells per page, 5 tracks leave remainder 1 and get 3 blanks, 8 tracks get none, and 0
    // tracks get a full page of 4. With no list or no page size there is no padding, which also
    // avoids dividing by zero.
    if (perPage > 0) {
        int32_t remainder = count % perPage;
        padding = (count > 0 && remainder == 0) ? 0 : perPage - remainder;
    }
    // Stored for the cell calls that follow: an index below the active count is a real row, and
    // one from there up to the sum is blank.
    m_numActiveElements = count;
    m_numPaddingElements = padding;
    return count + padding;
}

void QVTrainState::installedBlankCell_idx(QVTrainCell& cell, int32_t index)
{
    QV_ASSERT(index < m_numActiveElements + m_numPaddingElements, "Unexpected index %d", index);
    // A blank cell has nothing to report, so it gets no delegate and a press on it can't reach the
    // button handling.
    cell.setDelegate(nullptr);
    cell.installState(makeRef<QVBlankTrainCellState>());
}

void QVTrainState::didTileEngineItemListView(QVEngineItemListView&)
{
    if (QVTrainStateDelegate* delegate = trainStateDelegate())
        delegate->activeTrainViewWasPaged();
}

void QVTrainState::timerFired(float)
{
    QVTrainStateDelegate* delegate = trainStateDelegate();
    if (!delegate)
        return;
    // A tick may end in code that drops the last outside reference to this state, so hold one
    // until the loop is done.
    Ref<QVTrainState> keep(this);
    for (const Ref<View>& item : delegate->allActiveItems())
        if (auto* cell = dynamic_cast<QVTrainCell*>(item.get()))
            cell->tick();
}

void QVTrainState::rebuildTable()
{
    // After detach there is no list, and a late call does nothing.
    if (m_listView)
        m_listView->resetAndRebuild();
}

// Returns false when the pet has no travel task or the hurry can't be paid; in the second case the
// alert has already been pushed, so callers needn't tell the user again.
bool QVTrainState::speedUpTravelTask(QVPetModel& pet)
{
    Ref<QVTaskModel> task = pet.activeTravelTask();
    if (!task)
        return false;
    if (!shouldHurryActiveTaskForFree()) {
        std::optional<std::string> id = task->speedBoostStoreObjectId();
        Ref<LStore> store = LStore::sharedStore();
        // A missing id, store or store item all end as null here and are treated like a lack of
        // money below, with an empty currency name when there is no price to ask.
        Ref<LStoreObject> hurry = id && store ? store->storeObjectForIdentifier(*id) : nullptr;
        if (!hurry || !hurry->canPurchaseWithContext(LStorePurchaseContext())) {
            Ref<LStoreAmount> price = hurry ? hurry->price() : nullptr;
            pushOutOfMoneyAlert(price ? price->currencyIdentifier() : std::string());
            return false;
        }
        hurry->purchaseWithContext(LStorePurchaseContext());
    }
    // Reached by the free and the paid way alike, so the trip is brought to its end in one place.
    task->prepForCompletion();
    return true;
}

void QVTrainState::pushOutOfMoneyAlert(const std::string& shortCurrency)
{
    QVTrainStateDelegate* delegate = trainStateDelegate();
    if (!delegate)
        return;
    Ref<QVAlertViewVC> alert = QVAlertViewVC::configureForOutOfMoney(shortCurrency);
    // The alert's block holds the screen weakly, so an open alert doesn't keep it alive. The block
    // locks it again at the click and does nothing if it is gone.
    Weak<Object> weakDelegate(m_delegate);
    alert->setOkClickedBlock([weakDelegate] {
        Ref<Object> keep = weakDelegate.lock();
        if (auto* screen = dynamic_cast<QVTrainStateDelegate*>(keep.get()))
            screen->shuntUserToCurrencyStore();
    });
    delegate->pushMenu(*alert);
}

// ---- courier missions

Ref<QVMissionTrainState> QVMissionTrainState::initForListView(Ref<QVEngineItemListView> list)
{
    Ref<QVMissionTrainState> state = makeRef<QVMissionTrainState>();
    // The base call must be qualified, because the static function of the same name hides it.
    state->QVTrainState::initForListView(std::move(list));
    return state;
}

QVMissionTrainState::~QVMissionTrainState()
{
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVMissionTrainState::commonInit()
{
    // initForListView calls this each time, so the flag keeps a second list from adding a second
    // observer, which would rebuild the table twice per new track.
    if (m_observing)
        return;
    m_observing = true;
    NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVMissionTrainState::trainTracksAdded, QVGameEvent::kTrainTracksAdded, nullptr);
}

// Cuts the popups' links to this state before letting them go, so a popup that is still open can't
// answer a state that no longer has a list. The popups are not taken off the menu stack here. The
// base part comes last, since it drops the list.
void QVMissionTrainState::detach()
{
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(*this);
    m_observing = false;
    if (m_popupVC) {
        // The slot holds either popup kind as a plain controller, and the two have separate
        // setDelegate functions, so both casts are tried.
        if (auto* board = dynamic_cast<QVPopupBoardViewController*>(m_popupVC.get()))
            board->setDelegate(nullptr);
        if (auto* picker = dynamic_cast<QVPetBookMissionVC*>(m_popupVC.get()))
            picker->setDelegate(nullptr);
    }
    m_popupVC = nullptr;
    if (m_missionCompleteVC)
        m_missionCompleteVC->setSimpleDisplayVCDelegate(nullptr);
    m_missionCompleteVC = nullptr;
    QVTrainState::detach();
}

int32_t QVMissionTrainState::getBadgeNumber()
{
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    if (!stable)
        return 0;
    return int32_t(stable->petsWithCourierMissionsReadyToComplete().size());
}

void QVMissionTrainState::timerFired(float elapsedSeconds)
{
    Ref<QVMissionTrainState> keep(this);
    // The cells tick first, so the scan below sees the states as they are after this second.
    QVTrainState::timerFired(elapsedSeconds);
    QVTrainStateDelegate* delegate = trainStateDelegate();
    if (!delegate)
        return;
    for (const Ref<View>& item : delegate->allActiveItems()) {
        auto* cell = dynamic_cast<QVTrainCell*>(item.get());
        auto* mission = cell ? dynamic_cast<QVMissionTrainCellState*>(cell->state().get()) : nullptr;
        // One finished trip is enough, so the scan stops at the first. The hook is called again on
        // each tick while such a cell stays live, so it has to cope with repeats.
        if (mission && mission->trackModel() && mission->currentState() == QVTrackStateMissionComplete) {
            QVTravelScreens::hooks().tutorialMissionReady(*this);
            return;
        }
    }
}

bool QVMissionTrainState::shouldHurryActiveTaskForFree()
{
    return QVTravelScreens::hooks().tutorialHurryForFree(*this);
}

int32_t QVMissionTrainState::numElements(QVEngineItemListView&)
{
    Ref<QVTrainStationModel> station = QVTrainStationModel::station();
    // Remembered so that the cells are built from the same answer as the count, even if the
    // station's offer changes in between.
    m_offeredNextTrackItem = station && station->nextTrackStoreItem().has_value();
    int32_t count = station ? int32_t(station->tracks().size()) : 0;
    if (m_offeredNextTrackItem)
        ++count;
    // For example, 3 tracks and an offered next track give 4 active rows; with 3 cells per page
    // that leaves remainder 1, so 2 blanks are added and 6 is returned.
    return numElementsWithPadding(count);
}

bool QVMissionTrainState::isNextTrackIndex(int32_t index) const
{
    // With 4 active rows this is index 3, the last one. It says nothing about an offer: without
    // one, the last row is an ordinary track, so check m_offeredNextTrackItem as well.
    return m_numActiveElements == index + 1;
}

void QVMissionTrainState::configureNode_forView_atIndex(
    QVListItemCCNodeProtocol& node, QVEngineItemListView&, int32_t index)
{
    auto* cell = dynamic_cast<QVTrainCell*>(&node);
    QV_ASSERT(cell, "Unexpected class type!");
    // Blank rows are settled first, so the code below deals with real rows alone. With no station
    // at counting time the active count is 0 and every row ends here.
    if (index >= m_numActiveElements) {
        installedBlankCell_idx(*cell, index);
        return;
    }
    cell->setDelegate(this);
    Ref<QVTrainStationModel> station = QVTrainStationModel::station();
    if (m_offeredNextTrackItem && isNextTrackIndex(index)) {
        Ref<LStore> store = LStore::sharedStore();
        std::optional<std::string> id = station ? station->nextTrackStoreItem() : std::nullopt;
        auto item = id && store ? dynamicRefCast<LStoreItem>(store->storeObjectForIdentifier(*id)) : nullptr;
        cell->installState(QVBuyTrackTrainCellState::initWithStoreItem(item));
        return;
    }
    // Track rows come before the offer, so the row index is also the station's track index.
    // liveCellForTrack depends on the same match.
    cell->installState(QVMissionTrainCellState::initWithTrack(station->track(size_t(index))));
}

void QVMissionTrainState::buttonClicked(QVTrainCell& cell)
{
    // Handling a press can open menus, run hooks and call the screen, any of which may release
    // this state.
    Ref<QVMissionTrainState> keep(this);
    int32_t state = cell.currentState();
    // Relies on the order of the track states: those up to QVTrackStateNextTrackLocked belong to
    // the buy row, the later ones to existing tracks. A new state must be placed on the right side
    // of that line.
    if (state <= QVTrackStateNextTrackLocked)
        handlePurchaseCases_state(cell, state);
    else
        handleMissionCases_state(cell, state);
}

void QVMissionTrainState::addTrack_unlockCost(QVTrainCell&, int32_t cost)
{
    // The station announces the new track; the list is rebuilt on that event.
    if (Ref<QVTrainStationModel> station = QVTrainStationModel::station())
        station->addTrack(cost);
}

void QVMissionTrainState::handlePurchaseCases_state(QVTrainCell& cell, int32_t state)
{
    switch (state) {
    case QVTrackStateNextTrackUnlocked:
        // Already unlocked, so the track is added at cost 0 without going through the store.
        addTrack_unlockCost(cell, 0);
        return;
    case QVTrackStateNextTrackPurchasable: {
        auto* buy = dynamic_cast<QVBuyTrackTrainCellState*>(cell.state().get());
        Ref<LStoreItem> item = buy ? buy->storeItem() : nullptr;
        Ref<LStoreLock> lock = item ? item->lock() : nullptr;
        QV_ASSERT(lock, "Trying to purchase a non-existent lock??");
        // Checked before buying, so a user who can't pay gets the alert and nothing is charged or
        // added.
        if (!item->canPurchaseUnlock()) {
            Ref<LStoreAmount> unlock = lock ? lock->unlockPrice() : nullptr;
            pushOutOfMoneyAlert(unlock ? unlock->currencyIdentifier() : std::string());
            return;
        }
        // Read before the purchase, so the cost handed to the station is the price that stood when
        // the button was pressed. A lock without a price counts as 0.
        int32_t price = lock->unlockPrice() ? lock->unlockPrice()->amountValue() : 0;
        // A purchase that fails adds no track.
        if (!item->purchaseUnlockWithContext(LStorePurchaseContext()))
            return;
        addTrack_unlockCost(cell, price);
        return;
    }
    default:
        // A locked next track has no case above, so a press arriving from one counts as an error.
        QV_ASSERT(false, "Unexpected track state %d", state);
    }
}

void QVMissionTrainState::handleMissionCases_state(QVTrainCell& cell, int32_t state)
{
    auto* mission = dynamic_cast<QVMissionTrainCellState*>(cell.state().get());
    Ref<QVTrackModel> track = mission ? mission->trackModel() : nullptr;
    // Handled ahead of the checks below, since they demand a train and this track has none yet.
    if (state == QVTrackStateNoTrain) {
        startupVC_forTrack(Popup::AddTrain, track);
        return;
    }
    QV_ASSERT(
        state >= QVTrackStateIdleTrain && state <= QVTrackStateMissionComplete, "Unexpected track state %d", state);
    QV_ASSERT(track && track->train(), "Asked to handle mission case, but no train on track!");
    switch (state) {
    case QVTrackStateIdleTrain:
        QVTravelScreens::hooks().tutorialStartMissionClicked(*this);
        startupVC_forTrack(Popup::PetBookMission, track);
        break;
    case QVTrackStateMissionInProgress: {
        Ref<QVPetModel> pet = track->train()->passenger();
        QV_ASSERT(pet, "Active mission train has no passenger pet!");
        // Counted for each press, whether or not the hurry can then be paid.
        if (Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance())
            analytics->addButtonClick_fromPage("hurry", "courier mission");
        if (speedUpTravelTask(*pet)) {
            // Done only once the hurry went through, so a refused payment leaves the cell and the
            // tutorial as they were.
            cell.trainJustBoosted();
            QVTravelScreens::hooks().tutorialMissionReady(*this);
        }
        break;
    }
    // This only shows the result. The trip is collected in requestCloseVC, when the popup asks to
    // be closed, so until then the passenger stays on the train.
    case QVTrackStateMissionComplete: {
        QVTravelScreens::hooks().tutorialCollectClicked(*this);
        QV_ASSERT(!m_missionCompleteVC, "Already have a popupVC!");
        m_missionCompleteVC = QVMissionCompleteViewController::initForTrack(track);
        pushMenu(*m_missionCompleteVC);
        m_missionCompleteVC->setSimpleDisplayVCDelegate(this);
        break;
    }
    default:
        break;
    }
}

void QVMissionTrainState::pushMenu(LViewController& menu)
{
    if (QVTrainStateDelegate* delegate = trainStateDelegate())
        delegate->pushMenu(menu);
}

void QVMissionTrainState::startupVC_forTrack(Popup popup, const Ref<QVTrackModel>& track)
{
    // There is one slot for both popup kinds, so the last one must have gone through removePopupVC
    // or detach before another opens.
    QV_ASSERT(!m_popupVC, "Already have a popupVC!");
    if (popup == Popup::AddTrain) {
        Ref<QVAddTrainViewController> addTrain = QVAddTrainViewController::initWithTrack(track);
        m_popupVC = addTrain;
        pushMenu(*addTrain);
        addTrain->setDelegate(this);
    } else {
        Ref<QVPetBookMissionVC> picker = QVPetBookMissionVC::initWithTrack(track);
        m_popupVC = picker;
        pushMenu(*picker);
        picker->setDelegate(this);
    }
}

void QVMissionTrainState::removePopupVC()
{
    // Moving the reference out empties the slot first, so a nested call returns at once and a new
    // popup may open. The local reference keeps the old popup alive until it is off the stack.
    Ref<LViewController> popup = std::move(m_popupVC);
    if (!popup)
        return;
    if (auto* board = dynamic_cast<QVPopupBoardViewController*>(popup.get()))
        board->setDelegate(nullptr);
    if (auto* picker = dynamic_cast<QVPetBookMissionVC*>(popup.get()))
        picker->setDelegate(nullptr);
    if (LViewController* stack = popup->menuStackVc())
        stack->popMenuViewController();
}

QVTrainCell* QVMissionTrainState::liveCellForTrack(const QVTrackModel& track) const
{
    QVTrainStateDelegate* delegate = trainStateDelegate();
    if (!delegate)
        return nullptr;
    View* view = delegate->activeItemForIndex(int32_t(track.trackIndex()));
    // Null is an ordinary result: the track's row is not among the cells the screen has live at
    // the moment, for instance because it lies on another page.
    if (!view)
        return nullptr;
    auto* cell = dynamic_cast<QVTrainCell*>(view);
    QV_ASSERT(cell, "Unexpected cell class type!");
    return cell;
}

// Refreshes one cell in place, without rebuilding the list. When it returns false nothing was
// done, so the popup is still open even if removePopup was true, and the caller has to close it.
bool QVMissionTrainState::rebuildMissionTrack_removePopup(const Ref<QVTrackModel>& track, bool removePopup)
{
    QVTrainCell* cell = track ? liveCellForTrack(*track) : nullptr;
    if (!cell)
        return false;
    if (removePopup)
        removePopupVC();
    cell->reset();
    cell->installState(QVMissionTrainCellState::initWithTrack(track));
    return true;
}

void QVMissionTrainState::trainTracksAdded(Notification&)
{
    // A new track changes the row count, the padding and perhaps the offer, so refreshing a single
    // cell would not do.
    rebuildTable();
}

void QVMissionTrainState::centerOnActiveMissionPet(const QVPetModel& pet)
{
    Ref<QVTrainStationModel> station = QVTrainStationModel::station();
    if (!station || !m_listView)
        return;
    for (const Ref<QVTrackModel>& track : station->tracks()) {
        Ref<QVTrainModel> train = track->train();
        Ref<QVPetModel> passenger = train ? train->passenger() : nullptr;
        if (!passenger || passenger->petId() != pet.petId())
            continue;
        int32_t perPage = elementsPerPage();
        // The page follows by whole division: track index 5 with 4 cells per page is page 1,
        // counted from 0. The test keeps a page size of 0 from being divided by.
        if (perPage >= 1)
            m_listView->rebuildForPage(int32_t(track->trackIndex()) / perPage);
        return;
    }
}

void QVMissionTrainState::cancelClicked()
{
    removePopupVC();
}

void QVMissionTrainState::shuntUserToCurrencyStore()
{
    if (QVTrainStateDelegate* delegate = trainStateDelegate())
        delegate->shuntUserToCurrencyStore();
}

void QVMissionTrainState::trainAddedToTrack(const Ref<QVTrackModel>& track)
{
    // False means the row wasn't live and the popup was left open, so it is closed here. The row
    // gets its new state when the list next builds it.
    if (!rebuildMissionTrack_removePopup(track, true))
        removePopupVC();
}

void QVMissionTrainState::closeClicked(QVPetBookMissionVC&)
{
    removePopupVC();
}

void QVMissionTrainState::getMorePetsClicked(QVPetBookMissionVC&)
{
    // The picker stays in its slot here; just the request goes on to the screen.
    if (QVTrainStateDelegate* delegate = trainStateDelegate())
        delegate->shuntUserToStore(QVTravelScreens::categoryOf(QVStoreCategoryDef::pets()));
}

void QVMissionTrainState::switchToPetHousingFocusState(QVPetModel* pet)
{
    if (QVTrainStateDelegate* delegate = trainStateDelegate())
        delegate->switchToPetHousingFocusState(pet);
}

void QVMissionTrainState::bookMissionClicked_withMissionConfig_onTrack(
    QVPetBookMissionVC&, const Ref<QVMissionConfig>& mission, const Ref<QVTrackModel>& track)
{
    Ref<QVMissionTrainState> keep(this);
    // The picker goes first, so it is off the stack and the slot is free before the screen starts
    // the trip and possibly opens menus of its own.
    removePopupVC();
    if (QVTrainStateDelegate* delegate = trainStateDelegate())
        delegate->executeMission_onTrack(mission, track);
}

// To be called once the passenger is on the train. If the row is live, its cell is refreshed in
// place; if not, the list moves to the page that holds the pet's track. A null track just closes
// the popup.
void QVMissionTrainState::missionWasScheduledForTrack(const Ref<QVTrackModel>& track)
{
    if (track)
        QVTravelScreens::hooks().tutorialMissionGoClicked(*this, *track);
    if (rebuildMissionTrack_removePopup(track, true))
        return;
    removePopupVC();
    Ref<QVTrainModel> train = track ? track->train() : nullptr;
    if (Ref<QVPetModel> pet = train ? train->passenger() : nullptr)
        centerOnActiveMissionPet(*pet);
}

void QVMissionTrainState::requestCloseVC(QVSimpleDisplayViewController& controller)
{
    QV_ASSERT(&controller == m_missionCompleteVC.get(), "Callback from unknown simpleDisplayVC!");
    // Closing releases the popup and runs tutorial code, so both this state and the popup are held
    // by local references to the end.
    Ref<QVMissionTrainState> keep(this);
    Ref<QVMissionCompleteViewController> popup = m_missionCompleteVC;
    Ref<QVTrackModel> track = popup->track();
    Ref<QVTrainModel> train = track ? track->train() : nullptr;
    Ref<QVPetModel> pet = train ? train->passenger() : nullptr;
    // Completing the mission has to take the passenger off the train, as the assert below checks.
    // It comes before the cell is rebuilt, because the new cell state is made from the track as it
    // then is.
    if (pet)
        pet->completeCourierMission();
    QV_ASSERT(!train || !train->passenger(), "Completed mission, but train still has passenger!");
    if (QVTrainCell* cell = track ? liveCellForTrack(*track) : nullptr) {
        cell->reset();
        cell->installState(QVMissionTrainCellState::initWithTrack(track));
    }
    // The link is cut and the slot emptied before the pop, so the closing popup can't call back
    // and a later finished trip can open a new one.
    popup->setSimpleDisplayVCDelegate(nullptr);
    m_missionCompleteVC = nullptr;
    if (LViewController* stack = popup->menuStackVc())
        stack->popMenuViewController();
    // Told last, when the trip is collected, the cell is fresh and the popup is gone, so the
    // tutorial's next step finds the list ready.
    QVTravelScreens::hooks().tutorialMissionComplete(*this);
}

std::optional<std::string> QVMissionTrainState::replacementStringForString_context(
    const std::string& key, Object& context)
{
    // The context is expected to be a track. For another kind of object there is no replacement
    // text, and the hooks aren't asked.
    auto* track = dynamic_cast<QVTrackModel*>(&context);
    return track ? QVTravelScreens::hooks().replacementStringForString_context(*this, key, *track) : std::nullopt;
}

bool QVMissionTrainState::igcCompleteWithContext(Object& context)
{
    // Returns false for a context that isn't a track, so the caller can tell that the step was not
    // handled here.
    auto* track = dynamic_cast<QVTrackModel*>(&context);
    if (!track)
        return false;
    QVTravelScreens::hooks().igcComplete(*this, *track);
    return true;
}
