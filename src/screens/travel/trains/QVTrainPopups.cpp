/*
 * Builds the popups of the train screen: a shared board with title, bottom button and close
 * button, a train shop on that board, and a popup for a finished trip. The board view reports
 * clicks to its controller, which passes a close on to its own delegate; the delegates are held
 * weakly. A board popup needs its track before its view loads, because the title is made from it.
 * The shop fills one list of store items when the list view asks for the count, and cells and
 * purchases then use positions in that list. The trip popup walks from track to train, passenger
 * and mission, and still shows when a link is absent.
 */
#include "screens/travel/trains/QVTrainPopups.h"

#include "screens/store/QVRewardDetailView.h"
#include "screens/store/QVStoreCellConfig.h"
#include "screens/store/QVStoreItemCellView.h"

#include "screens/travel/trains/QVTravelScreenSupport.h"

#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCategoryDisplayDef.h"
#include "game/model/definitions/QVCourierMissionDef.h"
#include "game/model/definitions/QVTrainDef.h"
#include "game/model/events/QVGrantRewardNotificationData.h"
#include "game/model/saved/QVPetCourierMission.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVTrainModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreCategory.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVStoreCategoryDef.h"
#include "game/store/definitions/QVStoreDefaultDef.h"
#include "game/store/rewards/LReward.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Colors.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "view/widgets/QVFramePresets.h"

using namespace platform;
using QVTravelScreens::rgb;

namespace {

// T is deduced from the member pointer, so a field declared in a base class of the controller
// binds as well. The pointer is captured by value, and both lambdas apply it to whichever
// controller the layout is loading.
template <typename T, typename V>
void missionOutlet(
    platform::ClassBuilder<QVMissionCompleteViewController>& builder, const char* name, Ref<V> T::*member)
{
    builder.property(
        name, [member](QVMissionCompleteViewController& vc) { return vc.*member; },
        [member](QVMissionCompleteViewController& vc, Ref<V> value) { vc.*member = std::move(value); });
}

} // namespace

// ---- popup board

QV_DEFINE_CLASS(QVPopupBoardView, platform::View, builder)
{
}

QVPopupBoardView::QVPopupBoardView()
    : QVPopupBoardView(Rect::make(0, 0, 480, 320))
{
}

QVPopupBoardView::QVPopupBoardView(const Rect& frame)
    : View(frame)
{
}

// Creates the child views, which stay null until this has run. The guard makes a second call do
// nothing; without it another set of views would be stacked on the first.
void QVPopupBoardView::completeSetup()
{
    if (m_didOneTimeInit)
        return;
    m_didOneTimeInit = true;
    m_boardBackgroundView = makeRef<ImageView>(Rect::make(17, 19, 446, 281));
    m_boardBackgroundView->setImage(UIImage::assetImageNamed("Popup_Window"));
    // The bottom button is a child of this image view, so the view has to accept touches for the
    // button to receive them.
    m_boardBackgroundView->setUserInteractionEnabled(true);
    addSubview(*m_boardBackgroundView);

    m_titleFrame = makeRef<LFrame>(Rect::make(19, 19, 408, 36));
    QVFramePresets::setAsPopupBoardTitle(*m_titleFrame);
    m_boardBackgroundView->addSubview(*m_titleFrame);

    // Placed in the coordinates of the background image, not of the board: (446 - 95) / 2 = 175.5
    // gives x = 176, so the button is centred. On the board itself it starts at 17 + 176 = 193.
    m_bottomButtonFrame = makeRef<QVButtonFrame>(Rect::make(176, 236, 95, 31));
    m_bottomButtonFrame->oneTimeInit();
    m_bottomButtonFrame->setupAsTrainCellButton();
    m_bottomButtonFrame->setButtonDelegate(this);
    m_boardBackgroundView->addSubview(*m_bottomButtonFrame);

    // A child of the board rather than of the background, because it hangs over the window's
    // corner: it ends at x = 476 while the window ends at 17 + 446 = 463, and it starts 15 points
    // above the window's top.
    m_closeButtonFrame = makeRef<QVButtonFrame>(Rect::make(436, 4, 40, 40));
    m_closeButtonFrame->setupForInset(Point {});
    QVFramePresets::setupAsRQMenuCloseButton(*m_closeButtonFrame);
    m_closeButtonFrame->setButtonDelegate(this);
    addSubview(*m_closeButtonFrame);
}

// A title given before completeSetup() is dropped, not remembered, as the frame that would hold it
// does not exist yet.
void QVPopupBoardView::setTitle(const std::string& text)
{
    if (m_titleFrame)
        QVFramePresets::setPopupBoardTitleText_maxWidth(*m_titleFrame, text, int32_t(kTitleMaxWidth));
}

void QVPopupBoardView::hideBottomButton()
{
    if (m_bottomButtonFrame)
        m_bottomButtonFrame->setHidden(true);
}

// Tells the two buttons apart by identity, so a click from another frame is ignored. The locked
// reference keeps the delegate alive until its handler returns; if the delegate is gone or of
// another type, nothing happens.
void QVPopupBoardView::buttonClicked(QVButtonFrame& frame)
{
    Ref<Object> delegateObject = m_delegate.lock();
    auto* delegate = dynamic_cast<QVPopupBoardViewDelegate*>(delegateObject.get());
    if (!delegate)
        return;
    if (&frame == m_closeButtonFrame.get())
        delegate->closeClicked();
    else if (&frame == m_bottomButtonFrame.get())
        delegate->bottomButtonClicked();
}

QV_DEFINE_CLASS(QVPopupBoardViewController, QVViewController, builder)
{
}

QVPopupBoardViewController::QVPopupBoardViewController() = default;

// Has to be called exactly once and with a track, before the view loads; the assertion catches a
// null track and a second call.
void QVPopupBoardViewController::initWithTrack(Ref<QVTrackModel> track)
{
    QV_ASSERT(track && !m_track, "Cannot be configured for track!");
    // Despite the name this is an opacity out of 255: 200 / 255 is about 0.78, and a higher value
    // gives a darker shade.
    m_backgroundTransparency = 200;
    setStandardMenuTransition();
    m_track = std::move(track);
}

void QVPopupBoardViewController::loadView()
{
    // On the tablet the popup covers the whole screen, so its shade darkens everything
    // round the 480 x 320 board (the station's header stands above the station there).
    const bool pad = isForIPad();
    const Size screen = menuScreenSize();
    Ref<View> root = makeRef<View>(Rect::make(0, 0, screen.width, screen.height));
    root->setBackgroundColor(pad ? Color { 0, 0, 0, m_backgroundTransparency / 255.0f } : clearColor());
    setView(root.get());
}

void QVPopupBoardViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    QV_ASSERT(m_track, "View loading, but no track!");
    const Size size = view()->bounds().size;
    // Centres the fixed-size board. A 1024 x 768 view puts it at ((1024 - 480) / 2, (768 - 320) /
    // 2) = (272, 224); a 480 x 320 view puts it at the origin.
    m_boardView = makeRef<QVPopupBoardView>(Rect::make((size.width - 480) / 2, (size.height - 320) / 2, 480, 320));
    // The counterpart of the colour in loadView(): just one of root and board carries the shade.
    // If both did, only about 0.22 x 0.22, or 5%, of the screen behind the board would show
    // through.
    m_boardView->setBackgroundColor(isForIPad() ? clearColor() : Color { 0, 0, 0, m_backgroundTransparency / 255.0f });
    view()->addSubview(*m_boardView);
    // Must come before setTitle(), which needs the title frame made here.
    m_boardView->completeSetup();
    m_boardView->setDelegate(this);
    m_boardView->setTitle(getTitle());
    // Runs at the end of the base setup, so a subclass that calls this method first has not yet
    // added its own views when the hook is told.
    platform::Services::get<QVTravelTutorialHooks>()->tutorialViewDidLoad(*this);
}

// Tracks count from 0 but are shown from 1, so index 2 reads as track 3. Without a track the
// number is 1.
std::string QVPopupBoardViewController::getTitle() const
{
    size_t index = m_track ? m_track->trackIndex() : 0;
    return LStringTable::sharedStrings()->stringForKey_replacements(
        "travel.mission.buyTrain.menuTitle", { { "trackNumber", Value(std::to_string(index + 1)) } });
}

// Replaces the title that viewDidLoad() took from getTitle(). Before that there is no board to
// write to, and the default would overwrite an earlier title anyway.
void QVPopupBoardViewController::setTitle(const std::string& title)
{
    QV_ASSERT(isViewLoaded(), "Titles should only be set manually after view is loaded!");
    if (m_boardView)
        m_boardView->setTitle(title);
}

void QVPopupBoardViewController::hideBottomButton()
{
    if (m_boardView)
        m_boardView->hideBottomButton();
}

// The alert's block holds the popup weakly, so an open alert does not keep it alive. If the popup
// or its delegate is gone by the time OK is pressed, the press leads nowhere.
void QVPopupBoardViewController::showOutOfMoneyViewController(const std::string& shortCurrency)
{
    Ref<QVAlertViewVC> alert = QVAlertViewVC::configureForOutOfMoney(shortCurrency);
    Weak<QVPopupBoardViewController> weakSelf(this);
    alert->setOkClickedBlock([weakSelf] {
        if (Ref<QVPopupBoardViewController> self = weakSelf.lock())
            if (QVPopupBoardVCDelegate* delegate = self->delegate())
                delegate->shuntUserToCurrencyStore();
    });
    pushMenuViewController(*alert);
}

void QVPopupBoardViewController::closeClicked()
{
    QVTravelScreens::playUISound(QVTravelScreens::kButtonClickSound);
    // Only a weak reference is stored, so this one holds the delegate for the length of the call,
    // during which it may drop this popup.
    Ref<Object> keep = m_delegate.lock();
    if (QVPopupBoardVCDelegate* delegate = dynamic_cast<QVPopupBoardVCDelegate*>(keep.get()))
        delegate->cancelClicked();
}

QVPopupBoardVCDelegate* QVPopupBoardViewController::delegate() const
{
    return dynamic_cast<QVPopupBoardVCDelegate*>(m_delegate.lock().get());
}

// ---- add-train popup

QV_DEFINE_CLASS(QVAddTrainViewController, QVPopupBoardViewController, builder)
{
}

Ref<QVAddTrainViewController> QVAddTrainViewController::initWithTrack(Ref<QVTrackModel> track)
{
    QVStoreItemCellView::staticClass();
    Ref<QVAddTrainViewController> popup = makeRef<QVAddTrainViewController>();
    // The qualified name is needed: this function hides the base method of the same name, and a
    // plain call would come back here and recurse without end.
    popup->QVPopupBoardViewController::initWithTrack(std::move(track));
    return popup;
}

void QVAddTrainViewController::setDelegate(Object* delegate)
{
    // Null is allowed and clears the delegate. A wrong type is caught here because
    // addTrainDelegate() would otherwise turn it into null and purchases would go unreported.
    QV_ASSERT(!delegate || dynamic_cast<QVAddTrainVCDelegate*>(delegate), "Unexpected delegate type!");
    QVPopupBoardViewController::setDelegate(delegate);
}

QVAddTrainVCDelegate* QVAddTrainViewController::addTrainDelegate() const
{
    return dynamic_cast<QVAddTrainVCDelegate*>(delegateObject());
}

// Returns null when the trains category has no valid definition; callers have to check, as
// numElements() does by showing an empty list.
Ref<QVStoreCategoryDef> QVAddTrainViewController::storeCategory()
{
    LDefinitionProxy<QVStoreCategoryDef> proxy = QVStoreCategoryDef::trains();
    return proxy.hasValidGameDefinition() ? proxy.get() : nullptr;
}

Ref<QVCategoryDisplayDef> QVAddTrainViewController::displayDef()
{
    Ref<QVStoreCategoryDef> category = storeCategory();
    return category ? category->displayDef() : nullptr;
}

// The base has to run first, since it creates the board that the bottom button and the list belong
// to. Passing this controller to completeSetup() makes it the one that supplies the count and the
// cells.
void QVAddTrainViewController::viewDidLoad()
{
    QVPopupBoardViewController::viewDidLoad();
    hideBottomButton();
    m_trainListView = makeRef<QVItemListView>(Rect::make(39, 85, 402, 210));
    boardView()->addSubview(*m_trainListView);
    m_trainListView->completeSetup(this);
    QVFramePresets::setCompletelyTransparent(*m_trainListView);
}

// Rebuilds m_trainStoreItems as well as counting it. Clearing comes first, so after an early
// return the list is empty and buyClicked() rejects every index.
int32_t QVAddTrainViewController::numElements(QVItemListView&)
{
    m_trainStoreItems.clear();
    Ref<QVStoreCategoryDef> category = storeCategory();
    Ref<LStore> store = LStore::sharedStore();
    if (!category || !store || category->categories().empty())
        return 0;
    // Only the first identifier of the category definition is looked up; further ones are not
    // shown.
    Ref<LStoreCategory> catalogueCategory = store->categoryForIdentifier(category->categories().front());
    if (!catalogueCategory)
        return 0;
    // Objects that are not store items are skipped and take no index: for item, other object, item
    // the cells are 0 and 1. An index is therefore a position in m_trainStoreItems, not in the
    // catalogue.
    for (const Ref<LStoreObject>& object : catalogueCategory->storeObjects())
        if (auto item = dynamicRefCast<LStoreItem>(object))
            m_trainStoreItems.push_back(item);
    return int32_t(m_trainStoreItems.size());
}

// Fills one cell from the list that numElements() built, so the count must have been asked for
// first. The cell gets both the train definition and its store item, and the index in the config
// identifies the row.
void QVAddTrainViewController::configureCell_cell_atIndex_inPage(
    QVItemListView&, View& cell, int32_t index, QVSimplePageView&)
{
    QV_ASSERT(index >= 0 && size_t(index) < m_trainStoreItems.size(), "Unexpected store object type!");
    auto* trainCell = dynamic_cast<QVStoreItemCellView*>(&cell);
    QV_ASSERT(trainCell, "Unexpected cell type for train view!");
    Ref<LStoreItem> item = m_trainStoreItems[size_t(index)];
    Ref<QVTrainDef> cellDef = dynamicRefCast<QVTrainDef>(item->createGameItem());
    Ref<QVStoreCellConfig> config = QVStoreCellConfig::create_index(this, index);
    config->setData_forKey(Value(Ref<Object>(cellDef)), QVStoreCellDataKey::GameItem);
    config->setData_forKey(Value(Ref<Object>(item)), QVStoreCellDataKey::StoreItem);
    trainCell->configureForTrainStoreItem(*config);
    QV_ASSERT(track(), "Configuring cells, but no track was set yet!");
    Ref<QVTrainModel> train = track() ? track()->train() : nullptr;
    // Marks only the train standing on this popup's own track; the same train on another track
    // does not count. The proxy is checked for a valid definition before it is read.
    if (train && cellDef && train->trainDef().hasValidGameDefinition() && train->trainDef().get() == cellDef)
        trainCell->markAsSoldOut(LStringTable::sharedStrings()->stringForKey("travel.mission.trainOwned"));
}

void QVAddTrainViewController::buyClicked(int32_t index)
{
    // An index outside the current list is ignored rather than asserted, unlike in
    // configureCell_cell_atIndex_inPage().
    if (index < 0 || size_t(index) >= m_trainStoreItems.size())
        return;
    Ref<LStoreItem> item = m_trainStoreItems[size_t(index)];
    // Checked before the track's present train is sold, so a refusal here leaves the track as it
    // was. The alert is told the currency of the price, or an empty string if the item has none.
    if (!item->canPurchaseWithContext(LStorePurchaseContext())) {
        Ref<LStoreAmount> price = item->price();
        showOutOfMoneyViewController(price ? price->currencyIdentifier() : std::string());
        return;
    }
    Ref<QVTrainStationModel> station = QVTrainStationModel::station();
    Ref<QVTrackModel> ownTrack = track();
    if (!station || !ownTrack)
        return;
    // Holds the popup until the method returns, since the delegate told at the end may let go of
    // it.
    Ref<QVAddTrainViewController> keep(this);
    station->sellTrainOnTrack(*ownTrack);
    Ref<QVTrainDef> def = dynamicRefCast<QVTrainDef>(item->purchaseWithContext(LStorePurchaseContext()));
    if (!def)
        return;
    Ref<QVTrainModel> train = station->addTrainModelForDef_onTrack(
        LDefinitionProxy<QVTrainDef>::forIdentifier(def->definitionIdentifier()), *ownTrack);
    // The resale price is derived from the store item just bought, which is at hand only here.
    // Without a valid defaults definition the new train keeps the price it was created with.
    LDefinitionProxy<QVStoreDefaultDef> defaults = QVStoreDefaultDef::getDefault();
    if (train && defaults.hasValidGameDefinition())
        train->setSoftCurrencySellPrice(defaults->generateSellPrice(*item));
    if (QVAddTrainVCDelegate* delegate = addTrainDelegate())
        delegate->trainAddedToTrack(ownTrack);
}

// ---- mission-complete popup

QV_DEFINE_CLASS(QVMissionCompleteViewController, QVSimpleDisplayViewController, builder)
{
    // The classes its layout names, registered with it.
    platform::registerClasses<LFrame, QVFontLabel, QVButtonFrame, QVRewardDetailView>();
    // The names have to match the outlet names in the layout, and each one is tied to the field of
    // the same name. An outlet that stays unconnected is null, which viewDidLoad() checks for.
    missionOutlet(builder, "boardView", &QVMissionCompleteViewController::boardView);
    missionOutlet(builder, "missionCompleteView", &QVMissionCompleteViewController::missionCompleteView);
    missionOutlet(builder, "titleLabelFrame", &QVMissionCompleteViewController::titleLabelFrame);
    missionOutlet(builder, "contentBackdropFrame", &QVMissionCompleteViewController::contentBackdropFrame);
    missionOutlet(builder, "okButtonFrame", &QVMissionCompleteViewController::okButtonFrame);
    missionOutlet(builder, "destinationLabel", &QVMissionCompleteViewController::destinationLabel);
    missionOutlet(builder, "rewardsViewFrame", &QVMissionCompleteViewController::rewardsViewFrame);
}

QVMissionCompleteViewController::QVMissionCompleteViewController()
    : QVSimpleDisplayViewController(kNibName)
{
}

Ref<QVMissionCompleteViewController> QVMissionCompleteViewController::initForTrack(Ref<QVTrackModel> track)
{
    Ref<QVMissionCompleteViewController> popup = makeRef<QVMissionCompleteViewController>();
    popup->m_track = std::move(track);
    return popup;
}

// Lets go of the views that came from the layout. The track stays, so a view loaded again can be
// filled from it.
void QVMissionCompleteViewController::resetIBOutlets()
{
    QVSimpleDisplayViewController::resetIBOutlets();
    boardView = missionCompleteView = nullptr;
    titleLabelFrame = contentBackdropFrame = nullptr;
    okButtonFrame = nullptr;
    destinationLabel = nullptr;
    rewardsViewFrame = nullptr;
}

void QVMissionCompleteViewController::viewDidLoad()
{
    QVSimpleDisplayViewController::viewDidLoad();
    view()->setBackgroundColor(Color { 0, 0, 0, 200.0f / 255 });
    if (boardView)
        boardView->setImage(UIImage::assetImageNamed("Popup_Window"));
    if (missionCompleteView)
        missionCompleteView->setImage(UIImage::assetImageNamed("MissionComplete"));
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    if (okButtonFrame) {
        okButtonFrame->setButtonDelegate(this);
        okButtonFrame->setupForInset(Point {});
        okButtonFrame->setupAsTrainCellButton();
        // Style, text and colour follow the train cell preset so that they override what it chose.
        okButtonFrame->textStyle = 10;
        okButtonFrame->setText(strings->stringForKey("global.okButton"));
        okButtonFrame->setFrameBackgroundColor(rgb(105, 189, 69));
    }
    if (titleLabelFrame) {
        QVFramePresets::setAsWhiteBackgroundedBubbleLabelFrame(*titleLabelFrame);
        // The bubble's text sits at its right; the popup's title is centred over the board.
        titleLabelFrame->textJustification &= ~(LFrameJustificationLeft | LFrameJustificationRight);
        titleLabelFrame->setText(strings->stringForKey("travel.missionCompletePopup.title"));
    }
    if (contentBackdropFrame) {
        contentBackdropFrame->setCornerRadius(20);
        contentBackdropFrame->setFrameBackgroundColor(Color { 1, 1, 1, 150.0f / 255 });
    }
    // Each step passes a null on, so a missing track, train or passenger ends in a null mission.
    // The blurb then uses empty names, and the rewards stay empty.
    Ref<QVTrainModel> train = m_track ? m_track->train() : nullptr;
    Ref<QVPetModel> pet = train ? train->passenger() : nullptr;
    Ref<QVPetCourierMission> mission = pet ? pet->courierMission() : nullptr;
    if (destinationLabel) {
        destinationLabel->setNumberOfLines(2);
        destinationLabel->setTextColor(blackColor());
        destinationLabel->setTextAlignment(TextAlignment::Center);
        destinationLabel->setZFont(QVUIConstants::defaultFontOfSize(14));
        Ref<QVCourierMissionDef> missionDef = mission ? mission->missionDef() : nullptr;
        destinationLabel->setText(strings->stringForKey_replacements("travel.missionCompletePopup.destinationBlurb",
            { { "petName", Value(pet ? pet->name() : std::string()) },
                { "destinationName", Value(missionDef ? missionDef->destinationName() : std::string()) } }));
    }
    // The rest only concerns the rewards, so a layout without their frame stops here with the
    // texts already in place.
    if (!rewardsViewFrame)
        return;
    m_rewardsView = makeRef<QVSimplePageView>();
    m_rewardsView->initForSize_nib_delegate(rewardsViewFrame->frame().size, QVRewardDetailView::kNibName, this);
    m_rewardsView->setBackgroundColor(clearColor());
    rewardsViewFrame->setBackgroundColor(clearColor());
    rewardsViewFrame->addSubview(*m_rewardsView);
    if (!pet || !mission)
        return;
    Ref<QVGrantRewardNotificationData> data = pet->generateRewardForCourierMission(mission->taskDefReference());
    if (!data)
        return;
    // The reward has to be generated before it is read from the data on the next line.
    data->generateReward();
    auto reward = dynamicRefCast<LReward>(data->reward());
    if (!reward)
        return;
    std::vector<Ref<LUIReward>> lines = reward->uiRewards();
    // Reward line i goes into page view i. Lines beyond kMaxRewardLines are not shown, and a view
    // of another class is passed over.
    for (size_t i = 0; i < lines.size() && i < kMaxRewardLines; ++i)
        if (auto* line = dynamic_cast<QVRewardDetailView*>(m_rewardsView->activateViewAtIndex(int32_t(i))))
            line->configureForReward(*lines[i]);
    // Reached only once a reward has been laid out; the early returns above leave the page without
    // lines.
    m_rewardsView->finalizePage();
}

void QVMissionCompleteViewController::buttonClicked(QVButtonFrame&)
{
    QVTravelScreens::playUISound(QVTravelScreens::kCheersSound);
    // Closing may release the last other reference to this popup, so it is held until the
    // delegate's call has returned.
    Ref<QVMissionCompleteViewController> keep(this);
    if (QVSimpleDisplayVCDelegate* delegate = simpleDisplayVCDelegate())
        delegate->requestCloseVC(*this);
}
