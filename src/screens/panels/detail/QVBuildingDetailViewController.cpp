/*
 * Drives the bottom panels of a house, a business and a plot being cleared. A building model's
 * change notification runs the virtual refreshAll(), which rereads the model and pushes pictures,
 * texts and button states into whichever outlets exist. The task bar's one button passes through
 * two delegate methods: configure() decides how it looks and taskBoostRequested() what a tap does,
 * so both must choose their cases alike. The base class handles a running task and reports "no
 * task" as nullopt or false, on which the subclasses add their own idle state. A factory must set
 * the building before the panel is used, and the tutorial hooks are consulted along the way and
 * can block taps.
 */
#include "screens/panels/detail/QVBuildingDetailViewController.h"

#include "base/core/QVGameUtilities.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/analytics/QVAnalyticsManager.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/model/saved/QVBusinessModel.h"
#include "game/model/saved/QVHousingModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVTaskModel.h"
#include "game/model/saved/QVTownExpansion.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreAmount.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVStoreBadgeDef.h"
#include "platform/foundation/Assert.h"
#include "platform/ui/Colors.h"
#include "screens/town/QVScreenTutorialHooks.h"
#include "view/uilib/LInvisibleView.h"
#include "view/widgets/QVAlertView.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"

using namespace platform;
using namespace QVFramePresets;

namespace {

// Maps 0 to 255 channels onto the 0 to 1 range of Color, so 188 becomes about 0.737. The alpha is
// not divided: callers pass it already between 0 and 1.
Color rgb255(int r, int g, int b, float a = 1)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a };
}

const Color kCollectButtonColor = rgb255(188, 99, 255);
const Color kGreenButtonColor = rgb255(105, 189, 69);
// Where a badged cost button's price starts: clear of the currency icon on the left edge.
constexpr int32_t kPriceTextInset = 13;
// The least room between a badged cost button's price and its badge.
constexpr float kPriceBadgeGap = 2;

// Registers a Ref field as a named property by capturing its member pointer in a getter and a
// setter. VC is deduced from both the builder and the pointer, so a field can only be registered
// by the class that declares it; a subclass lists just its own additions.
template <typename T, typename VC>
void detailOutlet(platform::ClassBuilder<VC>& builder, const char* name, Ref<T> VC::*member)
{
    builder.property(
        name, [member](VC& vc) { return vc.*member; },
        [member](VC& vc, Ref<T> value) { vc.*member = std::move(value); });
}

std::string text(std::string_view key)
{
    return LStringTable::sharedStrings()->stringForKey(key);
}

// The replacements are a dictionary whose keys, such as "buildingName" and "petName", are supplied
// to the looked-up string.
std::string text(std::string_view key, const Value& replacements)
{
    return LStringTable::sharedStrings()->stringForKey_dataSource(key, replacements);
}

Ref<QVDetailTutorialHooks> tutorial()
{
    return QVDetailTutorialHooks::shared();
}

} // namespace

// ---- the shared panel

QV_DEFINE_CLASS(QVBuildingDetailViewController, QVViewController, builder)
{
    detailOutlet(builder, "woodPanelImageView", &QVBuildingDetailViewController::woodPanelImageView);
    detailOutlet(builder, "taskProgressBarView", &QVBuildingDetailViewController::taskProgressBarView);
    detailOutlet(builder, "buildingTitleLabel", &QVBuildingDetailViewController::buildingTitleLabel);
    detailOutlet(builder, "petOwnerFrame", &QVBuildingDetailViewController::petOwnerFrame);
    detailOutlet(builder, "buildingImageFrame", &QVBuildingDetailViewController::buildingImageFrame);
    detailOutlet(builder, "whiteInsetFrame", &QVBuildingDetailViewController::whiteInsetFrame);
    detailOutlet(builder, "subtextLabel", &QVBuildingDetailViewController::subtextLabel);
    detailOutlet(builder, "changeOwnerButtonFrame", &QVBuildingDetailViewController::changeOwnerButtonFrame);
    detailOutlet(builder, "dreamBadgeView", &QVBuildingDetailViewController::dreamBadgeView);
}

QVBuildingDetailViewController::QVBuildingDetailViewController()
    : QVBuildingDetailViewController(kNibName)
{
}

QVBuildingDetailViewController::QVBuildingDetailViewController(std::string nibName)
    : QVViewController(std::move(nibName))
{
    // Registration happens in the constructor, ahead of the view load, so the widget classes are
    // known by the time the panel's view is built.
    QVWidgetClasses::registerAll();
    platform::registerClasses<LInvisibleView, QVTaskProgressBarView, QVTaskBackdropView>();
    setMenuPopTransition(3);
    setMenuPushTransition(4);
}

// The model and the task bar can both outlive the panel, so each is told to forget it here;
// otherwise a later notification or tap would reach a destroyed object.
QVBuildingDetailViewController::~QVBuildingDetailViewController()
{
    if (m_building)
        m_building->removeModelObserver(*this);
    if (taskProgressBarView)
        taskProgressBarView->setDelegate(nullptr);
}

// Called once by each factory, before anything else touches the panel. The building must not be
// null, since it is dereferenced right after the assertion. The subscription made here is ended in
// the destructor.
void QVBuildingDetailViewController::setBuilding(QVBuildingModel* building)
{
    QV_ASSERT(building, "No building passed into constructor!?!");
    m_building = Ref<QVBuildingModel>(building);
    m_building->addModelObserver_selector(*this, &QVBuildingDetailViewController::buildingModelChanged);
}

void QVBuildingDetailViewController::buildingModelChanged(Notification&)
{
    // Ends in the virtual refreshAll(), so a change in the model also runs the subclass's part of
    // the refresh.
    buildingChanged();
}

// Null both without a building and without a task, so a non-null result also proves that
// m_building is set. The pointer is borrowed from the building: hold it in a Ref before doing
// anything that may end the task, as taskBoostRequested() does.
QVTaskModel* QVBuildingDetailViewController::activeTask() const
{
    return m_building ? m_building->activeTask().get() : nullptr;
}

// This and the next five methods are required overrides in all but syntax: the base versions
// assert. The value after each assertion only satisfies the return type and is no usable default.
std::string QVBuildingDetailViewController::getSubtextBlurb() const
{
    QV_ASSERT(false, "Subclass must implement!");
    return {};
}

bool QVBuildingDetailViewController::isDreamBuilding() const
{
    QV_ASSERT(false, "Subclass must implement!");
    return false;
}

bool QVBuildingDetailViewController::canChangeOwner() const
{
    QV_ASSERT(false, "Subclass must implement!");
    return false;
}

Ref<QVPetModel> QVBuildingDetailViewController::buildingOwner() const
{
    QV_ASSERT(false, "Subclass must implement!");
    return {};
}

void QVBuildingDetailViewController::changeOwnerClicked()
{
    QV_ASSERT(false, "Subclass must handle!");
}

bool QVBuildingDetailViewController::isHurryTutorialActive() const
{
    QV_ASSERT(false, "Subclass must implement!");
    return false;
}

// The bar's delegate has to be cleared while the outlet still points at the bar; once the field is
// null, neither this method nor the destructor can reach it. Overrides call this first and then
// drop their own outlets.
void QVBuildingDetailViewController::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    if (taskProgressBarView)
        taskProgressBarView->setDelegate(nullptr);
    woodPanelImageView = nullptr;
    taskProgressBarView = nullptr;
    buildingTitleLabel = petOwnerFrame = nullptr;
    buildingImageFrame = whiteInsetFrame = nullptr;
    subtextLabel = nullptr;
    changeOwnerButtonFrame = nullptr;
    dreamBadgeView = nullptr;
}

// Does the styling that stays the same for the panel's life, then ends with a first refresh for
// everything that depends on the model. Each outlet is checked because the expansion panel sets a
// bare view of its own in loadView() and so can have none of them.
void QVBuildingDetailViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    setBottomCenterForIPad();
    if (woodPanelImageView)
        woodPanelImageView->setImage(UIImage::assetImageNamed("HUD_BusinessSelectPanel"));
    view()->setBackgroundColor(clearColor());
    view()->setUserInteractionEnabled(true);
    if (taskProgressBarView) {
        taskProgressBarView->doOneTimeInit("HUD_Detail_Progress_Bar");
        // Set before the refresh at the end of this method, so that the bar can already reach
        // configure() when it is first refreshed.
        taskProgressBarView->setDelegate(this);
    }
    if (buildingTitleLabel) {
        setAsWhiteBackgroundedTitleBubbleFrame(*buildingTitleLabel);
        buildingTitleLabel->textHorizontalInset = 30;
        buildingTitleLabel->textVerticalInset = 1;
    }
    if (petOwnerFrame) {
        petOwnerFrame->setupForInset(Point { 0, 0 });
        setCompletelyTransparent(*petOwnerFrame);
        petOwnerFrame->useImageAsHighlight = true;
        petOwnerFrame->setButtonDelegate(this);
        petOwnerFrame->isShadowed = false;
    }
    if (buildingImageFrame) {
        buildingImageFrame->setCornerRadius(6);
        setCompletelyTransparent(*buildingImageFrame);
        buildingImageFrame->keepImageProportions = true;
        buildingImageFrame->imageSize = buildingImageFrame->frame().size;
        buildingImageFrame->setBackgroundColor(clearColor());
        buildingImageFrame->imageJustification = 16;
    }
    if (whiteInsetFrame) {
        whiteInsetFrame->setCornerRadius(6);
        // White at an alpha of 120 / 255, about 0.47, so what lies behind the inset shows through.
        whiteInsetFrame->setFrameBackgroundColor(Color { 1, 1, 1, 120 / 255.0f });
    }
    if (changeOwnerButtonFrame) {
        changeOwnerButtonFrame->setupForInset(Point { 0, 0 });
        changeOwnerButtonFrame->setupAsTrainCellButton();
        changeOwnerButtonFrame->borderWidth = 2;
        changeOwnerButtonFrame->setCornerRadius(4);
        changeOwnerButtonFrame->textStyle = 1;
        changeOwnerButtonFrame->borderColor = QVColorDefaultDef::uiColor("categoryCellBorderColor");
        changeOwnerButtonFrame->setFrameBackgroundColor(kGreenButtonColor);
        changeOwnerButtonFrame->isShadowed = false;
        changeOwnerButtonFrame->setButtonDelegate(this);
    }
    // The badge's look and text are fixed here; refreshAll() only shows or hides it.
    if (dreamBadgeView)
        dreamBadgeView->configureForBadgeDef_text(
            QVStoreBadgeDef::getSpecialBadgeDef("dream_building"), text("building.mgmt.dreamBuildingBadge"));
    if (subtextLabel) {
        subtextLabel->setTextColor(blackColor());
        subtextLabel->setBackgroundColor(clearColor());
        subtextLabel->setZFont(QVUIConstants::defaultFontOfSize(12));
        subtextLabel->setNumberOfLines(1);
    }
    buildingChanged();
}

void QVBuildingDetailViewController::viewDidAppear(bool animated)
{
    QVViewController::viewDidAppear(animated);
    m_didViewAppear = true;
}

void QVBuildingDetailViewController::buildingChanged()
{
    refreshAll();
}

// Rereads the whole state on each call instead of tracking what changed, so it may be called at
// any time and repeatedly. Before the view is loaded it does nothing, and viewDidLoad() catches
// up. Overrides call this version first and then adjust its result.
void QVBuildingDetailViewController::refreshAll()
{
    if (!isViewLoaded() || !m_building)
        return;
    // Refreshing can run the subclass's configure(), and the expansion's version may switch the
    // host to another state. This reference keeps the panel alive to the end of the method even if
    // the host lets go of it.
    Ref<QVBuildingDetailViewController> protect(this);
    if (taskProgressBarView)
        taskProgressBarView->refreshAll();
    Ref<QVPetModel> owner = buildingOwner();
    Ref<QVPetDef> ownerDef = owner ? owner->petDef() : nullptr;
    if (petOwnerFrame) {
        petOwnerFrame->setImage(ownerDef ? ownerDef->headIcon() : nullptr);
        // A head without a picture is hidden, whether the owner is missing or only its icon is.
        // buttonClicked() relies on this: a head that can be tapped implies an owner.
        petOwnerFrame->setHidden(!petOwnerFrame->image());
    }
    if (buildingImageFrame) {
        Ref<QVSkinDef> skin = m_building->getSkinDef();
        buildingImageFrame->setImage(skin ? skin->fullSizeImage() : nullptr);
    }
    if (buildingTitleLabel) {
        // "petName" is added only with an owner, and the title key is picked by the same test, so
        // the unowned title must not refer to a pet.
        Value replacements = Value::dictionary({ { "buildingName", m_building->name() } });
        if (owner)
            replacements.set("petName", owner->name());
        buildingTitleLabel->setText(
            text(owner ? "building.mgmt.ownedBuildingTitle" : "building.mgmt.unownedBuildingTitle", replacements));
    }
    if (changeOwnerButtonFrame) {
        changeOwnerButtonFrame->setText(text(owner ? "building.mgmt.changeOwner" : "building.mgmt.assignOwner"));
        // Enabled and hidden are separate answers: a business under construction can show the
        // button while it is disabled.
        changeOwnerButtonFrame->enableButton(changeOwnerButtonEnabled());
        changeOwnerButtonFrame->setHidden(!canChangeOwner());
    }
    if (dreamBadgeView)
        dreamBadgeView->setHidden(!isDreamBuilding());
    if (subtextLabel)
        subtextLabel->setText(getSubtextBlurb());
}

// Collects what a blurb may mention. Without an owner the male pronouns are used and "petName" is
// left out; without a building its name is an empty string.
Value QVBuildingDetailViewController::subtextReplacements() const
{
    Ref<QVPetModel> owner = buildingOwner();
    Value replacements = QVGameUtilities::allGenderPronouns(owner ? owner->male() : true);
    // The pronoun lookup may yield something other than a dictionary; starting from an empty one
    // lets the names below still be set.
    if (!replacements.isDictionary())
        replacements = Value::dictionary();
    replacements.set("buildingName", m_building ? m_building->name() : std::string());
    if (owner)
        replacements.set("petName", owner->name());
    return replacements;
}

// Finds what would hurry the active task, and is asked both when the button is drawn and when it
// is tapped. Time passes between the two, so a hurry button can turn into a plain close by the
// time of the tap.
Ref<LStoreObject> QVBuildingDetailViewController::speedBoostForBuildingTask() const
{
    QVTaskModel* task = activeTask();
    if (!task)
        return {};
    // Construction can be hurried down to its last moment, other tasks only while enough time
    // remains. With a minimum of 30, a task with 20 left gives no item, but a construction with 20
    // left still does. Without a gameplay definition the minimum is 0, which turns away only a
    // negative remaining time.
    if (!m_building->isUnderConstruction()) {
        LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
        const double minimum = gameplay.hasValidGameDefinition() ? gameplay->minimumTaskTimeThatCanBeHurried() : 0;
        if (task->remainingTime() < minimum)
            return {};
    }
    std::optional<std::string> identifier = task->speedBoostStoreObjectId();
    Ref<LStore> store = LStore::sharedStore();
    if (!identifier || !store)
        return {};
    return store->storeObjectForIdentifier(*identifier);
}

void QVBuildingDetailViewController::styleCollectOrCloseButton(QVButtonFrame& button, const std::string& textKey)
{
    button.setupAsTrainCellButton();
    button.setFrameBackgroundColor(kCollectButtonColor);
    button.isShadowed = false;
    button.setText(text(textKey));
}

// The order matters: the badge and the price are set up first, the free text then replaces the
// price's text, and the fitting comes last because it measures the final text against the badge's
// frame. A null item or one without a price leaves the button without a cost, which the intro's
// free upgrade can run into.
void QVBuildingDetailViewController::styleCostButton(
    QVButtonFrame& button, LStoreObject* priced, const std::string& badgeTextKey, bool freeInTutorial)
{
    button.setupBadge_badgeText_offset("hurry", text(badgeTextKey), kBadgeOffset);
    if (priced)
        if (Ref<LStoreAmount> price = priced->price())
            button.setupAsCostButton(*price);
    if (freeInTutorial)
        button.setText(text("tutorial.hurry.button.free"));
    // The badge straddles the button's top edge right of its middle: the price stands left
    // of it, beside the currency icon, so that neither text covers the other.
    fitPriceLeftOfBadge(button);
}

// Shrinks the font in proportion to the overflow. With the badge starting at 40 the room is 40 -
// 13 - 2 = 25, so a text 50 wide in a 12 point font is drawn at 12 * 25 / 50 = 6 points. A text
// that fits keeps its size.
void QVBuildingDetailViewController::fitPriceLeftOfBadge(QVButtonFrame& button)
{
    View* badge = button.viewWithTag(QVButtonFrame::kBadgeTag);
    // Without a badge, or with one that has no width, there is no edge to measure against, so the
    // button's own justification and inset are left alone.
    if (!badge || badge->frame().size.width <= 0)
        return;
    button.textJustification = LFrameJustificationLeft;
    button.textHorizontalInset = kPriceTextInset;
    // A price too long for the room left of the badge ("Free!" in the intro) is drawn
    // smaller, so that it ends where the badge begins.
    const float room = badge->frame().minX() - float(kPriceTextInset) - kPriceBadgeGap;
    Ref<platform::ZFont> font = button.getFont();
    // With no font, no text or no room the size stays as it is. A badge starting at 15 or less
    // leaves no room, and scaling by it would give a zero or negative size.
    if (!font || room <= 0 || button.text().empty())
        return;
    const float width = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        button.text(), *font, platform::Size { 0, 0 }, platform::LineBreakMode::Clip)
                            .width;
    if (width > room)
        button.textSize = font->pointSize() * room / width;
}

// Styles the task button and returns the bar's contents, or nullopt when no task is running, which
// leaves the idle look to the subclass. The cases are tested in the order ready, can be hurried,
// close; taskBoostRequested() tests them in the same order, so change both together or the label
// will promise something the tap does not do.
std::optional<QVTaskProgressBarConfig> QVBuildingDetailViewController::configure(QVButtonFrame& taskButton)
{
    // The same button is restyled on each refresh, so what an earlier state left behind is undone
    // first: the inset and the reduced text size from fitPriceLeftOfBadge(), and a disabled state.
    taskButton.toggleCostButtonSubviews(true);
    taskButton.setupAsTrainCellButton();
    taskButton.textHorizontalInset = 0;
    taskButton.textSize = 0;
    taskButton.isShadowed = false;
    taskButton.enableButton(true);
    QVTaskModel* task = activeTask();
    if (!task)
        return std::nullopt;
    QVTaskProgressBarConfig config;
    config.completionPercentage = task->completionPercentage();
    if (task->readyForCompletion()) {
        config.progressString = text("building.mgmt.taskDone");
        styleCollectOrCloseButton(taskButton, "building.mgmt.taskCollect");
        return config;
    }
    // A task can be past its end without being ready for completion yet; a remaining time of -0.4
    // is then shown as 0.
    config.progressString = QVGameUtilities::formattedStringForTimeInterval(std::max(task->remainingTime(), 0.0));
    if (Ref<LStoreObject> hurry = speedBoostForBuildingTask()) {
        styleCostButton(taskButton, hurry.get(), "global.button.hurry", isHurryTutorialActive());
        return config;
    }
    styleCollectOrCloseButton(taskButton, "building.mgmt.taskButton.close");
    return config;
}

// Returns false only when there is no task, which subclasses take as their cue to act on the idle
// state. With a task it returns true even if the purchase fails or the panel just closes, so that
// no idle action follows.
bool QVBuildingDetailViewController::taskBoostRequested()
{
    Ref<QVBuildingDetailViewController> protect(this);
    // Completing or buying can end the task, switch the host's state and release the panel. The
    // references to panel, task and building keep all three valid until the method returns.
    Ref<QVTaskModel> task(activeTask());
    if (!task)
        return false;
    Ref<QVBuildingModel> building = m_building;
    if (task->readyForCompletion()) {
        // The tutorial is told before the task is completed, while the building still has it as
        // its active task.
        tutorial()->tutorialCompleteBuildingTask(*this);
        building->completeTask();
        return true;
    }
    if (Ref<LStoreObject> hurry = speedBoostForBuildingTask()) {
        QVAnalyticsManager::getInstance()->addButtonClick_fromPage("hurry", pageAnalyticsName());
        if (tryPurchase(*hurry)) {
            // The bought boost first makes the task ready, and only then is the building asked to
            // complete it.
            task->prepForCompletion();
            // The building may have completed the ready task already on being told.
            if (building->activeTask() == task)
                building->completeTask();
        }
        return true;
    }
    // The task can be neither collected nor hurried, for example because too little time remains:
    // the button said close, so the host is sent back to its default state.
    if (m_delegate)
        m_delegate->switchToDefaultState();
    return true;
}

// Returns true when the caller may go ahead with what was to be bought. Otherwise it offers the
// way to more money and returns false at once; the alert's answer comes later and does not resume
// the purchase.
bool QVBuildingDetailViewController::tryPurchase(LStoreObject& object)
{
    // During the hurry tutorial the purchase counts as made without the store being asked, which
    // matches the free text on the button.
    if (isHurryTutorialActive())
        return true;
    LStorePurchaseContext context;
    if (object.canPurchaseWithContext(context)) {
        object.purchaseWithContext(context);
        return true;
    }
    Ref<LStoreAmount> price = object.price();
    Ref<QVAlertViewVC> alert
        = QVAlertViewVC::configureForOutOfMoney(price ? price->currencyIdentifier() : std::string());
    // The alert can outlast the panel, so its block holds only a weak reference. The delegate is
    // read when OK is clicked, not now, because the host may have cleared it by then.
    Weak<QVBuildingDetailViewController> weakSelf(this);
    alert->setOkClickedBlock([weakSelf] {
        if (Ref<QVBuildingDetailViewController> self = weakSelf.lock())
            if (self->m_delegate)
                self->m_delegate->switchToAddMoneyState();
    });
    if (LViewController* stack = menuStackVc())
        stack->pushMenuViewController(*alert);
    return false;
}

// Tells the two buttons apart by identity and ignores any other frame. The tutorial is asked for
// permission only when the pet's head was tapped, since the test for the frame comes first.
void QVBuildingDetailViewController::buttonClicked(QVButtonFrame& frame)
{
    Ref<QVBuildingDetailViewController> protect(this);
    if (&frame == changeOwnerButtonFrame.get()) {
        changeOwnerClicked();
        return;
    }
    if (&frame != petOwnerFrame.get() || !tutorial()->tutorialShouldAllowPetOwnerClick(*this))
        return;
    Ref<QVPetModel> owner = buildingOwner();
    QV_ASSERT(owner, "Clicked owner button when no image was set!");
    // A host that shows no pet bios makes the tap do nothing, and the tutorial is then not told of
    // it either.
    if (!m_delegate || !m_delegate->respondsToSwitchToPetBioState())
        return;
    // Reported before the switch, since the switch may take this panel off the screen.
    tutorial()->tutorialPetOwnerClicked(*this);
    m_delegate->switchToPetBioState(*owner);
}

// ---- house

QV_DEFINE_CLASS(QVHousingDetailViewController, QVBuildingDetailViewController, builder)
{
    detailOutlet(builder, "upgradeBackgroundView", &QVHousingDetailViewController::upgradeBackgroundView);
    detailOutlet(builder, "upgradeButton", &QVHousingDetailViewController::upgradeButton);
}

QVHousingDetailViewController::QVHousingDetailViewController() = default;

QVHousingDetailViewController::~QVHousingDetailViewController()
{
    if (m_observedOccupant)
        m_observedOccupant->removeModelObserver(*this);
}

// The building must be a QVHousingModel, which housing() asserts right away rather than at the
// first refresh. The tutorial is told last, when the panel already has its building and its
// observers.
Ref<QVHousingDetailViewController> QVHousingDetailViewController::initWithBuilding(QVBuildingModel* building)
{
    Ref<QVHousingDetailViewController> panel = makeRef<QVHousingDetailViewController>();
    panel->setBuilding(building);
    panel->housing();
    if (Ref<QVPetModel> occupant = panel->housing().occupant()) {
        // Remembers the pet that lived here when the panel was made, so that the destructor
        // unsubscribes from that same pet even if the house has another occupant by then.
        panel->m_observedOccupant = occupant;
        occupant->addModelObserver_selector(*panel, &QVHousingDetailViewController::petChanged);
    }
    tutorial()->tutorialInit(*panel);
    return panel;
}

QVHousingModel& QVHousingDetailViewController::housing() const
{
    auto* house = dynamic_cast<QVHousingModel*>(building());
    QV_ASSERT(house, "Unexpected class type!");
    return *house;
}

void QVHousingDetailViewController::petChanged(Notification&)
{
    // Title, head, blurb, dream badge and task button all depend on the occupant, so a change in
    // the pet calls for a full refresh.
    refreshAll();
}

void QVHousingDetailViewController::resetIBOutlets()
{
    QVBuildingDetailViewController::resetIBOutlets();
    upgradeBackgroundView = nullptr;
    upgradeButton = nullptr;
}

Ref<QVPetModel> QVHousingDetailViewController::buildingOwner() const
{
    return housing().occupant();
}

bool QVHousingDetailViewController::isDreamBuilding() const
{
    Ref<QVPetModel> occupant = housing().occupant();
    return occupant && occupant->hasDreamHouse();
}

// The first matching case wins, so construction hides everything about the pet. The last case
// covers both a pet still on its way and a house without an occupant. A settled pet without a
// dream house gets "happyAtHome" or "wantsDreamHouse", by the same test that decides whether the
// button offers the upgrade.
std::string QVHousingDetailViewController::getSubtextBlurb() const
{
    Ref<QVPetModel> occupant = housing().occupant();
    std::string key;
    if (housing().isUnderConstruction())
        key = "building.mgmt.blurb.houseUnderConstruction";
    else if (occupant && occupant->finishedMovingIn() && isDreamBuilding())
        key = "building.mgmt.blurb.hasDreamHouse";
    else if (occupant && occupant->finishedMovingIn())
        key = offersNoUpgrade() ? "building.mgmt.blurb.happyAtHome" : "building.mgmt.blurb.wantsDreamHouse";
    else
        key = "building.mgmt.blurb.petMovingIntoHouse";
    return text(key, subtextReplacements());
}

bool QVHousingDetailViewController::isHurryTutorialActive() const
{
    // The hooks take a non-const panel, while this query is const for its callers; hence the cast.
    return tutorial()->isHurryTutorialActive(const_cast<QVHousingDetailViewController&>(*this));
}

void QVHousingDetailViewController::igcComplete()
{
    tutorial()->igcComplete(*this);
}

std::optional<std::string> QVHousingDetailViewController::replacementStringForString(const std::string& key)
{
    return tutorial()->replacementStringForString(*this, key);
}

void QVHousingDetailViewController::viewDidLoad()
{
    // Has to come before the base call, which ends in refreshAll() and thereby in
    // tutorialRefreshAll(): the tutorial hears of the loading before its first refresh.
    tutorial()->tutorialViewWillLoad(*this);
    QVBuildingDetailViewController::viewDidLoad();
}

void QVHousingDetailViewController::viewDidAppear(bool animated)
{
    QVBuildingDetailViewController::viewDidAppear(animated);
    tutorial()->tutorialViewDidAppear(*this);
}

void QVHousingDetailViewController::refreshAll()
{
    QVBuildingDetailViewController::refreshAll();
    if (isViewLoaded())
        tutorial()->tutorialRefreshAll(*this);
}

// Keeps the base's answer for a running task and otherwise picks one of four idle states: pet not
// settled, already a dream house, no upgrade on offer, upgrade for sale. Only the last gives the
// button a price and a badge; the others close the panel. The bar stands at 0 where something is
// still to come and at 1 where nothing is.
std::optional<QVTaskProgressBarConfig> QVHousingDetailViewController::configure(QVButtonFrame& taskButton)
{
    std::optional<QVTaskProgressBarConfig> config = QVBuildingDetailViewController::configure(taskButton);
    if (!config) {
        config = QVTaskProgressBarConfig {};
        Ref<QVPetModel> occupant = housing().occupant();
        if (!occupant || !occupant->finishedMovingIn()) {
            config->completionPercentage = 0;
            config->progressString = text("building.mgmt.progressBarPetInTransit");
            styleCollectOrCloseButton(taskButton, "building.mgmt.taskButton.close");
        } else if (isDreamBuilding()) {
            config->completionPercentage = 1;
            config->progressString = text("building.mgmt.progressBarHouseUpgradedPrompt");
            styleCollectOrCloseButton(taskButton, "building.mgmt.taskButton.close");
        } else if (offersNoUpgrade()) {
            // A pet without a house dream (or one whose upgrade is not for sale) is not
            // offered an upgrade it cannot buy.
            config->completionPercentage = 1;
            config->progressString = text("building.mgmt.progressBarHappyAtHome");
            styleCollectOrCloseButton(taskButton, "building.mgmt.taskButton.close");
        } else {
            config->completionPercentage = 0;
            config->progressString = text("building.mgmt.progressBarUpgradeHousePrompt");
            Ref<LStore> store = LStore::sharedStore();
            const std::string costItem = housing().getDreamHouseUpgradeCostItem();
            Ref<LStoreObject> cost = store && !costItem.empty() ? store->storeObjectForIdentifier(costItem) : nullptr;
            styleCostButton(
                taskButton, cost.get(), "building.mgmt.startDreamHouseUpgradeBadge", isHurryTutorialActive());
        }
    }
    // Applied after all cases, so the tutorial can block the button whatever it shows; it can only
    // disable it, never enable it. taskBoostRequested() asks the same hook again when the tap
    // arrives.
    if (config->enabled && !tutorial()->tutorialShouldAllowTaskBoost(*this))
        config->enabled = false;
    return config;
}

// The hurry tutorial is tested first because its upgrade is free and needs no store item. Outside
// it, an upgrade is offered only if the house can take one, the store exists, and the cost item is
// named and found there.
bool QVHousingDetailViewController::offersNoUpgrade() const
{
    if (isHurryTutorialActive())
        return false;
    if (!housing().canUpgradeToDreamHouse())
        return true;
    Ref<LStore> store = LStore::sharedStore();
    const std::string costItem = housing().getDreamHouseUpgradeCostItem();
    return !store || costItem.empty() || !store->storeObjectForIdentifier(costItem);
}

// Asks the base first and goes on to the dream house only when no task is running. A tap the
// tutorial does not allow counts as handled and changes nothing.
bool QVHousingDetailViewController::taskBoostRequested()
{
    Ref<QVHousingDetailViewController> protect(this);
    if (!tutorial()->tutorialShouldAllowTaskBoost(*this))
        return true;
    tutorial()->tutorialTaskBoostRequested(*this);
    const bool handled = QVBuildingDetailViewController::taskBoostRequested();
    if (handled)
        return handled;
    Ref<QVHousingModel> house(housing());
    // Both tests are needed: during the hurry tutorial offersNoUpgrade() returns false before it
    // looks at the house, so the first test is what stops an upgrade the house cannot take.
    if (!house->canUpgradeToDreamHouse() || offersNoUpgrade()) {
        if (delegate() && tutorial()->tutorialCanCloseHousingDetailView(*this))
            delegate()->switchToDefaultState();
        return false;
    }
    Ref<LStore> store = LStore::sharedStore();
    const std::string costItem = house->getDreamHouseUpgradeCostItem();
    Ref<LStoreObject> cost = store && !costItem.empty() ? store->storeObjectForIdentifier(costItem) : nullptr;
    // A free upgrade in the intro needs no store item.
    const bool bought = cost ? tryPurchase(*cost) : isHurryTutorialActive();
    if (bought)
        house->upgradeToDreamHouse();
    return handled;
}

// ---- business

QV_DEFINE_CLASS(QVBusinessDetailViewController, QVBuildingDetailViewController, builder)
{
    (void)builder;
}

QVBusinessDetailViewController::QVBusinessDetailViewController() = default;

Ref<QVBusinessDetailViewController> QVBusinessDetailViewController::initWithBuilding(QVBuildingModel* building)
{
    Ref<QVBusinessDetailViewController> panel = makeRef<QVBusinessDetailViewController>();
    panel->setBuilding(building);
    // Called only for its assertion, so that a building of another type is caught at creation.
    panel->business();
    tutorial()->tutorialInit(*panel);
    return panel;
}

QVBusinessModel& QVBusinessDetailViewController::business() const
{
    auto* business = dynamic_cast<QVBusinessModel*>(building());
    QV_ASSERT(business, "Unexpected class type!");
    return *business;
}

// The same button hurries two different things, the construction or the running product, and a
// click is reported under a separate page for each.
std::string QVBusinessDetailViewController::pageAnalyticsName() const
{
    return business().isUnderConstruction() ? "business" : "shift";
}

Ref<QVPetModel> QVBusinessDetailViewController::buildingOwner() const
{
    return business().owner();
}

bool QVBusinessDetailViewController::isDreamBuilding() const
{
    Ref<QVPetModel> owner = business().owner();
    return owner && owner->hasDreamBusiness();
}

bool QVBusinessDetailViewController::changeOwnerButtonEnabled() const
{
    // An owner can be assigned only once the business is built; until then the button, if shown,
    // is disabled.
    return !business().isUnderConstruction();
}

bool QVBusinessDetailViewController::canChangeOwner() const
{
    return tutorial()->tutorialShouldHandleChangeOwnerClick(const_cast<QVBusinessDetailViewController&>(*this));
}

// Construction comes before ownership, as the owner cannot be changed yet. An owned business
// counts as wanted or dreamt of by its present owner, so a change of owner can change the blurb.
std::string QVBusinessDetailViewController::getSubtextBlurb() const
{
    std::string key;
    if (business().isUnderConstruction())
        key = "building.mgmt.blurb.businessUnderConstruction";
    else if (business().owner())
        key = isDreamBuilding() ? "building.mgmt.blurb.hasDreamBusiness" : "building.mgmt.blurb.wantsDreamBusiness";
    else
        key = "building.mgmt.blurb.noBusinessOwner";
    return text(key, subtextReplacements());
}

bool QVBusinessDetailViewController::isHurryTutorialActive() const
{
    return tutorial()->isHurryTutorialActive(const_cast<QVBusinessDetailViewController&>(*this));
}

// Reached from the change-owner button and, for a business without task and owner, from the task
// button. The delegate is stored as its base type, so the cast finds out whether the host can
// handle a change of owner. If it cannot, only the tutorial is told.
void QVBusinessDetailViewController::changeOwnerClicked()
{
    // The host may replace this panel in answer to the call, and the tutorial hook still needs it
    // afterwards.
    Ref<QVBusinessDetailViewController> protect(this);
    if (auto* host = dynamic_cast<QVBusinessDetailVCDelegate*>(delegate()))
        host->changeOwnerClicked();
    tutorial()->tutorialChangeOwnerClicked(*this);
}

void QVBusinessDetailViewController::viewDidAppear(bool animated)
{
    QVBuildingDetailViewController::viewDidAppear(animated);
    tutorial()->tutorialViewDidAppear(*this);
}

void QVBusinessDetailViewController::refreshAll()
{
    QVBuildingDetailViewController::refreshAll();
    if (isViewLoaded())
        tutorial()->tutorialRefreshAll(*this);
}

std::optional<QVTaskProgressBarConfig> QVBusinessDetailViewController::configure(QVButtonFrame& taskButton)
{
    std::optional<QVTaskProgressBarConfig> config = QVBuildingDetailViewController::configure(taskButton);
    if (!config) {
        // A business with an owner always runs a product; without one it waits for one.
        QV_ASSERT(!business().hasOwner(), "Unexpected case!");
        config = QVTaskProgressBarConfig {};
        config->progressString = text("buliding.mgmt.progressBarBusinessNoOwner");
        config->completionPercentage = 0;
        // Only colour and text are set here, because the base has already reset the button before
        // it found no task.
        taskButton.setFrameBackgroundColor(kGreenButtonColor);
        taskButton.setText(text("building.mgmt.assignOwner"));
    }
    // Also covers a running task, so the tutorial can block hurrying and collecting as well as
    // assigning an owner.
    if (!tutorial()->tutorialShouldAllowBusinessToBoostTask(*this))
        config->enabled = false;
    return config;
}

bool QVBusinessDetailViewController::taskBoostRequested()
{
    Ref<QVBusinessDetailViewController> protect(this);
    if (!tutorial()->tutorialShouldAllowBusinessToBoostTask(*this))
        return true;
    tutorial()->tutorialTaskBoostRequested(*this);
    const bool handled = QVBuildingDetailViewController::taskBoostRequested();
    // No task and no owner is the state in which the button reads "assign owner", so the tap does
    // what the change-owner button does.
    if (!handled && !business().hasOwner())
        changeOwnerClicked();
    return handled;
}

// ---- expansion plot

QV_DEFINE_CLASS(QVExpansionDetailViewController, QVBuildingDetailViewController, builder)
{
    (void)builder;
}

QVExpansionDetailViewController::QVExpansionDetailViewController() = default;

// Keeps the plot twice, as the base's building and under its own type, so expansion() needs no
// cast. Both references must name the same object. Unlike the other two factories, this one does
// not involve the tutorial.
Ref<QVExpansionDetailViewController> QVExpansionDetailViewController::initWithExpansion(QVTownExpansion* expansion)
{
    Ref<QVExpansionDetailViewController> panel = makeRef<QVExpansionDetailViewController>();
    panel->setBuilding(expansion);
    panel->m_expansion = Ref<QVTownExpansion>(expansion);
    return panel;
}

void QVExpansionDetailViewController::loadView()
{
    // No panel of its own: the clearing shows on the plot.
    setView(makeRef<LInvisibleView>(Rect::make(0, 0, 480, 320)).get());
}

void QVExpansionDetailViewController::viewDidLoad()
{
    QVBuildingDetailViewController::viewDidLoad();
}

std::string QVExpansionDetailViewController::getSubtextBlurb() const
{
    return text("expansion.subtext.blurb");
}

void QVExpansionDetailViewController::refreshAll()
{
    // The base must run first: it fills in the skin's picture and the ordinary building title,
    // which are then replaced by the plot's own. In the other order the base would overwrite them.
    QVBuildingDetailViewController::refreshAll();
    if (buildingImageFrame) {
        buildingImageFrame->imageVerticalInset = -7;
        buildingImageFrame->setImage(UIImage::assetImageNamed("Expansions"));
    }
    if (petOwnerFrame)
        petOwnerFrame->setHidden(true);
    if (buildingTitleLabel)
        buildingTitleLabel->setText(text("expansion.detail.title"));
}

// A running clearing is shown as the base has it. Without a task there is nothing left to show, so
// the panel asks its host to close it. This makes the method more than a query: calling it on an
// idle plot changes the host's state.
std::optional<QVTaskProgressBarConfig> QVExpansionDetailViewController::configure(QVButtonFrame& taskButton)
{
    std::optional<QVTaskProgressBarConfig> config = QVBuildingDetailViewController::configure(taskButton);
    if (config)
        return config;
    config = QVTaskProgressBarConfig {};
    config->completionPercentage = 1;
    styleCollectOrCloseButton(taskButton, "building.mgmt.taskButton.close");
    if (delegate())
        delegate()->switchToDefaultState();
    return config;
}

// Closes the panel as soon as the boost is bought. The base's taskBoostRequested() calls this and
// completes the task only after it returns, so the host has already switched by then; the
// references held there keep the panel and the task alive meanwhile.
bool QVExpansionDetailViewController::tryPurchase(LStoreObject& object)
{
    const bool bought = QVBuildingDetailViewController::tryPurchase(object);
    if (bought && delegate())
        delegate()->switchToDefaultState();
    return bought;
}
