/*
 * Drives the train screen: it builds a paged list of tracks, a store header, a page badge and a
 * missions button around three layout outlets, and sends pets on trips. A tap on the missions
 * button, or resetForCategory, makes a mission state, wires it to the list and to this screen, and
 * rebuilds the rows. The state then calls back here to push menus, report paging or start a trip,
 * while store and close requests go on to the delegate. The delegate has to be set before the view
 * loads, and a trip stored for later is started in viewDidAppear. The list, the state and the
 * menus are shared by all these paths and are let go together in tearDownParts, which runs once.
 */
#include "screens/travel/trains/QVTrainViewController.h"

#include "screens/travel/trains/QVTravelScreenSupport.h"

#include "base/core/LLogMacro.h"
#include "base/core/QVGameUtilities.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionDef.h"
#include "game/model/definitions/QVPetDef.h"

#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/QVVisualConstantsDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVTrainModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVStoreBadgeDef.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Colors.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/QVFontLabel.h"
#include "view/widgets/QVFramePresets.h"

#include <algorithm>

using namespace platform;
using QVTravelScreens::rgb;

namespace {

// Registers an outlet as a named property whose getter and setter reach the field through a member
// pointer. The lambdas capture that pointer by value, so they stay valid after this call returns.
template <typename V>
void trainOutlet(
    platform::ClassBuilder<QVTrainViewController>& builder, const char* name, Ref<V> QVTrainViewController::*member)
{
    builder.property(
        name, [member](QVTrainViewController& vc) { return vc.*member; },
        [member](QVTrainViewController& vc, Ref<V> value) { vc.*member = std::move(value); });
}

} // namespace

// ---- missions button

QV_DEFINE_CLASS(QVMasterTrainButton, LInvisibleView, builder)
{
}

QVMasterTrainButton::QVMasterTrainButton()
    : QVMasterTrainButton(Rect::make(0, 0, 480, 33))
{
}

QVMasterTrainButton::QVMasterTrainButton(const Rect& frame)
    : LInvisibleView(frame)
{
}

// Builds the picture button, the two arrows and the badge from the frame's size at the time of the
// call. Later changes of size are not followed here, so the frame should be final by then.
void QVMasterTrainButton::doOneTimeInit(const std::string& titleKey)
{
    // A second pass would add a second set of buttons on top of the first.
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    setClipsToBounds(false);
    setBackgroundColor(clearColor());
    // The button lies along the panel row above the tracks: the missions picture at its left
    // end up to the page badge, the page arrows at its right end, so no train is covered.
    Size size = frame().size;
    // In the default 480 point row this gives 76; a row only 60 wide gives the picture all 60.
    float mainWidth = std::min(size.width, kMainButtonWidth);

    m_mainButtonFrame = makeRef<QVButtonFrame>(Rect::make(0, 0, mainWidth, size.height));
    m_mainButtonFrame->setupForInset(Point {});
    QVFramePresets::setCompletelyTransparent(*m_mainButtonFrame);
    // A clear button casts no shadow: the picture keeps the row's whole height.
    m_mainButtonFrame->isShadowed = false;
    m_mainButtonFrame->setInsetImageNamed("Trains_Journeys");
    // The title is looked up for the record only: the picture carries it.
    (void)LStringTable::sharedStrings()->stringForKey(titleKey);
    m_mainButtonFrame->setButtonDelegate(this);
    m_mainButtonFrame->setUserInteractionEnabled(false);
    addSubview(*m_mainButtonFrame);

    // The arrows are square, no taller than the row and at most 44: a 33 point row gives 33 at y
    // 0, a 60 point row gives 44 centred at y 8.
    const float side = std::min(size.height, 44.0f);
    const float gap = 6;
    auto arrow = [&](float x, const char* image) {
        Ref<QVButtonFrame> button = makeRef<QVButtonFrame>(Rect::make(x, (size.height - side) / 2, side, side));
        button->setupForInset(Point {});
        QVFramePresets::setupAsBlueActionButton(*button);
        // Drawn at its set scale rather than fitted to the button.
        button->imageSize = Size {};
        button->setInsetImage_scale(UIImage::assetImageNamed(image), 0.7f);
        button->isShadowed = true;
        button->setButtonDelegate(this);
        addSubview(*button);
        return button;
    };
    // Both arrows are placed from the right edge. With width 480 and side 33, next starts at 441
    // and previous at 402, which ends at 435 and leaves the 6 point gap between them.
    m_nextButtonFrame = arrow(size.width - gap - side, "Icon_ArrowDown");
    m_prevButtonFrame = arrow(size.width - 2 * (gap + side), "Icon_ArrowUp");

    // On the picture's top right-hand edge, inside the row.
    const float picture = std::min(mainWidth, size.height);
    const float pictureRight = (mainWidth + picture) / 2;
    m_badgeFrame = makeRef<LFrame>(Rect::make(pictureRight - 14, 0, 24, 24));
    LFramePresets::setupAsBadgeFrame(*m_badgeFrame, Color { 0.85f, 0.1f, 0.1f, 1 });
    m_badgeFrame->setHidden(true);
    addSubview(*m_badgeFrame);
    // Comes last because it sets the arrows' visibility, so they must exist. Both start hidden.
    setActive(false);
}

// Records the state even before the buttons are made; the null checks here and in
// updateArrowButtons allow for that.
void QVMasterTrainButton::setActive(bool active)
{
    m_isActive = active;
    if (m_mainButtonFrame) {
        QVFramePresets::highlightBlueActionButton(*m_mainButtonFrame, active);
        // Applied again after the highlight so that the clear look has the last word, whichever
        // way the button was switched.
        QVFramePresets::setCompletelyTransparent(*m_mainButtonFrame);
    }
    updateArrowButtons();
}

// Null when the owner is gone or does not implement the interface. The lock lasts only for this
// statement, so the pointer is for immediate use while something else holds the owner.
QVMasterTrainButtonDelegate* QVMasterTrainButton::delegate() const
{
    return dynamic_cast<QVMasterTrainButtonDelegate*>(m_delegate.lock().get());
}

// An arrow shows only while the button is active, an owner exists and there is a page in that
// direction. On the first of three pages only next shows; with a single page neither does. Call it
// after anything that changes the page or the page count.
void QVMasterTrainButton::updateArrowButtons()
{
    QVMasterTrainButtonDelegate* owner = delegate();
    if (m_nextButtonFrame)
        m_nextButtonFrame->setHidden(!(m_isActive && owner && !owner->isLastPage()));
    if (m_prevButtonFrame)
        m_prevButtonFrame->setHidden(!(m_isActive && owner && !owner->isFirstPage()));
}

// A count given before doOneTimeInit is dropped, as there is no badge to show it.
void QVMasterTrainButton::refreshBadgeNumber(int32_t count)
{
    if (m_badgeFrame)
        LFramePresets::refreshBadgeNumber(*m_badgeFrame, count);
}

void QVMasterTrainButton::buttonClicked(QVButtonFrame& frame)
{
    // The handler may close the screen and release this button, so both the button and its owner
    // are held until the call is over.
    Ref<QVMasterTrainButton> keep(this);
    Ref<Object> owner = m_delegate.lock();
    auto* target = dynamic_cast<QVMasterTrainButtonDelegate*>(owner.get());
    if (!target)
        return;
    // The sender is told apart by identity, so a click from any other frame is ignored.
    if (&frame == m_mainButtonFrame.get())
        target->trainButtonClicked(*this);
    else if (&frame == m_prevButtonFrame.get())
        target->pagePrev(*this);
    else if (&frame == m_nextButtonFrame.get())
        target->pageNext(*this);
}

// ---- the screen

QV_DEFINE_CLASS(QVTrainViewController, QVViewController, builder)
{
    // The classes its layout names come with the class: the layout loads (or is checked)
    // whatever was made before.
    platform::registerClasses<QVMasterTrainButton, QVTrainCell>();
    trainOutlet(builder, "trainsFrame", &QVTrainViewController::trainsFrame);
    trainOutlet(builder, "panelView", &QVTrainViewController::panelView);
    trainOutlet(builder, "missionsTrainButton", &QVTrainViewController::missionsTrainButton);
}

QVTrainViewController::QVTrainViewController()
    : QVViewController(kNibName)
{
    setMenuPopTransition(3);
    setMenuPushTransition(4);
    // Remembered so that the destructor removes the observer. Listening starts before the view
    // exists; a notification that early finds no missions button and changes nothing.
    m_observing = true;
    NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVTrainViewController::badgeVacations, QVGameEvent::kNumCompletedMissionTasksUpdated, nullptr);
}

QVTrainViewController::~QVTrainViewController()
{
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(*this);
    // The header can outlive the screen if something else holds it, and must not call back into a
    // destroyed object.
    if (m_storeHeaderView)
        m_storeHeaderView->setDelegate(nullptr);
    // A screen dropped without its teardown still leaves no scene or ticking state behind.
    if (!m_tornDown && m_trainListView)
        tearDownParts();
}

void QVTrainViewController::setDelegate(Object* delegate)
{
    QV_ASSERT(!isViewLoaded(), "TrainVC delegate must be set before view is loaded!");
    m_delegate = Weak<Object>(delegate);
}

QVTrainViewControllerDelegate* QVTrainViewController::delegate() const
{
    return dynamic_cast<QVTrainViewControllerDelegate*>(m_delegate.lock().get());
}

// Once the outlets are empty, refreshBadge, resetForCategory and the arrow updates do nothing. The
// list view has its own reference and is not dropped here.
void QVTrainViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    trainsFrame = nullptr;
    panelView = nullptr;
    missionsTrainButton = nullptr;
}

void QVTrainViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    // The reference is weak, so this also fails when a delegate was set but has since been freed.
    // An owner that nothing else holds has to be handed to keepDelegate as well.
    QV_ASSERT(m_delegate.lock(), "TrainVC delegate must be set before view is loaded!");
    View& root = *view();
    Ref<ImageView> background = makeRef<ImageView>(root.bounds());
    background->setImage(UIImage::assetImageNamed("Trains_Background"));
    background->setContentMode(ViewContentMode::ScaleToFill);
    // Index 0 puts the background behind the views that came from the layout.
    root.insertSubview_atIndex(*background, 0);

    // The store's header: its close button leaves the screen, its add-money button opens
    // the money store.
    m_storeHeaderView = QVStoreHeaderView::create();
    if (m_storeHeaderView) {
        m_storeHeaderView->setDelegate(this);
        m_storeHeaderView->doOneTimeInit();
        m_storeHeaderView->setTitle(LStringTable::sharedStrings()->stringForKey("trains.mainTitle"));
        // The title ends before the balances beside it and shrinks to fit rather than
        // losing its end (on the tablet the balances stand above it).
        if (QVFontLabel* title = m_storeHeaderView->titleLabel.get()) {
            platform::View* money = m_storeHeaderView->moneyView();
            Rect frame = title->frame();
            // Narrows the title only when the balances reach below its top and start to the right
            // of its left edge, that is, when they can stand in its way on the same line.
            if (money && money->frame().maxY() > frame.minY() && money->frame().minX() > frame.minX()) {
                // The title stops 4 points before the balances: with the title at x 60 and the
                // balances at 250 the width is 250 - 4 - 60 = 186. The floor of zero covers
                // balances that start less than 4 points after the title.
                frame.size.width = std::max(0.0f, money->frame().origin.x - 4 - frame.origin.x);
                title->setFrame(frame);
            }
            title->setAdjustsFontSizeToFitWidth(true);
            title->setMinimumFontSize(10);
        }
        root.addSubview(*m_storeHeaderView);
    }

    QVTravelScreens::hooks().tutorialViewDidLoad(*this);

    if (trainsFrame) {
        Size size = trainsFrame->frame().size;
        m_trainListView = makeRef<QVEngineItemListView>(Rect::make(0, 0, size.width, size.height));
        trainsFrame->addSubview(*m_trainListView);
        // The false selects a vertical list. It has no source of rows yet: trainButtonClicked
        // gives it a delegate and rebuilds it.
        m_trainListView->doOneTimeInit_horizontal(QVTrainCell::kNibName, false);
        Rect frame = trainsFrame->frame();
        frame.origin.y += 1;
        trainsFrame->setFrame(frame);
        m_trainListView->setAlpha(1);
        QVFramePresets::setCompletelyTransparent(*m_trainListView);
        trainsFrame->setBackgroundColor(clearColor());
    }
    if (panelView) {
        panelView->setImage(UIImage::assetImageNamed("Trains_Base"));
        panelView->setContentMode(ViewContentMode::Left);
    }
    // The x position uses the same constant as the missions picture, so changing that width moves
    // the badge too. Its text stays empty until activeTrainViewWasPaged fills it in.
    m_currentPageBadgeView = makeRef<QVBadgeView>(Rect::make(QVMasterTrainButton::kMainButtonWidth, 41, 65, 30));
    m_currentPageBadgeView->configureForBadgeDef_text(QVStoreBadgeDef::getSpecialBadgeDef("current_page"), "");
    root.addSubview(*m_currentPageBadgeView);

    Ref<Image> titleImage = UIImage::assetImageNamed("Trains_Title");
    Point offset = QVVisualConstantsDef::storeTitlePaneOffset();
    // A missing image gives an empty frame instead of a read through null.
    Size titleSize = titleImage ? titleImage->size() : Size {};
    m_trainsTitleView = makeRef<ImageView>(Rect::make(offset.x, offset.y, titleSize.width, titleSize.height));
    m_trainsTitleView->setImage(titleImage);
    root.addSubview(*m_trainsTitleView);

    if (missionsTrainButton) {
        missionsTrainButton->setDelegate(this);
        // The button comes out inactive, so its arrows stay hidden until trainButtonClicked
        // activates it.
        missionsTrainButton->doOneTimeInit("travel.missions.button.title");
    }
    // Reads the count once now, because changes announced before the button existed were not
    // shown.
    refreshBadge();
}

void QVTrainViewController::viewDidAppear(bool animated)
{
    QVViewController::viewDidAppear(animated);
    Ref<QVTrainViewController> keep(this);
    // The list's scene joins the window's frames now that the screen is in it.
    if (m_trainListView && m_trainListView->engineVC())
        m_trainListView->engineVC()->viewDidAppear(animated);
    // The hook is told whether a trip is waiting, so it has to run before the next line empties
    // the field.
    QVTravelScreens::hooks().tutorialViewDidAppear(*this, m_missionToActivate != nullptr);
    // Moving the mission out clears the field, so appearing again does not send the same trip
    // twice. The null track lets executeMission_onTrack choose one.
    if (Ref<QVMissionConfig> mission = std::move(m_missionToActivate))
        executeMission_onTrack(mission, nullptr);
}

void QVTrainViewController::resetForCategory(const Ref<QVTravelCategoryDef>&)
{
    if (missionsTrainButton) {
        if (!isViewLoaded())
            view();
        // The missions state opens whatever the category is. If it is already open, the call
        // leaves the list as it stands.
        trainButtonClicked(*missionsTrainButton);
    }
}

void QVTrainViewController::teardown()
{
    if (m_tornDown)
        return;
    // Popping menus or detaching the state may release the last outside reference, so the screen
    // holds itself until the work is done.
    Ref<QVTrainViewController> keep(this);
    tearDownParts();
}

void QVTrainViewController::tearDownParts()
{
    // Set before any other step, so a teardown call that arrives during the work returns at once
    // and the destructor does not repeat it.
    m_tornDown = true;
    if (m_trainListView) {
        for (const Ref<View>& item : m_trainListView->activeItemViews())
            if (auto* cell = dynamic_cast<QVTrainCell*>(item.get())) {
                // The cells let go of the state first, while it still exists; it is detached and
                // dropped further down.
                cell->installState(nullptr);
                cell->reset();
            }
        m_trainListView->cleanup();
    }
    popAllMenuViewControllersAnimated(false);
    // Detached explicitly, since dropping this reference does not end the state if something else
    // still holds it.
    if (m_activeTrainState)
        m_activeTrainState->detach();
    m_activeTrainState = nullptr;
}

// ---- state delegate

std::vector<Ref<View>> QVTrainViewController::allActiveItems()
{
    return m_trainListView ? m_trainListView->activeItemViews() : std::vector<Ref<View>> {};
}

View* QVTrainViewController::activeItemForIndex(int32_t index)
{
    return m_trainListView ? m_trainListView->activeCellForIndex(index) : nullptr;
}

void QVTrainViewController::activeTrainViewWasPaged()
{
    if (m_trainListView && m_currentPageBadgeView) {
        // Page indexes count from zero, so index 0 of 3 pages is shown as 1 and 3. The arrows are
        // updated as well, because the new page may be the first or the last.
        std::string text = LStringTable::sharedStrings()->stringForKey_replacements("global.activePageNum",
            { { "currentPage", Value(std::to_string(m_trainListView->centeredPageIndex() + 1)) },
                { "totalPages", Value(std::to_string(m_trainListView->numExpectedPages())) } });
        m_currentPageBadgeView->setBadgeText(text);
    }
    if (missionsTrainButton)
        missionsTrainButton->updateArrowButtons();
}

void QVTrainViewController::pushMenu(LViewController& menu)
{
    pushMenuViewController(menu);
}

void QVTrainViewController::shuntUserToStore(const Ref<QVStoreCategoryDef>& category)
{
    // The owner is held for the whole call, since its handler may give up other references to
    // itself. The other calls passed on to the delegate do the same.
    Ref<Object> keep = m_delegate.lock();
    if (auto* owner = dynamic_cast<QVTrainViewControllerDelegate*>(keep.get()))
        owner->shuntUserToStore(category);
}

void QVTrainViewController::shuntUserToCurrencyStore()
{
    // When the currency category has no valid definition the owner receives null.
    shuntUserToStore(QVTravelScreens::categoryOf(QVStoreCategoryDef::currencyPacks()));
}

void QVTrainViewController::switchToPetHousingFocusState(QVPetModel* pet)
{
    Ref<Object> keep = m_delegate.lock();
    if (auto* owner = dynamic_cast<QVTrainViewControllerDelegate*>(keep.get()))
        owner->switchToPetHousingFocusState(pet);
}

void QVTrainViewController::pushAlert(const Ref<QVAlertViewVC>& alert)
{
    // Both transitions are set before the push, which would otherwise start with the alert's own.
    alert->setMenuPushTransition(kLMenuTransitionNone);
    alert->setMenuPopTransition(kLMenuTransitionNone);
    pushMenuViewController(*alert);
}

// Sends the mission's pet on its trip. The checks run in order: a pet, not already travelling, an
// affordable price, a track, an empty train. Only then is the price paid and the trip scheduled,
// so each early return leaves money and trips untouched.
void QVTrainViewController::executeMission_onTrack(const Ref<QVMissionConfig>& mission, const Ref<QVTrackModel>& given)
{
    Ref<QVPetModel> pet = mission ? mission->pet() : nullptr;
    if (!pet)
        return;
    Ref<QVTrainViewController> keep(this);
    auto* state = dynamic_cast<QVMissionTrainState*>(m_activeTrainState.get());
    // The pet is already away. An open missions list scrolls to it, and if this mission is itself
    // active in the station that is the whole answer; otherwise an alert says the pet is busy.
    if (pet->courierMission()) {
        if (state)
            state->centerOnActiveMissionPet(*pet);
        if (mission->isActiveInTrainStation())
            return;
        Ref<QVPetDef> petDef = pet->petDef();
        // Without a pet definition this passes false, and the alert further down gets no image.
        Value replacements = QVGameUtilities::allGenderPronouns(petDef && petDef->isMale());
        replacements.set("petName", pet->name());
        Ref<QVAlertViewConfig> config
            = QVAlertViewConfig::createForKeyPrefix_replacements("petVacationInProgress", replacements);
        config->image = petDef ? petDef->fullSizeImage() : nullptr;
        pushAlert(QVAlertViewVC::create(config));
        return;
    }
    auto missionDef = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(mission->missionDef()));
    Ref<QVCourierMissionBucketDef> bucket = missionDef ? missionDef->bucketDef() : nullptr;
    Ref<LStore> store = LStore::sharedStore();
    // Stays null when there is no mission definition, bucket, store or cost item, and the trip
    // then goes ahead without payment.
    Ref<LStoreObject> price = bucket && store && !bucket->costItemId().empty()
        ? store->storeObjectForIdentifier(bucket->costItemId())
        : nullptr;
    if (price && !price->canPurchaseWithContext(LStorePurchaseContext())) {
        Ref<LStoreAmount> cost = price->price();
        Ref<QVAlertViewVC> alert
            = QVAlertViewVC::configureForOutOfMoney(cost ? cost->currencyIdentifier() : std::string());
        // The alert keeps this block and the screen keeps the alert in its menus, so a strong
        // reference here would form a cycle.
        Weak<QVTrainViewController> weakSelf(this);
        alert->setOkClickedBlock([weakSelf] {
            if (Ref<QVTrainViewController> self = weakSelf.lock())
                self->shuntUserToCurrencyStore();
        });
        pushAlert(alert);
        return;
    }
    // The track is found before anything is paid: a trip that cannot leave costs nothing.
    Ref<QVTrainStationModel> station = QVTrainStationModel::station();
    // A track named by the caller is used as it is; otherwise the station offers its first
    // available one.
    Ref<QVTrackModel> track = given ? given : (station ? station->firstAvailableTrack() : nullptr);
    if (!track) {
        // Picks the message: one text when another track can still be bought, the other when none
        // is left to buy or there is no station.
        bool moreToCome = station && station->nextTrackStoreItem().has_value();
        pushAlert(QVAlertViewVC::configureForNoAvailableTrainTracks(moreToCome ? "noTracks" : "maxedTracks"));
        return;
    }
    Ref<QVTrainModel> train = track->train();
    // The track and its train come from the saved station.
    if (!train || train->passenger()) {
        LLOG_ERROR(LogGroup::Trains, "Track %u has no free train for the mission", unsigned(track->trackIndex()));
        return;
    }
    if (price)
        price->purchaseWithContext(LStorePurchaseContext());
    // The last argument is true when the track was chosen here, as for a trip started from
    // viewDidAppear, and false when the caller named it.
    pet->scheduleCourierMission_forTrain_scheduler(mission->missionDef(), train->objectId(), given == nullptr);
    // Only an open missions state is told, so that it can react to the new trip. Without one the
    // trip is scheduled all the same.
    if (state)
        state->missionWasScheduledForTrack(track);
}

// ---- missions button

void QVTrainViewController::trainButtonClicked(QVMasterTrainButton& button)
{
    // A repeated tap keeps the current state and list position. With no list there is nothing for
    // a state to drive.
    if (dynamic_cast<QVMissionTrainState*>(m_activeTrainState.get()) || !m_trainListView)
        return;
    Ref<QVTrainViewController> keep(this);
    popAllMenuViewControllersAnimated(false);
    if (m_activeTrainState)
        m_activeTrainState->detach();
    // The order matters: the old state is detached before it is replaced, and the new one is wired
    // to the list and to this screen before resetAndRebuild, which needs its delegate in place.
    // The field keeps the state alive while the list uses it.
    m_activeTrainState = QVMissionTrainState::initForListView(m_trainListView);
    m_trainListView->setCcListDelegate(m_activeTrainState.get());
    m_activeTrainState->setTrainStateDelegate(this);
    m_trainListView->resetAndRebuild();
    if (missionsTrainButton && missionsTrainButton.get() != &button)
        missionsTrainButton->setActive(false);
    // Comes after the rebuild, because showing the arrows asks the list for its first and last
    // page.
    button.setActive(true);
}

// No check for the first page is made here; updateArrowButtons hides this arrow there. The same
// holds for pageNext on the last page.
void QVTrainViewController::pagePrev(QVMasterTrainButton&)
{
    if (m_trainListView)
        m_trainListView->advancePage(-1);
}

void QVTrainViewController::pageNext(QVMasterTrainButton&)
{
    if (m_trainListView)
        m_trainListView->advancePage(1);
}

// Without a list this and isLastPage both answer true, which keeps both arrows hidden.
bool QVTrainViewController::isFirstPage()
{
    return !m_trainListView || m_trainListView->isOnFirstPage();
}

bool QVTrainViewController::isLastPage()
{
    return !m_trainListView || m_trainListView->isOnLastPage();
}

void QVTrainViewController::badgeVacations(Notification&)
{
    refreshBadge();
}

// The number comes from a static call, so it is right even when no missions state is open.
void QVTrainViewController::refreshBadge()
{
    if (missionsTrainButton)
        missionsTrainButton->refreshBadgeNumber(QVMissionTrainState::getBadgeNumber());
}

// Only passes the tap on. The screen stays up until its owner takes it away and calls teardown.
void QVTrainViewController::closeClicked()
{
    Ref<Object> keep = m_delegate.lock();
    if (auto* owner = dynamic_cast<QVTrainViewControllerDelegate*>(keep.get()))
        owner->closeClicked();
}

void QVTrainViewController::addMoneyClicked()
{
    Ref<Object> keep = m_delegate.lock();
    if (auto* owner = dynamic_cast<QVTrainViewControllerDelegate*>(keep.get()))
        owner->addMoneyClicked();
}

void QVTrainViewController::igcComplete()
{
    QVTravelScreens::hooks().igcComplete(*this);
}

// Lets the host drive the screen by operation name; an unknown name is ignored. An argument of the
// wrong type becomes null, which for setMissionToActivate clears the waiting trip.
void QVTrainViewController::performHostedOperation(const std::string& operation, const Value& argument)
{
    if (operation == "resetForCategory")
        resetForCategory(dynamicRefCast<QVTravelCategoryDef>(argument.objectValue()));
    else if (operation == "setMissionToActivate")
        setMissionToActivate(dynamicRefCast<QVMissionConfig>(argument.objectValue()));
    else if (operation == "teardown")
        teardown();
}
