/*
 * Runs the pet book, a screen with a table of the player's pets on one side and a table of the
 * selected pet's bio, checklist, dreams and reward row on the other. Picking a pet stores it
 * weakly as the selection, and the second table is rebuilt from that selection. A tap on a dream
 * either collects it or leads to the town view, the store, a trip or an explanation, depending on
 * the dream's type. Closing the book and getting more pets are left to the delegate, while
 * tutorial hooks are consulted at several points and can replace the default behaviour.
 */
#include "screens/travel/petbook/QVPetBookVC.h"

#include "base/core/LLogMacro.h"
#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVDreamAcquirePetDef.h"
#include "game/model/definitions/QVDreamBusinessDef.h"
#include "game/model/definitions/QVDreamCollectDef.h"
#include "game/model/definitions/QVDreamDecorationDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVTravelCategoryDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/events/QVLoadStepServices.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVDreamCollectModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVMissionConfig.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPetStableModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/model/saved/QVTownModel.h"
#include "game/model/saved/QVTrainStationModel.h"
#include "game/social/places/LLocationManager.h"
#include "game/store/rewards/LReward.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/Services.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ViewAnimation.h"
#include "screens/town/QVTownViewController.h"
#include "screens/town/states/QVIsoStateFocus.h"
#include "screens/town/states/QVIsoStateOverlays.h"
#include "screens/travel/trains/QVTravelScreenSupport.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"

using namespace platform;
using QVTravelScreens::rgb;

namespace {

// The page name sent with every button click that this screen reports.
constexpr const char* kPage = "QVPetBookVC";
constexpr const char* kIntroTutorial = "intro_tutorial_m3";

// Clicks are dropped silently when there is no analytics manager, so callers need no check of
// their own.
void reportClick(const std::string& button)
{
    if (Ref<QVAnalyticsManager> analytics = QVAnalyticsManager::getInstance())
        analytics->addButtonClick_fromPage(button, kPage);
}

// Gives an empty string for a missing definition, which the callers test before they build a click
// report from it.
std::string identifierOf(const Ref<QVPetDef>& def)
{
    return def ? def->definitionIdentifier() : std::string();
}

} // namespace

QV_DEFINE_CLASS(QVPetBookVC, QVViewController, builder)
{
    // The classes its layout names, registered with it: the book opens as the first screen too.
    QVWidgetClasses::registerAll();
    // Passing true adds the `mainView` outlet, so the board can be a view of its own inside the
    // root; `viewDidLoad` relies on that when it centres the board on a tablet.
    QVPetBookFrame::declareOutlets(builder, true);
}

QVPetBookVC::QVPetBookVC()
    : QVViewController("QVPetBookView")
{
    setModalMenusEnabled(true);
    // Remembers that the registration below was made, so the destructor knows to undo it.
    m_observing = true;
    NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVPetBookVC::dreamCompleteViewExited, QVGameEvent::kDreamCompleteViewExited, nullptr);
}

// Undoes what the book set up outside itself: the notification registration, the location helper
// that calls back into this object, and the location overlay if it is still showing.
QVPetBookVC::~QVPetBookVC()
{
    m_delegate = {};
    m_selectedPet = {};
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(*this);
    if (m_localSearchHelper)
        m_localSearchHelper->reset();
    if (m_getLocationView)
        m_getLocationView->removeFromSuperview();
}

// Null when the delegate is gone or does not implement the protocol, so each caller checks it. The
// lock ends with this call and the pointer does not keep the delegate alive; use it at once and
// don't store it.
QVPetBookVCDelegate* QVPetBookVC::delegate() const
{
    return dynamic_cast<QVPetBookVCDelegate*>(m_delegate.lock().get());
}

// While this is true the book hides its close button, leaves out the store row and does not ask
// for the player's location.
bool QVPetBookVC::introRunning()
{
    return QVTravelScreens::hooks().introTutorialRunning(*this);
}

void QVPetBookVC::viewDidLoad()
{
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(clearColor());
    // Has to come before any use of the outlets: it puts empty views in place of those the layout
    // lacks, and the code below dereferences them without checks.
    m_book.finishLoading(*view(), "Icon_PetBook");
    if (isForIPad()) {
        Size screen = menuScreenSize();
        // The root is stretched over the whole menu screen and the board keeps its size in the
        // middle. On a 1024 by 768 screen, a 480 by 320 board gets its origin at (272, 224).
        view()->setFrame(Rect::make(0, 0, screen.width, screen.height));
        Rect main = m_book.mainView->frame();
        main.origin = { (screen.width - main.size.width) / 2, (screen.height - main.size.height) / 2 };
        m_book.mainView->setFrame(main);
    }
    LFrame& title = *m_book.titleFrame;
    QVFramePresets::setAsPopupBoardTitle(title);
    title.setImage(UIImage::assetImageNamed("PetBook_Banner"));
    title.textStyle = 24;
    title.textJustification = 34;
    title.setFrameBackgroundColor(rgb(138, 203, 229));
    title.textHorizontalInset = 50;
    title.textVerticalInset = 2;
    title.setText(LStringTable::sharedStrings()->stringForKey("petbook.title"));
    m_book.closeButton->addTarget_action_forControlEvents(*this, &QVPetBookVC::closeClicked, ControlEventTouchUpInside);
    for (TableView* table : { m_book.petsTableView.get(), m_book.selectedPetDreamsTableView.get() }) {
        table->setDataSource(this);
        table->setDelegate(this);
    }
    // The pet list is taken once, here, and both the pet rows and the selection are matched
    // against it. A pet gained while the book is open does not appear until the list is built
    // again.
    Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
    m_allPets = stable ? stable->sortedPetArrayForPetBook(false) : std::vector<Ref<QVPetModel>> {};
    // A pet chosen by the opener before the view loads is kept; otherwise the first pet in the
    // sorted list is selected, so the second table has something to show.
    if (!selectedPet() && !m_allPets.empty())
        setSelectedPet(m_allPets.front().get());
    // The frame around the button is hidden, not just the button. This is decided once at load and
    // is not revisited if the tutorial ends while the book is open.
    if (LFrame* closeFrame = m_book.closeButton->parentFrame())
        closeFrame->setHidden(introRunning());
    m_book.petsTableView->reloadData();
    m_book.selectedPetDreamsTableView->reloadData();
}

void QVPetBookVC::viewDidAppear(bool animated)
{
    QVViewController::viewDidAppear(animated);
    // Holds the book for the rest of the method, since the alert, the hooks and the delegate run
    // outside code that may let go of it.
    Ref<QVPetBookVC> keep(this);
    // Highlights the row of the selected pet. A selected pet that is not in the list leaves the
    // table without a highlight.
    for (size_t i = 0; i < m_allPets.size(); ++i)
        if (m_allPets[i].get() == selectedPet())
            m_book.petsTableView->selectRowAtIndexPath_animated_scrollPosition(
                IndexPath { 0, int32_t(i) }, true, TableViewScrollPosition::Middle);
    if (m_allPets.empty()) {
        Ref<QVAlertViewConfig> config = QVAlertViewConfig::create();
        Ref<LStringTable> strings = LStringTable::sharedStrings();
        config->headerText = strings->stringForKey("petbook.alert.noPetsTitle");
        config->bodyText = strings->stringForKey("petbook.alert.noPetsMessage");
        config->backgroundImage = UIImage::assetImageNamed("Quests_CompleteFrame");
        // Weak, so that the alert's blocks do not keep the book alive. Once locked, the book is
        // held for the length of the delegate call.
        Weak<QVPetBookVC> weakSelf(this);
        auto toStore = [weakSelf] {
            Ref<QVPetBookVC> self = weakSelf.lock();
            if (QVPetBookVCDelegate* owner = self ? self->delegate() : nullptr)
                owner->getMorePetsClicked(*self);
        };
        // Both buttons lead to the store: with no pets there is nothing for the book to show, so
        // closing the alert doesn't return the player to an empty book.
        config->okClickedBlock = toStore;
        config->closeClickedBlock = toStore;
        pushMenuViewController(*QVAlertViewVC::create(config));
    } else {
        testForLocationServicesDisplay();
    }
    // A true result means the tutorial has taken charge of the screen, and the default scroll
    // would move the table away from where it wants it.
    if (!QVTravelScreens::hooks().tutorialViewDidAppear(*this))
        setSectionScrollForSelectedPet();
}

void QVPetBookVC::setSectionScrollForSelectedPet()
{
    QVPetModel* pet = selectedPet();
    if (!pet)
        return;
    // A pet with a pending call to action opens at its reward row, the others at the bio. Both
    // sections hold exactly one row while a pet is selected, so row 0 exists.
    int32_t section = pet->canExecuteDreamCallToAction() ? RewardSection : BioSection;
    m_book.selectedPetDreamsTableView->scrollToRowAtIndexPath_atScrollPosition_animated(
        IndexPath { section, 0 }, TableViewScrollPosition::Top, false);
}

// Asks for the player's location only when it matters, that is when the selected pet has vacation
// dreams. It runs when the book appears and again on each pet tap, so it must cope with being
// called repeatedly.
void QVPetBookVC::testForLocationServicesDisplay()
{
    QVPetModel* pet = selectedPet();
    if (m_allPets.empty() || !pet || introRunning() || pet->getVacationDreams().empty())
        return;
    Ref<QVLoadStepServices> services = platform::Services::get<QVLoadStepServices>();
    // Brought up on demand and before the manager is looked up below.
    if (!services->locationServicesEnabled())
        services->initLocationManagers();
    // The second half of the test stops a second overlay from being stacked on the first when the
    // player taps another pet while the search is still running.
    Ref<LLocationManager> location = LLocationManager::theLocationManager();
    if ((location && location->isLocationAcquired()) || m_getLocationView)
        return;
    m_getLocationView = QVGetLocationView::create();
    m_getLocationView->showOverView(*m_book.mainView);
    // A helper from an earlier request is reset before it is replaced, so that it can't report
    // back beside the new one.
    if (m_localSearchHelper)
        m_localSearchHelper->reset();
    m_localSearchHelper = QVLocalSearchVCHelper::initWithVC_delegate(this, *this);
    m_localSearchHelper->acquireLocation();
}

// Clearing the pointer after removing the overlay lets `testForLocationServicesDisplay` show a new
// one later if needed. The dreams are reloaded so their cells are set up again now that the
// location is known.
void QVPetBookVC::locationAcquired()
{
    if (m_getLocationView)
        m_getLocationView->removeFromSuperview();
    m_getLocationView = nullptr;
    m_book.selectedPetDreamsTableView->reloadData();
}

void QVPetBookVC::closeClicked()
{
    QVTravelScreens::playUISound(QVTravelScreens::kButtonClickSound);
    // The delegate may drop its last reference to the book while handling the close.
    Ref<QVPetBookVC> keep(this);
    if (QVPetBookVCDelegate* owner = delegate())
        owner->closeClicked(*this);
}

void QVPetBookVC::pushAlert(const Ref<QVAlertViewVC>& alert)
{
    pushMenuViewController(*alert);
}

// Does nothing when the object is not a town state or when no town view exists, so callers may
// pass a state without checking for the town first.
void QVPetBookVC::switchTown(const Ref<Object>& state)
{
    auto isoState = dynamicRefCast<QVIsoState>(state);
    if (QVTownViewController* town = QVTownViewController::townVC(); town && isoState)
        town->switchToIsoState(isoState);
}

// Packs the destination and the selected pet into a config and hands it to the town's travel
// state. A pet that is still moving in is turned away silently here; the player is told about it
// in `handleDreamClick_atIndexPath`.
void QVPetBookVC::bookMission(const Ref<LGameDefinitionProtocol>& missionDef)
{
    Ref<QVPetModel> pet(selectedPet());
    if (!pet || !pet->finishedMovingIn())
        return;
    Ref<QVMissionConfig> config = makeRef<QVMissionConfig>();
    config->setMissionDef(missionDef);
    config->setPet(pet);
    LDefinitionProxy<QVTravelCategoryDef> category = QVTravelCategoryDef::availableMissions();
    // Without a valid category definition the travel state is created with a null category, and
    // the mission config still carries the pet and the destination.
    Ref<QVIsoStateTravel> travel = QVIsoStateTravel::initForTravelCategory(
        category.hasValidGameDefinition() ? category.get() : Ref<QVTravelCategoryDef>());
    travel->setMissionConfig(config);
    switchTown(travel);
}

// The row number in the dream section is an index into this list. The row count, the cells and the
// taps each fetch it afresh, so the table has to be reloaded whenever the pet's dreams change.
std::vector<Ref<QVDreamModel>> QVPetBookVC::selectedDreams() const
{
    QVPetModel* pet = selectedPet();
    return pet ? pet->getAllDreams() : std::vector<Ref<QVDreamModel>> {};
}

// The checks go from the most to the least restrictive: a pet still moving in can do nothing, a
// dream awaiting collection is collected, a finished one is ignored, and only then does the
// dream's type decide where to go. Collection must be tested before completion, or a dream that
// counts as both would never pay out.
void QVPetBookVC::handleDreamClick_atIndexPath(QVDreamModel& dream, IndexPath indexPath)
{
    Ref<QVPetBookVC> keep(this);
    Ref<QVPetModel> pet(selectedPet());
    if (!pet)
        return;
    if (!pet->finishedMovingIn()) {
        Ref<QVAlertViewVC> alert = QVAlertViewVC::configureForPet_keyPrefix(*pet, "petStillMovingIn");
        // Captures the pet and not the book, because the block may run after the book has closed.
        // The town and the house are looked up when the button is pressed, not when the alert is
        // built.
        alert->setOkClickedBlock([pet] {
            Ref<QVTownModel> town = QVTownModel::localTown();
            Ref<QVHousingModel> house = town ? town->getHouseForPetId(pet->petId()) : nullptr;
            // The house comes from the saved town, which may have lost it.
            if (!house)
                LLOG_ERROR(LogGroup::PetBook, "Pet %lld is moving in without a house to show",
                    static_cast<long long>(pet->petId()));
            if (QVTownViewController* townVC = QVTownViewController::townVC(); townVC && house)
                townVC->switchToIsoState(makeRef<QVIsoStateHousingFocus>(*house));
        });
        pushAlert(alert);
        return;
    }
    if (dream.awaitingCollection()) {
        // The caller's reference may be tied to the pet's dream list, which collecting can change,
        // so the dream is held until the method ends.
        Ref<QVDreamModel> keepDream(dream);
        // A result that is not an `LReward` gives an empty list: no labels fly up, but the tables
        // are still refreshed below.
        auto reward = dynamicRefCast<LReward>(dream.collectDream());
        std::vector<Ref<LUIReward>> lines = reward ? reward->uiRewards() : std::vector<Ref<LUIReward>> {};
        if (!lines.empty())
            displayRewardsWithFlair_cellIndexPath(lines, indexPath);
        // Comes after the reward labels, which take their starting points from the cell at this
        // path; a reload first could recycle that cell.
        m_book.selectedPetDreamsTableView->reloadData();
        // Reloading the pet table loses its highlight, so the selected row is read before the
        // reload and set again afterwards. The reload itself refreshes the pet's progress and
        // badge.
        std::optional<IndexPath> selected = m_book.petsTableView->indexPathForSelectedRow();
        m_book.petsTableView->reloadData();
        if (selected)
            m_book.petsTableView->selectRowAtIndexPath_animated_scrollPosition(
                selected, false, TableViewScrollPosition::Middle);
        QVTravelScreens::hooks().tutorialHandleDreamCollectionClick(*this);
        return;
    }
    if (dream.isComplete())
        return;
    QVTravelScreens::hooks().tutorialHandleStartDreamClick(*this);
    QVTownViewController* townVC = QVTownViewController::townVC();
    Ref<QVTownModel> town = QVTownModel::localTown();
    Ref<QVDreamDef> def = dream.dreamDef();
    // Opens the store at a category and item. It captures by reference, so it is for use within
    // this call only and must not be stored in a block.
    auto toStore = [&](const LDefinitionProxy<QVStoreCategoryDef>& category, const std::string& item) {
        switchTown(QVIsoStateStore::initForStoreCategory_itemIdentifier(QVTravelScreens::categoryOf(category), item));
    };
    // The types are single bits: 1, 2, 4, 8 and so on up to 128. A value that combines several of
    // them matches no case and does nothing.
    switch (dream.dreamType()) {
    case 1: { // house
        if (pet->hasDreamHouse())
            return;
        // The home may be missing or a building of another class; both give null here, and the tap
        // is then logged and goes nowhere.
        auto home = dynamicRefCast<QVHousingModel>(pet->getHomeBuilding());
        if (!home)
            LLOG_ERROR(LogGroup::PetBook, "Pet %lld has no house to show", static_cast<long long>(pet->petId()));
        if (townVC && home)
            townVC->switchToIsoState(makeRef<QVIsoStateHousingFocus>(*home));
        return;
    }
    case 2: { // business
        // A dream business that already stands is shown in the town; otherwise the store opens at
        // the business the dream names.
        if (auto business = dynamicRefCast<QVBusinessModel>(pet->getDreamBusinessBuilding())) {
            if (townVC)
                townVC->switchToBusinessFocusState(*business);
            return;
        }
        auto businessDream = dynamicRefCast<QVDreamBusinessDef>(def);
        toStore(QVStoreCategoryDef::businesses(),
            businessDream && businessDream->businessDef() ? businessDream->businessDef().proxy()->definitionIdentifier()
                                                          : std::string());
        return;
    }
    case 4: // vacation
        // Only the mission is taken from the dream; `bookMission` adds the pet from the current
        // selection.
        if (auto vacation = dynamic_cast<QVDreamVacationModel*>(&dream))
            bookMission(vacation->missionDef());
        return;
    case 8: { // decoration
        QVTravelScreens::hooks().startDecorTutorial(*this);
        auto decoration = dynamicRefCast<QVDreamDecorationDef>(def);
        Ref<LGameDefinitionProxy> match = decoration ? decoration->firstMatchingDef() : nullptr;
        toStore(QVStoreCategoryDef::townDecorations(), match ? match->definitionIdentifier() : std::string());
        return;
    }
    case 16: { // expansion
        QVTravelScreens::hooks().startExpansionTutorial(*this);
        if (!town)
            return;
        // Receives the candidate plots as a by-product of the search. When the search returns no
        // building, the first of these is used, and with none at all the tap does nothing.
        std::vector<Ref<QVBuildingModel>> plots;
        Ref<QVBuildingModel> soonest
            = town->nextBuildingToComplete_desiredClass_buildingDef_allBuildings<QVTownExpansion>(
                "BuildingUpgradeDef", nullptr, plots);
        Ref<QVBuildingModel> chosen = soonest ? soonest : (plots.empty() ? nullptr : plots.front());
        if (auto expansion = dynamicRefCast<QVTownExpansion>(chosen))
            switchTown(QVIsoStateTownExpansion::initWithExpansion(*expansion));
        return;
    }
    case 32: { // collect
        QVTravelScreens::hooks().startCollectTutorial(*this);
        auto collect = dynamicRefCast<QVDreamCollectDef>(def);
        Ref<LGameDefinitionProxy> businessDef
            = collect && collect->businessDef() ? collect->businessDef().proxy() : nullptr;
        std::vector<Ref<QVBuildingModel>> businesses;
        // Without a town or a wanted business the search is skipped and the list stays empty,
        // which leads to the store below. Otherwise the business found is shown, or failing that
        // the first in the list.
        Ref<QVBuildingModel> soonest = town && businessDef
            ? town->nextBuildingToComplete_desiredClass_buildingDef_allBuildings<QVBusinessModel>(
                "BuildingProductDef", businessDef.get(), businesses)
            : nullptr;
        Ref<QVBuildingModel> chosen = soonest ? soonest : (businesses.empty() ? nullptr : businesses.front());
        if (auto business = dynamicRefCast<QVBusinessModel>(chosen)) {
            if (townVC)
                townVC->switchToBusinessFocusState(*business);
        } else {
            toStore(
                QVStoreCategoryDef::businesses(), businessDef ? businessDef->definitionIdentifier() : std::string());
        }
        return;
    }
    case 64: { // acquire a pet
        QVTravelScreens::hooks().startMoveInTutorial(*this);
        auto acquire = dynamicRefCast<QVDreamAcquirePetDef>(def);
        Ref<LGameDefinitionProxy> wanted = acquire && acquire->petDef() ? acquire->petDef().proxy() : nullptr;
        Ref<QVPetStableModel> stable = QVPetStableModel::localPetStable();
        // A pet already in the stable is shown at its house, and one the player lacks is offered
        // in the store. If the definition or the stable is missing, the pet counts as not owned.
        Ref<QVPetModel> owned = stable && wanted ? stable->petForPetDef(*wanted) : nullptr;
        if (owned) {
            Ref<QVHousingModel> house = town ? town->getHouseForPetId(owned->petId()) : nullptr;
            if (!house)
                LLOG_ERROR(LogGroup::PetBook, "Pet %lld of the stable has no house to show",
                    static_cast<long long>(owned->petId()));
            if (townVC && house)
                townVC->switchToIsoState(makeRef<QVIsoStateHousingFocus>(*house));
            return;
        }
        toStore(QVStoreCategoryDef::pets(), wanted ? wanted->definitionIdentifier() : std::string());
        return;
    }
    case 128: { // delight a pet
        Ref<QVPetModel> target = dream.pet();
        if (!target)
            return;
        Ref<QVPetDef> targetDef = target->petDef();
        // A missing definition falls back to the pronouns for a pet that is not male, so the text
        // can still be filled in.
        Value replacements = QVGameUtilities::allGenderPronouns(targetDef && targetDef->isMale());
        replacements.set("petName", target->name());
        Ref<QVAlertViewConfig> config
            = QVAlertViewConfig::createForKeyPrefix_replacements("delightPetExplanation", replacements);
        config->image = targetDef ? targetDef->fullSizeImage() : nullptr;
        pushAlert(QVAlertViewVC::create(config));
        return;
    }
    default:
        return;
    }
}

// Floats one label per reward up from the dream's cell and fades it out. The new labels are
// returned and also kept in `m_lastFlair`, which holds them until the next collection even after
// they have left the screen.
std::vector<Ref<LFrame>> QVPetBookVC::displayRewardsWithFlair_cellIndexPath(
    const std::vector<Ref<LUIReward>>& rewards, IndexPath indexPath)
{
    QVTravelScreens::playUISound(QVTravelScreens::kCheersSound);
    TableView& table = *m_book.selectedPetDreamsTableView;
    // Null when the row is scrolled out of sight or shows another kind of cell, such as a
    // vacation.
    auto* cell = dynamic_cast<QVPetBookGoalCell*>(table.cellForRowAtIndexPath(indexPath));
    std::vector<Ref<LFrame>> frames;
    for (size_t i = 0; i < rewards.size(); ++i) {
        // The first two rewards start at the cell's own reward frames. From the third on there is
        // no frame to start from, so this fixed point is used.
        Point start { 240, 160 };
        if (i < 2) {
            LFrame* slot = cell ? (i == 0 ? cell->rewardFrame() : cell->rewardFrame2()) : nullptr;
            start = slot ? slot->frame().origin : Point {};
        }
        // With a cell, the point is converted to the root view's coordinates, because the label is
        // added to the root and not to the cell.
        Point inBook = cell ? cell->convertPoint_toView(start, view()) : start;
        Ref<LFrame> frame = makeRef<LFrame>(Rect::make(inBook.x, inBook.y, 80, 25));
        frame->imageJustification = 34;
        frame->textJustification = 34;
        frame->textHorizontalInset = 30;
        frame->imageSize = { 25, 25 };
        frame->textStyle = 9;
        frame->textColor = whiteColor();
        frame->textEmbossColor = blackColor();
        frame->textEmbossOffset = { 1, 1 };
        frame->setImage(UIImage::assetImageNamed(rewards[i]->icon()));
        frame->setText("+ " + rewards[i]->text());
        view()->addSubview(*frame);
        frames.push_back(frame);
    }
    m_lastFlair = frames;
    // Two stages: one second of rising, then half a second in which the labels rise further and
    // fade before they are removed. The blocks hold the labels by value, so they live through both
    // stages even if the book closes. Touches stay enabled during the first stage.
    ViewAnimation::animateWithDuration_delay_options_animations_completion(
        1.0, 0, ViewAnimationOptionCurveEaseIn | ViewAnimationOptionAllowUserInteraction,
        [frames] {
            for (const Ref<LFrame>& frame : frames) {
                Rect moved = frame->frame();
                moved.origin.y -= kFlairRise;
                frame->setFrame(moved);
            }
        },
        [frames](bool) {
            ViewAnimation::animateWithDuration_delay_options_animations_completion(
                0.5, 0, ViewAnimationOptionCurveEaseOut,
                [frames] {
                    for (const Ref<LFrame>& frame : frames) {
                        Rect moved = frame->frame();
                        moved.origin.y -= kFlairFinalRise;
                        frame->setFrame(moved);
                        frame->setAlpha(0);
                    }
                },
                [frames](bool) {
                    for (const Ref<LFrame>& frame : frames)
                        frame->removeFromSuperview();
                });
        });
    return frames;
}

void QVPetBookVC::dreamCompleteViewExited(Notification& notification)
{
    Ref<QVPetBookVC> keep(this);
    // The tutorial gets the first say; if it handles the event, the book stays as it is.
    if (QVTravelScreens::hooks().tutorialHandleDreamCompleteClicked(*this))
        return;
    auto pet = dynamicRefCast<QVPetModel>(notification.object());
    if (!pet)
        return;
    // A pet with a dream partner keeps the book open, since its reward row can still lead to that
    // partner. For any other pet the book asks its delegate to close.
    Ref<QVPetDef> def = pet->petDef();
    if (def && def->dreamPartnerPet())
        return;
    if (QVPetBookVCDelegate* owner = delegate())
        owner->closeClicked(*this);
}

// ---- cells

Ref<QVPetBookHeadCell> QVPetBookVC::petCellAtIndex(int32_t row)
{
    auto cell = dynamicRefCast<QVPetBookHeadCell>(
        m_book.petsTableView->dequeueReusableCellWithIdentifier(QVPetBookHeadCell::kNibName));
    if (!cell)
        cell = QVPetBookHeadCell::create();
    // Rows past the end of the pet list become the store row. With three pets, rows 0 to 2 are
    // pets and row 3 leads to the store.
    if (row >= 0 && size_t(row) < m_allPets.size()) {
        QVPetModel& pet = *m_allPets[size_t(row)];
        cell->setupForPet_index(pet, row);
        cell->setProgress(pet.dreamProgress());
        // A call to action outranks the count of waiting dreams: a pet with three dreams to
        // collect and a call to action shows 1, and without the call it shows 3.
        cell->setBadgeNumber(pet.canExecuteDreamCallToAction() ? 1 : pet.totalPendingCompletedDreams());
    } else {
        cell->setupForBuyMorePets();
    }
    return cell;
}

// Returns null for a row outside the current dream list or when no pet is selected, which the
// caller's assertion then reports.
Ref<TableViewCell> QVPetBookVC::petDreamGoalCellAtIndexPath(IndexPath indexPath)
{
    std::vector<Ref<QVDreamModel>> dreams = selectedDreams();
    QVPetModel* pet = selectedPet();
    if (!pet || indexPath.row < 0 || size_t(indexPath.row) >= dreams.size())
        return nullptr;
    QVDreamModel& dream = *dreams[size_t(indexPath.row)];
    TableView& table = *m_book.selectedPetDreamsTableView;
    uint32_t type = dream.dreamType();
    if (type == QVPetModel::kVacationDreamType) {
        auto cell = dynamicRefCast<QVPetBookVacationCell>(
            table.dequeueReusableCellWithIdentifier(QVPetBookVacationCell::kNibName));
        if (!cell)
            cell = QVPetBookVacationCell::create();
        // The final false asks for the book's version of the cell, not the train station's.
        if (auto vacation = dynamic_cast<QVDreamVacationModel*>(&dream))
            cell->setupForPet_vacationDream_isForTrainStation(*pet, *vacation, false);
        return cell;
    }
    auto cell = dynamicRefCast<QVPetBookGoalCell>(table.dequeueReusableCellWithIdentifier(QVPetBookGoalCell::kNibName));
    if (!cell)
        cell = QVPetBookGoalCell::create();
    // Houses and businesses are set up from the pet alone, while types from 8 up share one generic
    // setup that also needs the dream. Vacations have returned already, so whatever is left is an
    // unknown type.
    if (type == 1)
        cell->setupForDreamHouse(*pet);
    else if (type == 2)
        cell->setupForDreamBusiness(*pet);
    else if (type >= 8)
        cell->setupForGenericDream_withPet(dream, *pet);
    else
        QV_ASSERT(false, "DreamType case not handled correctly!");
    return cell;
}

Ref<QVPetBlurbCell> QVPetBookVC::petBioCell()
{
    auto cell = dynamicRefCast<QVPetBlurbCell>(
        m_book.selectedPetDreamsTableView->dequeueReusableCellWithIdentifier(QVPetBlurbCell::kNibName));
    if (!cell)
        cell = QVPetBlurbCell::create();
    if (QVPetModel* pet = selectedPet())
        cell->setupAsPetBio(*pet);
    return cell;
}

Ref<QVPetBookChecklistCell> QVPetBookVC::petDreamChecklistCell()
{
    auto cell = dynamicRefCast<QVPetBookChecklistCell>(
        m_book.selectedPetDreamsTableView->dequeueReusableCellWithIdentifier(QVPetBookChecklistCell::kNibName));
    if (!cell)
        cell = QVPetBookChecklistCell::create();
    if (QVPetModel* pet = selectedPet())
        cell->setupForPet(*pet);
    return cell;
}

Ref<QVPetBookRewardView> QVPetBookVC::petDreamRewardCell()
{
    auto cell = dynamicRefCast<QVPetBookRewardView>(
        m_book.selectedPetDreamsTableView->dequeueReusableCellWithIdentifier(QVPetBookRewardView::kNibName));
    if (!cell)
        cell = QVPetBookRewardView::create();
    if (QVPetModel* pet = selectedPet())
        cell->setupForPet(*pet);
    return cell;
}

// ---- tables

int32_t QVPetBookVC::numberOfSectionsInTableView(TableView& table)
{
    // The four sections are those handled in the row count, cell and height methods, and all of
    // them must change together. With no pets there are no sections at all.
    if (&table == m_book.selectedPetDreamsTableView.get())
        return m_allPets.empty() ? 0 : 4;
    return 1;
}

int32_t QVPetBookVC::tableView_numberOfRowsInSection(TableView& table, int32_t section)
{
    // The extra row leads to the store and is left out during the intro, so three pets give four
    // rows normally and three in the intro.
    if (&table == m_book.petsTableView.get())
        return int32_t(m_allPets.size()) + (introRunning() ? 0 : 1);
    switch (section) {
    case BioSection:
    case ChecklistSection:
    case RewardSection:
        return selectedPet() ? 1 : 0;
    case DreamSection:
        return int32_t(selectedDreams().size());
    default:
        return 0;
    }
}

Ref<TableViewCell> QVPetBookVC::tableView_cellForRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    Ref<TableViewCell> cell;
    if (&table == m_book.petsTableView.get())
        cell = petCellAtIndex(indexPath.row);
    else if (indexPath.section == BioSection)
        cell = petBioCell();
    else if (indexPath.section == ChecklistSection)
        cell = petDreamChecklistCell();
    else if (indexPath.section == DreamSection)
        cell = petDreamGoalCellAtIndexPath(indexPath);
    else if (indexPath.section == RewardSection)
        cell = petDreamRewardCell();
    QV_ASSERT(cell, "return cell nil for index path: %d.%d", indexPath.section, indexPath.row);
    return cell;
}

float QVPetBookVC::tableView_heightForRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    if (&table == m_book.petsTableView.get())
        return QVPetBookHeadCell::kRowHeight;
    switch (indexPath.section) {
    case BioSection:
        return QVPetBlurbCell::kRowHeight;
    case ChecklistSection:
        return QVPetBookChecklistCell::kRowHeight;
    case DreamSection:
        // Vacation cells sit in this section too and are laid out at the goal cell's height.
        return QVPetBookGoalCell::kRowHeight;
    case RewardSection:
        return QVPetBookRewardView::kRowHeight;
    default:
        return 40;
    }
}

void QVPetBookVC::tableView_didSelectRowAtIndexPath(TableView& table, IndexPath indexPath)
{
    // The delegate, the hooks and the dream handler can all lead to the book being closed, yet the
    // method still uses its members afterwards.
    Ref<QVPetBookVC> keep(this);
    if (&table == m_book.petsTableView.get()) {
        if (indexPath.row >= 0 && size_t(indexPath.row) < m_allPets.size()) {
            Ref<QVPetModel> pet = m_allPets[size_t(indexPath.row)];
            // The order matters: the reload and the scroll both read the new selection, and the
            // location test looks at the new pet's vacations.
            setSelectedPet(pet.get());
            m_book.selectedPetDreamsTableView->reloadData();
            setSectionScrollForSelectedPet();
            testForLocationServicesDisplay();
            std::string id = identifierOf(pet->petDef());
            if (!id.empty())
                reportClick("pet_head:" + id);
            QVTravelScreens::playUISound(QVTravelScreens::kButtonClickSound);
            // Returns before the deselection at the end, so the chosen pet's row stays
            // highlighted; the other rows only flash.
            return;
        }
        reportClick("get_more_pets");
        if (QVPetBookVCDelegate* owner = delegate())
            owner->getMorePetsClicked(*this);
    } else if (indexPath.section == RewardSection) {
        reportClick("dream_reward");
        Ref<QVPetModel> pet(selectedPet());
        QVPetBookRewardView::callToActionClicked(pet.get());
        QVTravelScreens::hooks().tutorialMoveInSoulmateClicked(*this);
    } else if (indexPath.section == DreamSection) {
        std::vector<Ref<QVDreamModel>> dreams = selectedDreams();
        // The list is fetched again for the tap, so the assertion catches a table that was not
        // reloaded after the dreams changed.
        QV_ASSERT(indexPath.row >= 0 && size_t(indexPath.row) < dreams.size(), "No dream at index %d!", indexPath.row);
        Ref<QVDreamModel> dream = dreams[size_t(indexPath.row)];
        std::string petId = selectedPet() ? identifierOf(selectedPet()->petDef()) : std::string();
        // Reported before the dream is handled, while the pet and the dream are still as the
        // player saw them. The label joins both identifiers, as in `pet_dream:<pet>:<dream>`, and
        // is skipped if either is empty.
        if (!petId.empty() && !dream->dreamId().empty())
            reportClick("pet_dream:" + petId + ":" + dream->dreamId());
        handleDreamClick_atIndexPath(*dream, indexPath);
    }
    // The action above may have unloaded the view or reloaded the table with fewer sections, so
    // both are checked before the row is touched.
    if (isViewLoaded() && table.numberOfSections() > indexPath.section)
        table.deselectRowAtIndexPath_animated(indexPath, true);
    QVTravelScreens::playUISound(QVTravelScreens::kButtonClickSound);
}

void QVPetBookVC::scrollViewDidEndScrollingAnimation(ScrollView& scrollView)
{
    // Both tables report here, but only the end of a scroll in the dream table matters to the
    // tutorial.
    if (&scrollView == m_book.selectedPetDreamsTableView.get())
        QVTravelScreens::hooks().tutorialScrollViewDidEndScrollingAnimation(*this, scrollView);
}

std::optional<std::string> QVPetBookVC::replacementStringForString(const std::string& key)
{
    return QVTravelScreens::hooks().replacementStringForString(*this, key);
}

// ---- the reward row's call

void QVPetBookRewardView::callToActionClicked(QVPetModel* pet)
{
    // Accepts a null pet, so the tap handler can pass the selection on unchecked. The state is
    // tested again here because the reward row is shown and can be tapped even when no call to
    // action is available.
    if (!pet || !pet->canExecuteDreamCallToAction())
        return;
    Ref<QVPetDef> def = pet->petDef();
    Ref<QVPetDef> partner = def ? def->dreamPartnerPet() : nullptr;
    if (!partner)
        return;
    // Opens the store's pet category at the dream partner. Without a town view the tap has no
    // effect.
    if (QVTownViewController* town = QVTownViewController::townVC())
        town->switchToIsoState(QVIsoStateStore::initForStoreCategory_itemIdentifier(
            QVTravelScreens::categoryOf(QVStoreCategoryDef::pets()), partner->definitionIdentifier()));
}
