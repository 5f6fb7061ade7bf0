/*
 * Lets the player pick a pet, then one of its vacation dreams, and hands the choice to the
 * delegate as a mission for a given track. One controller serves both tables: the left one lists
 * the pets and ends with a store row, the right one lists the selected pet's vacations. The
 * selected pet is the shared state, so it must be set before the title is refreshed or the right
 * table reloaded. Leaving, booking, buying pets and going to a pet's housing are left to the
 * delegate. While no location is known, an overlay covers the screen until locationAcquired
 * removes it.
 */
#include "screens/travel/petbook/QVPetBookMissionVC.h"

#include "game/model/saved/QVTrainStationModel.h"
#include "platform/foundation/LogGroups.h"
#include "screens/travel/trains/QVTravelScreenSupport.h"

#include "base/core/LLogMacro.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVLoadStepServices.h"
#include "game/model/saved/QVMissionConfig.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/social/places/LLocationManager.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Colors.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"

using namespace platform;
using QVTravelScreens::rgb;

namespace {

// An outlet the layout did not give: logged, and made empty so that the screen still works.
template <typename V> void ensureOutlet(Ref<V>& outlet, const char* name, platform::View& parent)
{
    // An outlet that is already there is left alone. A new one has an empty rectangle, so it takes
    // no room, but the setup code can use it without a null check.
    if (outlet)
        return;
    LLOG_ERROR(LogGroup::PetBook, "The layout gives no %@", std::string(name));
    outlet = makeRef<V>(Rect {});
    parent.addSubview(*outlet);
}

} // namespace

// Runs before any other use of the outlets, since it fills the gaps that later code doesn't check
// for. It then dresses the board, the tables and the close button.
void QVPetBookFrame::finishLoading(View& root, const std::string& titleIconName)
{
    if (!mainView)
        mainView = Ref<View>(&root);
    ensureOutlet(backgroundFrame, "backgroundFrame", *mainView);
    ensureOutlet(petsTableView, "petsTableView", *mainView);
    ensureOutlet(selectedPetDreamsTableView, "selectedPetDreamsTableView", *mainView);
    ensureOutlet(titleFrame, "titleFrame", *mainView);
    ensureOutlet(titleIcon, "titleIcon", *mainView);
    // The close button is styled through its parent frame, so a missing button needs a frame made
    // for it as well, with the link between them set by hand.
    if (!closeButton) {
        Ref<LFrame> closeFrame = makeRef<LFrame>(Rect {});
        mainView->addSubview(*closeFrame);
        ensureOutlet(closeButton, "closeButton", *closeFrame);
        closeButton->setParentFrame(closeFrame.get());
    }
    Ref<Image> cork = UIImage::assetImageNamed("PetBook_Corkboard");
    backgroundFrame->tiled = true;
    // One tile is the size of the picture. Without the picture the size falls back to zero.
    backgroundFrame->tileSize = Rect { {}, cork ? cork->size() : Size {} };
    backgroundFrame->setImage(cork);
    // The blue page just above the cork board, inset from it.
    if (View* board = backgroundFrame->superview()) {
        // Leaves a border of 8 at the left, right and bottom and 40 at the top. A board at (10,
        // 20) sized 300 by 200 gives a page at (18, 60) sized 284 by 152. The frame is in the
        // superview's coordinates, which is why the page is added to the superview and not to the
        // board.
        Rect bounds = backgroundFrame->frame();
        Ref<ImageView> blue = makeRef<ImageView>(
            Rect::make(bounds.origin.x + 8, bounds.origin.y + 40, bounds.size.width - 16, bounds.size.height - 48));
        blue->setImage(UIImage::assetImageNamed("PetBook_Blue"));
        blue->setContentMode(ViewContentMode::ScaleToFill);
        board->insertSubview_aboveSubview(*blue, *backgroundFrame);
    }
    // Clear backgrounds let the board and page show through behind the rows.
    for (TableView* table : { petsTableView.get(), selectedPetDreamsTableView.get() }) {
        table->setBackgroundColor(clearColor());
        table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        table->setSectionHeaderHeight(0);
    }
    titleIcon->setContentMode(ViewContentMode::ScaleAspectFit);
    titleIcon->setImage(UIImage::assetImageNamed(titleIconName));
    // A button from the layout may have no parent frame set. Its superview serves if it is an
    // LFrame; otherwise the button keeps the look the layout gave it.
    if (!closeButton->parentFrame())
        if (auto* frame = dynamic_cast<LFrame*>(closeButton->superview()))
            closeButton->setParentFrame(frame);
    if (LFrame* closeFrame = closeButton->parentFrame())
        QVFramePresets::setupAsRQMenuCloseButton(*closeFrame);
}

QV_DEFINE_CLASS(QVPetBookMissionVC, LViewController, builder)
{
    // The classes its layout names, registered with it.
    QVWidgetClasses::registerAll();
    QVPetBookFrame::declareOutlets(builder, false);
}

QVPetBookMissionVC::QVPetBookMissionVC()
    : LViewController("QVPetBookMissionView")
{
}

QVPetBookMissionVC::~QVPetBookMissionVC()
{
    m_delegate = {};
    m_selectedPet = {};
    m_track = {};
    // The helper was given this controller as its delegate, so it is reset before the controller
    // is gone.
    if (m_localSearchHelper)
        m_localSearchHelper->reset();
    if (m_getLocationView)
        m_getLocationView->removeFromSuperview();
}

Ref<QVPetBookMissionVC> QVPetBookMissionVC::initWithTrack(Ref<QVTrackModel> track)
{
    Ref<QVPetBookMissionVC> picker = makeRef<QVPetBookMissionVC>();
    picker->setTrack(track.get());
    return picker;
}

QVPetBookMissionVCDelegate* QVPetBookMissionVC::delegate() const
{
    // Null when the delegate is gone or doesn't implement the interface, so callers check it. The
    // pointer doesn't keep the delegate alive: ask again for each use and don't store it.
    return dynamic_cast<QVPetBookMissionVCDelegate*>(m_delegate.lock().get());
}

void QVPetBookMissionVC::viewDidLoad()
{
    LViewController::viewDidLoad();
    m_book.finishLoading(*view(), "Icon_Mission");
    LFrame& title = *m_book.titleFrame;
    QVFramePresets::setAsPopupBoardTitle(title);
    title.setImage(UIImage::assetImageNamed("PetBook_Banner"));
    title.textStyle = 21;
    title.textJustification = 34;
    title.setFrameBackgroundColor(rgb(138, 203, 229));
    title.textVerticalInset = 3;
    title.textHorizontalInset = 50;
    m_book.closeButton->addTarget_action_forControlEvents(
        *this, &QVPetBookMissionVC::closeClicked, ControlEventTouchUpInside);
    // Both tables share this controller, so the table methods below tell them apart by address.
    for (TableView* table : { m_book.petsTableView.get(), m_book.selectedPetDreamsTableView.get() }) {
        table->setDataSource(this);
        table->setDelegate(this);
    }

    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    // Table rows index straight into this list: row 2 is m_allPets[2]. Its order must not change
    // without reloading the pet table.
    m_allPets = stable ? stable->sortedPetArrayForPetBook(true) : std::vector<Ref<QVPetModel>> {};
    // A pet chosen before the view loaded is kept; the first in the list is only the default.
    if (!selectedPet() && !m_allPets.empty())
        setSelectedPet(m_allPets.front().get());
    refreshTitle();
    m_book.petsTableView->reloadData();
    m_book.selectedPetDreamsTableView->reloadData();

    // Without pets there are no vacations to show, so no location is asked for; viewDidAppear
    // shows an alert instead.
    if (m_allPets.empty())
        return;
    Ref<QVLoadStepServices> services = platform::Services::get<QVLoadStepServices>();
    if (!services->locationServicesEnabled())
        services->initLocationManagers();
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    if (location && location->isLocationAcquired())
        return;
    // The overlay is stored before the request starts, so locationAcquired can remove it even if
    // the answer comes at once.
    m_getLocationView = QVGetLocationView::create();
    m_getLocationView->showOverView(*view());
    m_localSearchHelper = QVLocalSearchVCHelper::initWithVC_delegate(this, *this);
    m_localSearchHelper->acquireLocation();
}

void QVPetBookMissionVC::refreshTitle()
{
    QVPetModel* pet = selectedPet();
    Ref<QVPetDef> def = pet ? pet->petDef() : nullptr;
    // With no pet or no definition the title keeps its earlier text.
    if (!def)
        return;
    m_book.titleFrame->setText(LStringTable::sharedStrings()->stringForKey_replacements(
        "petbookmission.title", { { "pet", Value(def->storeDisplayName()) } }));
    m_book.titleFrame->setNeedsDisplay();
}

void QVPetBookMissionVC::viewDidAppear(bool animated)
{
    LViewController::viewDidAppear(animated);
    // Marks the selected pet's row and scrolls it to the middle. The section is 0 and the row is
    // the pet's place in the list.
    for (size_t i = 0; i < m_allPets.size(); ++i)
        if (m_allPets[i].get() == selectedPet())
            m_book.petsTableView->selectRowAtIndexPath_animated_scrollPosition(
                IndexPath { 0, int32_t(i) }, true, TableViewScrollPosition::Middle);
    if (!m_allPets.empty())
        return;
    Ref<QVAlertViewConfig> config = QVAlertViewConfig::create();
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    config->headerText = strings->stringForKey("petbook.alert.noPetsTitle");
    config->bodyText = strings->stringForKey("petbook.alert.noPetsMessage");
    config->backgroundImage = UIImage::assetImageNamed("Quests_CompleteFrame");
    // The alert holds this block, so a weak reference keeps it from prolonging the controller's
    // life. If the controller is gone, the tap does nothing.
    Weak<QVPetBookMissionVC> weakSelf(this);
    auto toStore = [weakSelf] {
        Ref<QVPetBookMissionVC> self = weakSelf.lock();
        if (QVPetBookMissionVCDelegate* owner = self ? self->delegate() : nullptr)
            owner->getMorePetsClicked(*self);
    };
    // OK and close both lead to the store, as an empty picker offers nothing else to choose.
    config->okClickedBlock = toStore;
    config->closeClickedBlock = toStore;
    pushMenuViewController(*QVAlertViewVC::create(config));
}

void QVPetBookMissionVC::closeClicked()
{
    // The delegate may drop its last reference to this controller during the call; this one holds
    // it until the method ends.
    Ref<QVPetBookMissionVC> keep(this);
    if (QVPetBookMissionVCDelegate* owner = delegate())
        owner->closeClicked(*this);
}

std::vector<Ref<QVDreamModel>> QVPetBookMissionVC::selectedVacations() const
{
    QVPetModel* pet = selectedPet();
    // Asked of the pet on each call, so a row number from the table may no longer fit. Users of
    // the list check the range first.
    return pet ? pet->getVacationDreams() : std::vector<Ref<QVDreamModel>> {};
}

void QVPetBookMissionVC::dreamVacationClicked(int32_t row)
{
    Ref<QVPetModel> pet(selectedPet());
    std::vector<Ref<QVDreamModel>> dreams = selectedVacations();
    if (!pet || row < 0 || size_t(row) >= dreams.size())
        return;
    auto dream = dynamicRefCast<QVDreamVacationModel>(dreams[size_t(row)]);
    if (!dream)
        return;
    Ref<QVPetDef> petDef = pet->petDef();
    // Pet "p1" and dream "d2" are logged as "pet_dream:p1:d2". The click is logged before the
    // moving-in check, so it counts even when only the alert follows. An empty identifier skips
    // the logging, not the booking.
    if (petDef && !petDef->definitionIdentifier().empty() && !dream->dreamId().empty())
        if (Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance())
            analytics->addButtonClick_fromPage(
                "pet_dream:" + petDef->definitionIdentifier() + ":" + dream->dreamId(), "QVPetBookMissionVC");
    Ref<QVPetBookMissionVC> keep(this);
    if (pet->finishedMovingIn()) {
        Ref<QVMissionConfig> config = makeRef<QVMissionConfig>();
        config->setPet(pet);
        config->setMissionDef(dream->missionDef());
        // Holds the track for the length of the delegate call.
        Ref<QVTrackModel> ownTrack(track());
        if (QVPetBookMissionVCDelegate* owner = delegate())
            owner->bookMissionClicked_withMissionConfig_onTrack(*this, config, ownTrack);
        return;
    }
    Ref<QVAlertViewVC> alert = QVAlertViewVC::configureForPet_keyPrefix(*pet, "petStillMovingIn");
    Weak<QVPetBookMissionVC> weakSelf(this);
    // The pet is held strongly so it is still there when OK is tapped, while the controller is
    // held weakly.
    alert->setOkClickedBlock([weakSelf, pet] {
        Ref<QVPetBookMissionVC> self = weakSelf.lock();
        if (QVPetBookMissionVCDelegate* owner = self ? self->delegate() : nullptr)
            owner->switchToPetHousingFocusState(pet.get());
    });
    pushMenuViewController(*alert);
}

Ref<QVPetBookHeadCell> QVPetBookMissionVC::petCellAtIndex(int32_t row)
{
    Ref<QVPetBookHeadCell> cell = dynamicRefCast<QVPetBookHeadCell>(
        m_book.petsTableView->dequeueReusableCellWithIdentifier(QVPetBookHeadCell::kNibName));
    if (!cell)
        cell = QVPetBookHeadCell::create();
    // A reused cell may have shown another pet or the store row, so each branch sets it up again.
    // The row just past the last pet is the store row.
    if (row >= 0 && size_t(row) < m_allPets.size()) {
        QVPetModel& pet = *m_allPets[size_t(row)];
        cell->setupForPet_index(pet, row);
        cell->setProgress(pet.dreamVacationProgressForMissionPetBook());
        cell->setBadgeNumber(0);
    } else {
        cell->setupForBuyMorePets();
    }
    return cell;
}

Ref<QVPetBookVacationCell> QVPetBookMissionVC::petDreamVacationCellAtIndexPath(IndexPath indexPath)
{
    std::vector<Ref<QVDreamModel>> dreams = selectedVacations();
    // A null return, here or below, trips the assertion in tableView_cellForRowAtIndexPath.
    if (indexPath.row < 0 || size_t(indexPath.row) >= dreams.size())
        return nullptr;
    auto dream = dynamicRefCast<QVDreamVacationModel>(dreams[size_t(indexPath.row)]);
    QVPetModel* pet = selectedPet();
    if (!dream || !pet)
        return nullptr;
    Ref<QVPetBookVacationCell> cell = dynamicRefCast<QVPetBookVacationCell>(
        m_book.selectedPetDreamsTableView->dequeueReusableCellWithIdentifier(QVPetBookVacationCell::kNibName));
    if (!cell)
        cell = QVPetBookVacationCell::create();
    cell->setupForPet_vacationDream_isForTrainStation(*pet, *dream, true);
    return cell;
}

int32_t QVPetBookMissionVC::tableView_numberOfRowsInSection(TableView& table, int32_t)
{
    if (&table == m_book.petsTableView.get())
        return int32_t(m_allPets.size()) + 1;
    if (&table == m_book.selectedPetDreamsTableView.get())
        return int32_t(selectedVacations().size());
    return 0;
}

Ref<TableViewCell> QVPetBookMissionVC::tableView_cellForRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    Ref<TableViewCell> cell;
    if (&table == m_book.petsTableView.get())
        cell = petCellAtIndex(indexPath.row);
    else if (&table == m_book.selectedPetDreamsTableView.get())
        cell = petDreamVacationCellAtIndexPath(indexPath);
    QV_ASSERT(cell, "return cell nil for index path: %d.%d", indexPath.section, indexPath.row);
    return cell;
}

float QVPetBookMissionVC::tableView_heightForRowAtIndexPath(TableView& table, IndexPath)
{
    if (&table == m_book.petsTableView.get())
        return QVPetBookHeadCell::kRowHeight;
    if (&table == m_book.selectedPetDreamsTableView.get())
        return QVPetBookGoalCell::kRowHeight;
    return 40;
}

void QVPetBookMissionVC::tableView_didSelectRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    // The delegate calls below may release the controller, yet its table is still used after them.
    Ref<QVPetBookMissionVC> keep(this);
    if (&table == m_book.petsTableView.get()) {
        if (indexPath.row >= 0 && size_t(indexPath.row) < m_allPets.size()) {
            Ref<QVPetModel> pet = m_allPets[size_t(indexPath.row)];
            // Selection comes first, since both the title and the vacation rows are read from the
            // selected pet.
            setSelectedPet(pet.get());
            refreshTitle();
            m_book.selectedPetDreamsTableView->reloadData();
            // Row 0 must exist before the table can scroll to it. This brings a new pet's list
            // back to the top.
            if (!pet->getVacationDreams().empty())
                m_book.selectedPetDreamsTableView->scrollToRowAtIndexPath_atScrollPosition_animated(
                    IndexPath { 0, 0 }, TableViewScrollPosition::Top, false);
            Ref<QVPetDef> def = pet->petDef();
            if (def && !def->definitionIdentifier().empty())
                if (Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance())
                    analytics->addButtonClick_fromPage("pet_head:" + def->definitionIdentifier(), "QVPetBookMissionVC");
        } else {
            if (QVPetBookMissionVCDelegate* owner = delegate())
                owner->getMorePetsClicked(*this);
            // Store and vacation rows act as buttons and lose their highlight, while a pet's row
            // keeps it to show whose dreams are listed.
            table.deselectRowAtIndexPath_animated(indexPath, true);
        }
    } else {
        dreamVacationClicked(indexPath.row);
        table.deselectRowAtIndexPath_animated(indexPath, true);
    }
    QVTravelScreens::playUISound(QVTravelScreens::kButtonClickSound);
}

void QVPetBookMissionVC::locationAcquired()
{
    if (m_getLocationView)
        m_getLocationView->removeFromSuperview();
    m_getLocationView = nullptr;
    // Rows built before the location was known are built again.
    m_book.selectedPetDreamsTableView->reloadData();
}
