/*
 * Builds and fills the rows of the pet book: pet heads, dreams, vacations, the bio card, the
 * checklist and the all-dreams reward. A create() loads the cell's layout, binds its outlets and
 * runs a one-time set-up that replaces missing outlets and styles them; the setup methods then put
 * a pet or dream into the cell and can be called again on a reused one. Dream rows observe their
 * dream and redraw progress and check mark when it changes. Vacation rows refine those steps
 * through overrides and also listen for mission updates, while the remaining cells show what was
 * true when they were last set up.
 */
#include "screens/travel/petbook/QVPetBookCells.h"

#include "game/store/catalogue/LStoreObject.h"
#include "platform/foundation/LogGroups.h"
#include "screens/travel/trains/QVTravelScreenSupport.h"

#include "base/core/LLogMacro.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVCourierMissionBucketDef.h"
#include "game/model/definitions/QVCourierMissionDef.h"
#include "game/model/definitions/QVDreamDef.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/events/QVGameNotifications.h"
#include "game/model/saved/QVDefinitionRef.h"
#include "game/model/saved/QVIncrementalDreamModel.h"
#include "game/model/saved/QVPetModel.h"
#include "game/model/saved/QVPlayerModel.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreObject.h"
#include "game/store/catalogue/LStorePurchaseContext.h"
#include "game/store/definitions/QVStoreBadgeDef.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LUIReward.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Layout.h"
#include "view/uilib/LFramePresets.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"

#include <set>

using namespace platform;
using QVTravelScreens::rgb;

namespace {

const Color kProgressTrack = rgb(0, 56, 77);
const Color kProgressFill = rgb(0, 188, 90);
const Color kCallToActionGreen = rgb(0, 189, 90);
const Color kHalfBlack = rgb(0, 0, 0, 128);

void setAsset(ImageView& view, const std::string& asset)
{
    view.setImage(UIImage::assetImageNamed(asset));
}

void styleLabel(QVFontLabel& label, int32_t style, const Color& color)
{
    label.setZFont(LFrame::fontForStyle(style));
    label.setTextColor(color);
}

// A cell from the layout of its name, whose root is the cell's class: its outlets set and
// the layout's views moved into the content view, in their order, so that what the cell
// adds later (check marks, the tap hint) sits above them. A bundle without a usable layout
// gives a bare cell (logged) whose setup makes the missing outlets empty.
template <typename Cell> Ref<Cell> cellFromLayout()
{
    // The loader finds classes by the names in the layout, so the widgets and the cell's own class
    // have to be registered before it runs.
    QVWidgetClasses::registerAll();
    Cell::staticClass();
    Expected<LoadedLayout> loaded = LayoutLoader::loadNamed(Cell::kNibName, nullptr);
    Ref<Cell> cell = loaded ? dynamicRefCast<Cell>(loaded->root) : nullptr;
    // Two failures end here: a layout that did not load, logged with the loader's own message, and
    // one whose root is not a Cell.
    if (!cell) {
        LLOG_ERROR(LogGroup::PetBook, "%@",
            loaded ? std::string(Cell::kNibName) + ": the layout's root is of another class"
                   : loaded.error().localizedDescription());
        return makeRef<Cell>();
    }
    // The layout's top views are those that hold its outlets.
    std::set<View*> laidOut;
    // From each outlet the loop climbs to the ancestor that sits directly in the cell. A label
    // inside a progress bar inside the cell climbs one step, to the bar, so the bar is moved with
    // the label still in it. The set keeps a top view once even if several outlets share it.
    for (const auto& [name, view] : loaded->outlets) {
        View* top = view.get();
        while (top && top->superview() != cell.get())
            top = top->superview();
        // A view outside the cell's tree climbs to null and is left where it is. The content view
        // is skipped because it cannot be moved into itself; outlets already inside it are in
        // their place.
        if (top && top != &cell->contentView())
            laidOut.insert(top);
        // Sets the member through the property that cellOutlet declared, so the name there has to
        // match the outlet's name in the layout.
        setValueForKey(*cell, name, Value(Ref<Object>(view)));
    }
    // The set is ordered by address, so the cell's own child list supplies the drawing order. The
    // views are gathered first and moved afterwards because moving one takes it out of the list
    // being walked.
    std::vector<Ref<View>> inOrder;
    for (const Ref<View>& child : cell->subviews())
        if (laidOut.count(child.get()))
            inOrder.push_back(child);
    for (const Ref<View>& child : inOrder)
        cell->contentView().addSubview(*child);
    return cell;
}

// An outlet the layout did not give: logged, and made empty so that the cell still works.
template <typename V> void ensureCellOutlet(Ref<V>& outlet, const char* name, View& parent)
{
    // Set-up code dereferences its outlets without testing them, which holds just because this
    // call came first. A parent that is itself an outlet has to be ensured before the child that
    // goes into it.
    if (outlet)
        return;
    LLOG_ERROR(LogGroup::PetBook, "The cell's layout gives no %@", std::string(name));
    outlet = makeRef<V>(Rect {});
    parent.addSubview(*outlet);
}

// Declares a member as a named property, with which cellFromLayout can set it by the outlet's
// name.
template <typename Owner, typename T>
void cellOutlet(ClassBuilder<Owner>& builder, const char* name, Ref<T> Owner::*member)
{
    builder.property(
        name, [member](Owner& owner) { return owner.*member; },
        [member](Owner& owner, Ref<T> value) { owner.*member = std::move(value); });
}

void styleProgress(LProgressFrame& progress)
{
    progress.setCornerRadius(6);
    progress.setFrameBackgroundColor(kProgressTrack);
    // Both ends of the fill get the same colour, so the bar is flat rather than shaded.
    progress.progressTopColor = kProgressFill;
    progress.progressBottomColor = kProgressFill;
    progress.borderWidth = 2;
    progress.borderColor = whiteColor();
}

// The pet's first dream of the type (1 house, 2 business).
Ref<QVDreamModel> firstDream(const QVPetModel& pet, uint32_t type)
{
    // The type is passed as a mask, and the first match in the pet's own order wins. Null when the
    // pet has no such dream.
    std::vector<Ref<QVDreamModel>> dreams = pet.getDreamsForMask(type);
    return dreams.empty() ? nullptr : dreams.front();
}

} // namespace

// ---- pet row

QV_DEFINE_CLASS(QVPetBookHeadCell, platform::TableViewCell, builder)
{
    // The classes its layout names, registered with it.
    QVWidgetClasses::registerAll();
    cellOutlet(builder, "backgroundImage", &QVPetBookHeadCell::m_backgroundImage);
    cellOutlet(builder, "petIconFrame", &QVPetBookHeadCell::m_petIconFrame);
    cellOutlet(builder, "petIcon", &QVPetBookHeadCell::m_petIcon);
    cellOutlet(builder, "dreamProgress", &QVPetBookHeadCell::m_dreamProgress);
    cellOutlet(builder, "badgeFrame", &QVPetBookHeadCell::m_badgeFrame);
    cellOutlet(builder, "label", &QVPetBookHeadCell::m_label);
}

QVPetBookHeadCell::QVPetBookHeadCell()
    : TableViewCell(TableViewCellStyle::Default, kNibName)
{
    setFrame(Rect::make(0, 0, 150, kRowHeight));
}

Ref<QVPetBookHeadCell> QVPetBookHeadCell::create()
{
    // The outlets have to be bound before setupCell runs: it puts empty views in place of those
    // still missing, and its guard keeps it from running a second time to correct that.
    Ref<QVPetBookHeadCell> cell = cellFromLayout<QVPetBookHeadCell>();
    cell->setupCell();
    return cell;
}

void QVPetBookHeadCell::setupCell()
{
    // The methods that fill the cell call this first, so they also work on a cell that was not
    // made by create(). The flag keeps the styling and the added views to one pass.
    if (m_didSetup)
        return;
    m_didSetup = true;
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(clearColor());
    View& content = contentView();
    // Each missing view is added on top of the ones before it, so in a bare cell the background
    // lies lowest and the badge highest.
    ensureCellOutlet(m_backgroundImage, "backgroundImage", content);
    ensureCellOutlet(m_petIconFrame, "petIconFrame", content);
    ensureCellOutlet(m_petIcon, "petIcon", content);
    ensureCellOutlet(m_dreamProgress, "dreamProgress", content);
    ensureCellOutlet(m_label, "label", content);
    ensureCellOutlet(m_badgeFrame, "badgeFrame", content);
    m_backgroundImageName = "PetBook_WoodPanel_2";
    setAsset(*m_backgroundImage, m_backgroundImageName);
    setAsset(*m_petIconFrame, "PetBook_PetHead_Box");
    styleProgress(*m_dreamProgress);
    styleLabel(*m_label, 9, whiteColor());
    LFramePresets::setupAsBadgeFrame(*m_badgeFrame, Color { 0.85f, 0.1f, 0.1f, 1 });
    m_badgeFrame->setHidden(true);
}

void QVPetBookHeadCell::setSelected_animated(bool selected, bool animated)
{
    TableViewCell::setSelected_animated(selected, animated);
    // Selection does not run the set-up, so the frame may still be missing here.
    if (m_petIconFrame)
        m_petIconFrame->setImage(
            UIImage::assetImageNamed(selected ? "PetBook_PetHead_Box_Selected" : "PetBook_PetHead_Box"));
}

// Turns a reused cell back into a pet row after setupForBuyMorePets. The progress bar stays hidden
// until setProgress is called, and the badge keeps its last state until setBadgeNumber, so a
// reused cell needs all three calls.
void QVPetBookHeadCell::setupForPet_index(QVPetModel& pet, int32_t index)
{
    setupCell();
    // Index 0 gets the panel of the first row; a negative index is treated the same way.
    m_backgroundImageName = index <= 0 ? "PetBook_WoodPanel_1" : "PetBook_WoodPanel_2";
    m_backgroundImage->setImage(UIImage::assetImageNamed(m_backgroundImageName));
    Ref<QVPetDef> def = pet.petDef();
    m_petIcon->setImage(def ? def->headIcon() : nullptr);
    m_petIcon->setHidden(false);
    m_petIconFrame->setHidden(false);
    m_label->setHidden(true);
}

void QVPetBookHeadCell::setProgress(float progress)
{
    setupCell();
    m_petIcon->setHidden(false);
    m_dreamProgress->setHidden(false);
    m_dreamProgress->setProgress(progress);
    m_dreamProgress->setNeedsDisplay();
}

void QVPetBookHeadCell::setBadgeNumber(int32_t number)
{
    setupCell();
    // Zero hides the badge and leaves its old text alone. Any other number, a negative one
    // included, is shown.
    m_badgeFrame->setHidden(number == 0);
    if (number != 0)
        LFramePresets::refreshBadgeNumber(*m_badgeFrame, number);
}

// Shows just the panel and its text. The pet's icon, box, bar and badge are hidden explicitly
// because a reused cell may still show those of a pet.
void QVPetBookHeadCell::setupForBuyMorePets()
{
    setupCell();
    m_backgroundImageName = "PetBook_WoodPanel_2";
    m_backgroundImage->setImage(UIImage::assetImageNamed(m_backgroundImageName));
    m_petIcon->setHidden(true);
    m_petIconFrame->setHidden(true);
    m_dreamProgress->setHidden(true);
    m_label->setHidden(false);
    m_label->setText(LStringTable::sharedStrings()->stringForKey("petbook.getmorepets"));
    setBadgeNumber(0);
}

// ---- dream row

QV_DEFINE_CLASS(QVPetBookGoalCell, platform::TableViewCell, builder)
{
    // The classes its layout names, registered with it.
    QVWidgetClasses::registerAll();
    cellOutlet(builder, "backgroundImageView", &QVPetBookGoalCell::m_backgroundImageView);
    cellOutlet(builder, "title", &QVPetBookGoalCell::m_title);
    cellOutlet(builder, "incrementalTitle", &QVPetBookGoalCell::m_incrementalTitle);
    cellOutlet(builder, "rewardFrame", &QVPetBookGoalCell::m_rewardFrame);
    cellOutlet(builder, "rewardFrame2", &QVPetBookGoalCell::m_rewardFrame2);
    cellOutlet(builder, "rewardIcon", &QVPetBookGoalCell::m_rewardIcon);
    cellOutlet(builder, "rewardIcon2", &QVPetBookGoalCell::m_rewardIcon2);
    cellOutlet(builder, "callToActionFrame", &QVPetBookGoalCell::m_callToActionFrame);
    cellOutlet(builder, "checkBox", &QVPetBookGoalCell::m_checkBox);
    cellOutlet(builder, "dreamIcon", &QVPetBookGoalCell::m_dreamIcon);
    cellOutlet(builder, "progressFrame", &QVPetBookGoalCell::m_progressFrame);
    cellOutlet(builder, "progressLabel", &QVPetBookGoalCell::m_progressLabel);
}

QVPetBookGoalCell::QVPetBookGoalCell()
    : QVPetBookGoalCell(kNibName)
{
}

// Lets a subclass pass a reuse identifier of its own, as the vacation row does with its layout
// name, while both share the same starting size.
QVPetBookGoalCell::QVPetBookGoalCell(const std::string& reuseIdentifier)
    : TableViewCell(TableViewCellStyle::Default, reuseIdentifier)
{
    setFrame(Rect::make(0, 0, 300, kRowHeight));
}

Ref<QVPetBookGoalCell> QVPetBookGoalCell::create()
{
    Ref<QVPetBookGoalCell> cell = cellFromLayout<QVPetBookGoalCell>();
    cell->setupCell();
    return cell;
}

QVPetBookGoalCell::~QVPetBookGoalCell()
{
    // The dream can outlive the row, so the row leaves its observers before it is gone.
    stopObservingDream();
}

void QVPetBookGoalCell::stopObservingDream()
{
    // Leaves m_dream set on purpose of its callers: one replaces it straight away and the other is
    // the destructor. Before the first dream there is nothing to leave.
    if (m_dream)
        m_dream->removeModelObserver(*this);
}

void QVPetBookGoalCell::setupCell()
{
    if (m_didSetup)
        return;
    m_didSetup = true;
    setBackgroundColor(clearColor());
    View& content = contentView();
    ensureCellOutlet(m_backgroundImageView, "backgroundImageView", content);
    ensureCellOutlet(m_checkBox, "checkBox", content);
    ensureCellOutlet(m_dreamIcon, "dreamIcon", content);
    ensureCellOutlet(m_title, "title", content);
    ensureCellOutlet(m_incrementalTitle, "incrementalTitle", content);
    ensureCellOutlet(m_progressFrame, "progressFrame", content);
    // The label goes inside the bar, so hiding the bar for a dream without steps hides the label
    // too. The bar has to exist by now, as it is dereferenced as the parent.
    ensureCellOutlet(m_progressLabel, "progressLabel", *m_progressFrame);
    ensureCellOutlet(m_rewardFrame, "rewardFrame", content);
    ensureCellOutlet(m_rewardFrame2, "rewardFrame2", content);
    // Added after the reward frames so that icons made here are drawn above them.
    ensureCellOutlet(m_rewardIcon, "rewardIcon", content);
    ensureCellOutlet(m_rewardIcon2, "rewardIcon2", content);
    setAsset(*m_backgroundImageView, "PetBook_Pet_Window_2");
    setAsset(*m_checkBox, "PetBook_CheckBox");
    QVFramePresets::setupAsPetBookDreamTitle(*m_title);
    QVFramePresets::setupAsPetBookDreamTitle(*m_incrementalTitle);
    QVFramePresets::setupAsPetBookProgressFrame(*m_progressFrame);
    styleLabel(*m_progressLabel, 9, whiteColor());
    // Both reward slots get the same look, so that setupRewardsForDream has only text, picture and
    // visibility to set.
    for (LFrame* frame : { m_rewardFrame.get(), m_rewardFrame2.get() }) {
        frame->borderWidth = 0;
        frame->textColor = whiteColor();
        frame->setCornerRadius(3);
        frame->textJustification = 34;
        frame->textHorizontalInset = 25;
        frame->textStyle = 2;
        frame->setFrameBackgroundColor(kHalfBlack);
    }
    // A layout may leave the button out.
    if (m_callToActionFrame) {
        m_callToActionFrame->borderWidth = 2;
        m_callToActionFrame->textColor = whiteColor();
        m_callToActionFrame->setCornerRadius(3);
        m_callToActionFrame->textJustification = 33;
        m_callToActionFrame->textStyle = 2;
        m_callToActionFrame->setFrameBackgroundColor(kCallToActionGreen);
        m_callToActionFrame->borderColor = whiteColor();
    }
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    LDefinitionProxy<QVGameplayDefaultDef> defaults = QVGameplayDefaultDef::getDefault();
    // The tap hint is for players below a level limit: with a limit of 5, level 4 gets it and
    // level 5 does not. The level is read once, at set-up, so a cell keeps its hint if the player
    // rises later. Without the hint m_badgeView stays null, and code that uses it tests for that.
    if (player && defaults.hasValidGameDefinition() && player->level() < defaults->petBookTapHintMaxLevel()) {
        m_badgeView = makeRef<QVBadgeView>(Rect::make(54, 4, 65, 30));
        Ref<QVStoreBadgeDef> badge = QVStoreBadgeDef::definition("PetBookDreamBadge");
        m_badgeView->configureForBadgeDef_text(badge, LStringTable::sharedStrings()->stringForKey("petbook.tap"));
        m_badgeView->setHidden(false);
        content.addSubview(*m_badgeView);
    }
}

QVFontLabel* QVPetBookGoalCell::activeTitle() const
{
    // Chosen by the current dream, so the answer can change with each setupTitleForDream. Before
    // any dream it is the plain title.
    return m_dream && m_dream->isIncremental() ? m_incrementalTitle.get() : m_title.get();
}

void QVPetBookGoalCell::setupTitleForDream(QVDreamModel& dream)
{
    setupCell();
    // The row leaves the old dream while m_dream still names it, then stores and observes the new
    // one. Given the same dream twice, it is removed and added again, so one change does not call
    // the row twice.
    stopObservingDream();
    m_dream = Ref<QVDreamModel>(dream);
    dream.addModelObserver_selector(*this, &QVPetBookGoalCell::dreamChanged);
    bool incremental = dream.isIncremental();
    m_title->setHidden(incremental);
    m_incrementalTitle->setHidden(!incremental);
    m_progressFrame->setHidden(!incremental);
    // activeTitle reads m_dream, so this has to come after the new dream is stored.
    activeTitle()->setText(dream.dreamTitle());
    // Observers hear of changes, not of the state at the start, so the first drawing is asked for
    // here.
    dreamChanged();
}

void QVPetBookGoalCell::dreamChanged()
{
    if (!m_dream)
        return;
    // Only a dream with counted steps has a bar to fill; the check mark below is refreshed for
    // both kinds.
    if (auto* incremental = dynamic_cast<QVIncrementalDreamModel*>(m_dream.get())) {
        int32_t required = incremental->numRequired();
        m_progressLabel->setText(
            LStringTable::sharedStrings()->stringForKey_replacements("pet.dream.progress.bar.label",
                { { "completedProgress", Value(std::to_string(incremental->progress())) },
                    { "totalProgress", Value(std::to_string(required)) } }));
        // With 3 of 4 steps done the bar stands at 0.75. A dream that requires none, or a negative
        // number, gets a full bar, which also avoids a division by zero.
        m_progressFrame->setProgress(required < 1 ? 1.0f : float(incremental->progress()) / float(required));
        m_progressFrame->setNeedsDisplay();
    }
    updateDreamCheckMark(*m_dream);
}

std::optional<std::string> QVPetBookGoalCell::checkMarkImageForDream(QVDreamModel& dream)
{
    // The dream signals "no mark" with an empty name, which becomes nullopt here so that the
    // caller has a single test to make.
    std::string name = dream.checkMarkImageNameForCurrentState();
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

bool QVPetBookGoalCell::showRewardFramesForDream(QVDreamModel& dream)
{
    // Asked in two places: setupRewardsForDream uses it to decide whether to fill the slots, and
    // updateDreamCheckMark to hide them once the dream completes. An override therefore changes
    // both together.
    return !dream.isComplete();
}

void QVPetBookGoalCell::setupBadgeForDream(QVDreamModel& dream)
{
    // The hint has no more use on a completed dream. It returns if the reused row gets an
    // unfinished one.
    if (m_badgeView)
        m_badgeView->setHidden(dream.isComplete());
}

Ref<Object> QVPetBookGoalCell::displayRewardForDream(QVDreamModel& dream)
{
    return dream.displayReward();
}

// Rebuilds the mark from nothing each time, because the row may hold the mark of an earlier dream
// or an earlier state.
void QVPetBookGoalCell::updateDreamCheckMark(QVDreamModel& dream)
{
    if (m_completedImage)
        m_completedImage->removeFromSuperview();
    m_completedImage = nullptr;
    m_checkMarkName.clear();
    if (std::optional<std::string> name = checkMarkImageForDream(dream)) {
        if (Ref<Image> image = UIImage::assetImageNamed(*name)) {
            // The name is recorded only once its image is found, so a name here means that a mark
            // is on show.
            m_checkMarkName = *name;
            // Starts 5 points left of the content view's edge and spans x -5 to 78 and y 5 to 88.
            // Added last, it lies above the views already there.
            m_completedImage = makeRef<ImageView>(Rect::make(-5, 5, 83, 83));
            m_completedImage->setImage(image);
            contentView().addSubview(*m_completedImage);
        }
    }
    // This step only hides. Showing slots again is left to setupRewardsForDream, which knows how
    // many reward lines there are.
    if (!showRewardFramesForDream(dream))
        for (View* view : { (View*)m_rewardFrame.get(), (View*)m_rewardFrame2.get(), (View*)m_rewardIcon.get(),
                 (View*)m_rewardIcon2.get() })
            view->setHidden(true);
    setupBadgeForDream(dream);
}

void QVPetBookGoalCell::setupRewardsForDream(QVDreamModel& dream)
{
    std::vector<Ref<LUIReward>> lines;
    // When rewards are not to be shown, or the display reward is not an LReward, the list stays
    // empty and the loop below hides each slot.
    if (showRewardFramesForDream(dream))
        if (auto reward = dynamicRefCast<LReward>(displayRewardForDream(dream)))
            lines = reward->uiRewards();
    LFrame* frames[kRewardSlots] = { m_rewardFrame.get(), m_rewardFrame2.get() };
    ImageView* icons[kRewardSlots] = { m_rewardIcon.get(), m_rewardIcon2.get() };
    // Slots are filled from the first. One line fills slot 0 and hides slot 1; lines beyond the
    // last slot are not shown. A line of text "100" appears as "+ 100".
    for (size_t i = 0; i < kRewardSlots; ++i) {
        bool shown = i < lines.size();
        frames[i]->setHidden(!shown);
        icons[i]->setHidden(!shown);
        if (!shown)
            continue;
        frames[i]->setText("+ " + lines[i]->text());
        icons[i]->setImage(UIImage::assetImageNamed(lines[i]->icon()));
    }
}

// The common end of the three set-up methods. The title step comes first because it runs the
// cell's set-up and stores the dream, on which the outlets and the later steps rely.
void QVPetBookGoalCell::finishSetupForDream(QVDreamModel& dream, QVPetModel& pet, Ref<Image> dreamIcon)
{
    setupTitleForDream(dream);
    // The row does not keep the pet alive, so pet() can turn null later, which vacationsChanged
    // allows for. The drawing done by setupTitleForDream above does not read it.
    m_pet = Weak<QVPetModel>(&pet);
    if (m_callToActionFrame) {
        m_callToActionFrame->setText(dream.callToActionText());
        m_callToActionFrame->setFrameBackgroundColor(dream.callToActionButtonColor());
    }
    m_dreamIcon->setImage(std::move(dreamIcon));
    setupRewardsForDream(dream);
    updateDreamCheckMark(dream);
}

void QVPetBookGoalCell::setupForDreamHouse(QVPetModel& pet)
{
    // A pet without a dream of this type leaves the row as it stands: nothing is cleared or
    // hidden. The business variant below behaves the same way.
    if (Ref<QVDreamModel> dream = firstDream(pet, 1))
        finishSetupForDream(*dream, pet, dream->dreamGoalImage());
}

void QVPetBookGoalCell::setupForDreamBusiness(QVPetModel& pet)
{
    if (Ref<QVDreamModel> dream = firstDream(pet, 2))
        finishSetupForDream(*dream, pet, dream->dreamGoalImage());
}

void QVPetBookGoalCell::setupForGenericDream_withPet(QVDreamModel& dream, QVPetModel& pet)
{
    finishSetupForDream(dream, pet, dream.dreamGoalImage());
}

// ---- vacation row

QV_DEFINE_CLASS(QVPetBookVacationCell, QVPetBookGoalCell, builder)
{
    // Just the outlets that the vacation row adds; the shared ones are declared with
    // QVPetBookGoalCell, named above as the parent class.
    cellOutlet(builder, "titleFrame", &QVPetBookVacationCell::m_titleFrame);
    cellOutlet(builder, "transitTitleFrame", &QVPetBookVacationCell::m_transitTitleFrame);
    cellOutlet(builder, "timeFrame", &QVPetBookVacationCell::m_timeFrame);
    cellOutlet(builder, "timeIcon", &QVPetBookVacationCell::m_timeIcon);
    cellOutlet(builder, "priceFrame", &QVPetBookVacationCell::m_priceFrame);
}

QVPetBookVacationCell::QVPetBookVacationCell()
    : QVPetBookGoalCell(kNibName)
{
}

Ref<QVPetBookVacationCell> QVPetBookVacationCell::create()
{
    Ref<QVPetBookVacationCell> cell = cellFromLayout<QVPetBookVacationCell>();
    cell->setupCell();
    return cell;
}

QVPetBookVacationCell::~QVPetBookVacationCell()
{
    // The flag is raised in setupCell, so a row that was never set up has nothing to remove. The
    // base destructor then takes the row off its dream's observers.
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVPetBookVacationCell::setupCell()
{
    // The flag is shared with the base set-up, which raises it. It therefore has to be tested
    // before the base is called; tested afterwards it would skip everything the vacation row adds.
    if (m_didSetup)
        return;
    QVPetBookGoalCell::setupCell();
    m_observing = true;
    // Registered inside the one-time part, so one notification reaches the row once. The null
    // object means that the sender does not matter.
    NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVPetBookVacationCell::vacationsChangedEvent, QVGameEvent::kNumCompletedMissionTasksUpdated, nullptr);
    View& content = contentView();
    ensureCellOutlet(m_timeFrame, "timeFrame", content);
    ensureCellOutlet(m_timeIcon, "timeIcon", content);
    ensureCellOutlet(m_priceFrame, "priceFrame", content);
    ensureCellOutlet(m_titleFrame, "titleFrame", content);
    ensureCellOutlet(m_transitTitleFrame, "transitTitleFrame", content);
    m_timeFrame->borderWidth = 0;
    m_timeFrame->textColor = whiteColor();
    m_timeFrame->setCornerRadius(3);
    m_timeFrame->textJustification = 34;
    m_timeFrame->textHorizontalInset = 20;
    m_timeFrame->textStyle = 2;
    m_timeFrame->setFrameBackgroundColor(kHalfBlack);
    setAsset(*m_timeIcon, "Icon_TimeMini");
    m_priceFrame->oneTimeInit();
    // The price only shows the cost here; with its own touches off, a tap on it is left to the
    // row.
    m_priceFrame->setUserInteractionEnabled(false);
    QVFramePresets::setupAsPetBookVacationCellTitleFrame(*m_titleFrame);
    QVFramePresets::setupAsPetBookVacationCellTitleFrame(*m_transitTitleFrame);
    m_transitTitleFrame->textHorizontalInset = 10;
    // The vacation's own title frames replace the plain title.
    m_title->setHidden(true);
    // The tap hint stays over the title frames.
    if (m_badgeView)
        content.bringSubviewToFront(*m_badgeView);
}

void QVPetBookVacationCell::setupForPet_vacationDream_isForTrainStation(
    QVPetModel& pet, QVDreamVacationModel& dream, bool forStation)
{
    setupCell();
    // These two members have to be set before the generic set-up below, because the overrides it
    // reaches for rewards, check mark and badge read them. Set later, a reused row would draw its
    // rewards from the previous vacation or the wrong screen.
    m_isForTrainStation = forStation;
    m_vacationDream = Ref<QVDreamVacationModel>(dream);
    setupForGenericDream_withPet(dream, pet);
    // The generic set-up has just shown the plain title again for a dream without counted steps,
    // so it is hidden once more.
    m_title->setHidden(true);
    // If the mission does not resolve to a courier mission, the backdrop, time and price are not
    // touched and the row goes straight to its state.
    if (auto missionDef = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(dream.missionDef()))) {
        m_backgroundImageView->setImage(missionDef->petBookBackdropImage());
        Ref<QVCourierMissionBucketDef> bucket = dream.bucketDef();
        m_timeFrame->setText(bucket ? bucket->travelTimeStr() : std::string());
        Ref<LStore> store = LStore::sharedStore();
        // The bucket names the store item that carries the trip's price. With no bucket, no store
        // or an empty item identifier there is no cost to show, and the price frame is left
        // unchanged.
        Ref<LStoreObject> cost = bucket && store && !bucket->costItemId().empty()
            ? store->storeObjectForIdentifier(bucket->costItemId())
            : nullptr;
        if (cost) {
            // The price comes from an expression, so it is worked out before price() is read.
            cost->setPriceFromPriceExpressionWithContext(LStorePurchaseContext());
            if (Ref<LStoreAmount> price = cost->price())
                m_priceFrame->setupAsCostButton(*price);
        }
    }
    // Comes last because it decides which of the title, time and price frames filled above are
    // visible.
    vacationsChanged();
}

// Draws the part of the row that depends on where the pet is now. It is used both at set-up and
// when missions change, so it reads everything anew from the dream and the pet.
void QVPetBookVacationCell::vacationsChanged()
{
    if (!m_vacationDream)
        return;
    QVPetModel* owner = pet();
    Ref<LGameDefinitionProtocol> missionDef = m_vacationDream->missionDef();
    // True only when the pet is away on this very mission; a trip to another place does not count.
    // A pet that is gone counts as not away.
    bool onThisVacation = owner && missionDef && owner->isOnVacation(*missionDef);
    updateDreamCheckMark(*m_vacationDream);
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    bool hideCost;
    if (m_isForTrainStation) {
        // At the station just the pet's absence matters: away gives the transit title and the
        // in-progress text and hides the cost, at home gives the plain title, the go text and the
        // cost. Whether the dream is still active is not asked.
        m_transitTitleFrame->setHidden(!onThisVacation);
        m_titleFrame->setHidden(onThisVacation);
        LFrame& shown = onThisVacation ? *m_transitTitleFrame : *m_titleFrame;
        shown.setText(m_vacationDream->dreamTitleForTrainStation());
        if (m_callToActionFrame) {
            m_callToActionFrame->setText(strings->stringForKey(
                onThisVacation ? "pet.vacationDream.costButton.inProgress" : "pet.vacationDream.costButton.go"));
            m_callToActionFrame->setFrameBackgroundColor(kCallToActionGreen);
        }
        hideCost = onThisVacation;
    } else {
        // In the book the dream has to be active as well. Active and away gives the transit title
        // without cost, active and at home the plain title with cost. A dream that is not active
        // gives the plain title without cost, wherever the pet is.
        bool transit = onThisVacation && m_vacationDream->isActive();
        m_transitTitleFrame->setHidden(!transit);
        m_titleFrame->setHidden(transit);
        (transit ? *m_transitTitleFrame : *m_titleFrame).setText(m_vacationDream->dreamTitle());
        if (m_callToActionFrame) {
            m_callToActionFrame->setText(m_vacationDream->callToActionText());
            m_callToActionFrame->setFrameBackgroundColor(m_vacationDream->callToActionButtonColor());
        }
        hideCost = onThisVacation || !m_vacationDream->isActive();
    }
    // Price, time and clock icon belong together, so one flag hides or shows all three.
    m_priceFrame->setHidden(hideCost);
    m_timeFrame->setHidden(hideCost);
    m_timeIcon->setHidden(hideCost);
}

Ref<Object> QVPetBookVacationCell::displayRewardForDream(QVDreamModel& dream)
{
    // The station shows what the trip itself pays, and the book what the dream pays. On the
    // station path the reward comes from the stored vacation, not from the argument, which is why
    // that member is set before the rewards are drawn.
    if (m_isForTrainStation && m_vacationDream)
        return m_vacationDream->vacationReward();
    return QVPetBookGoalCell::displayRewardForDream(dream);
}

bool QVPetBookVacationCell::showRewardFramesForDream(QVDreamModel& dream)
{
    // At the station the reward lines stay even when the dream is complete, so neither the filling
    // nor the check-mark step hides them there.
    return m_isForTrainStation || QVPetBookGoalCell::showRewardFramesForDream(dream);
}

std::optional<std::string> QVPetBookVacationCell::checkMarkImageForDream(QVDreamModel& dream)
{
    // The image is looked up before its name is returned, so a bundle without it falls back to the
    // dream's own mark instead of showing none.
    if (m_isForTrainStation && !dream.isActive() && UIImage::assetImageNamed("Icon_CheckMarkLarge"))
        return std::string("Icon_CheckMarkLarge");
    return QVPetBookGoalCell::checkMarkImageForDream(dream);
}

void QVPetBookVacationCell::setupBadgeForDream(QVDreamModel& dream)
{
    // At the station the hint stays on a completed dream too, where the base would hide it. Rows
    // of players past the level limit have no hint to show.
    if (m_isForTrainStation) {
        if (m_badgeView)
            m_badgeView->setHidden(false);
        return;
    }
    QVPetBookGoalCell::setupBadgeForDream(dream);
}

// ---- bio card

namespace {

// "petbook.dreamProgress" with the completed and total counts, or the complete text.
std::string dreamProgressText(const QVPetModel& pet)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    // The fraction decides and not the counts: at 1 or more the fixed complete text is used, while
    // 3 of 5 dreams, below 1, gives the text with both numbers filled in.
    if (pet.dreamProgress() >= 1)
        return strings->stringForKey("petbook.dreamProgressComplete");
    return strings->stringForKey_replacements("petbook.dreamProgress",
        { { "complete", Value(std::to_string(pet.dreamsCompletedCount())) },
            { "total", Value(std::to_string(pet.totalDreamCount())) } });
}

} // namespace

QV_DEFINE_CLASS(QVPetBlurbCell, platform::TableViewCell, builder)
{
    // The classes its layout names, registered with it.
    QVWidgetClasses::registerAll();
    cellOutlet(builder, "petBlurb", &QVPetBlurbCell::m_petBlurb);
    cellOutlet(builder, "backgroundFrame", &QVPetBlurbCell::m_backgroundFrame);
    cellOutlet(builder, "petIconBackground", &QVPetBlurbCell::m_petIconBackground);
    cellOutlet(builder, "petIcon", &QVPetBlurbCell::m_petIcon);
}

Ref<QVPetBlurbCell> QVPetBlurbCell::create()
{
    Ref<QVPetBlurbCell> cell = cellFromLayout<QVPetBlurbCell>();
    cell->oneTimeSetup();
    return cell;
}

QVPetBlurbCell::QVPetBlurbCell()
    : TableViewCell(TableViewCellStyle::Default, kNibName)
{
    setFrame(Rect::make(0, 0, 300, kRowHeight));
}

void QVPetBlurbCell::oneTimeSetup()
{
    if (m_didSetup)
        return;
    m_didSetup = true;
    setBackgroundColor(clearColor());
    View& content = contentView();
    // The card is ensured first and the blurb last, so in a bare cell the card lies below the
    // picture and the text.
    ensureCellOutlet(m_backgroundFrame, "backgroundFrame", content);
    ensureCellOutlet(m_petIconBackground, "petIconBackground", content);
    ensureCellOutlet(m_petIcon, "petIcon", content);
    ensureCellOutlet(m_petBlurb, "petBlurb", content);
    m_backgroundFrame->textStyle = 14;
    m_backgroundFrame->textColor = blackColor();
    m_backgroundFrame->textJustification = 10;
    m_backgroundFrame->textHorizontalInset = 38;
    m_backgroundFrame->textVerticalInset = 10;
    m_backgroundFrame->setCornerRadius(0);
    m_backgroundFrame->borderWidth = 0;
    m_backgroundFrame->setFrameBackgroundColor(clearColor());
    m_backgroundFrame->setImage(UIImage::assetImageNamed("PetBook_BioCard"));
    setAsset(*m_petIconBackground, "PetBook_Pet_Window");
    styleLabel(*m_petBlurb, 2, blackColor());
}

void QVPetBlurbCell::setupAsPetBio(QVPetModel& pet)
{
    oneTimeSetup();
    Ref<QVPetDef> def = pet.petDef();
    // A pet without a definition gets no picture and empty texts, which also clears what an
    // earlier pet left in a reused cell.
    m_petIcon->setImage(def ? def->fullSizeImage() : nullptr);
    m_backgroundFrame->setText(def ? def->storeDisplayName() : std::string());
    m_petBlurb->setText(def ? def->storeDisplayInfo() : std::string());
}

// ---- checklist

QV_DEFINE_CLASS(QVPetBookChecklistCell, platform::TableViewCell, builder)
{
    // The classes its layout names, registered with it.
    QVWidgetClasses::registerAll();
    cellOutlet(builder, "titleFrame", &QVPetBookChecklistCell::m_titleFrame);
    cellOutlet(builder, "progress", &QVPetBookChecklistCell::m_progress);
    cellOutlet(builder, "progressLabel", &QVPetBookChecklistCell::m_progressLabel);
}

Ref<QVPetBookChecklistCell> QVPetBookChecklistCell::create()
{
    Ref<QVPetBookChecklistCell> cell = cellFromLayout<QVPetBookChecklistCell>();
    cell->oneTimeSetup();
    return cell;
}

QVPetBookChecklistCell::QVPetBookChecklistCell()
    : TableViewCell(TableViewCellStyle::Default, kNibName)
{
    setFrame(Rect::make(0, 0, 300, kRowHeight));
}

void QVPetBookChecklistCell::oneTimeSetup()
{
    if (m_didSetup)
        return;
    m_didSetup = true;
    setBackgroundColor(clearColor());
    View& content = contentView();
    ensureCellOutlet(m_titleFrame, "titleFrame", content);
    ensureCellOutlet(m_progress, "progress", content);
    // The label's parent is the bar, so the bar has to be ensured on the line before.
    ensureCellOutlet(m_progressLabel, "progressLabel", *m_progress);
    m_titleFrame->textStyle = 22;
    m_titleFrame->textColor = whiteColor();
    m_titleFrame->textOutlineColor = rgb(48, 102, 149);
    m_titleFrame->textJustification = 34;
    m_titleFrame->textHorizontalInset = 10;
    m_titleFrame->setText(LStringTable::sharedStrings()->stringForKey("petbook.dreamchecklist"));
    styleProgress(*m_progress);
    styleLabel(*m_progressLabel, 9, whiteColor());
}

void QVPetBookChecklistCell::setupForPet(QVPetModel& pet)
{
    oneTimeSetup();
    // The cell does not observe the pet. Bar and text are read together here, and a later change
    // shows only after another call.
    m_progress->setProgress(pet.dreamProgress());
    m_progress->setNeedsDisplay();
    m_progressLabel->setText(dreamProgressText(pet));
}

// ---- all-dreams reward

QV_DEFINE_CLASS(QVPetBookRewardView, platform::TableViewCell, builder)
{
    // The classes its layout names, registered with it.
    QVWidgetClasses::registerAll();
    cellOutlet(builder, "backgroundImage", &QVPetBookRewardView::m_backgroundImage);
    cellOutlet(builder, "titleLabel", &QVPetBookRewardView::m_titleLabel);
    cellOutlet(builder, "rewardLabel", &QVPetBookRewardView::m_rewardLabel);
    cellOutlet(builder, "promptLabel", &QVPetBookRewardView::m_promptLabel);
    cellOutlet(builder, "progressLabel", &QVPetBookRewardView::m_progressLabel);
    cellOutlet(builder, "rewardIcon", &QVPetBookRewardView::m_rewardIcon);
    cellOutlet(builder, "progress", &QVPetBookRewardView::m_progress);
    cellOutlet(builder, "callToActionFrame", &QVPetBookRewardView::m_callToActionFrame);
}

Ref<QVPetBookRewardView> QVPetBookRewardView::create()
{
    Ref<QVPetBookRewardView> cell = cellFromLayout<QVPetBookRewardView>();
    cell->setupFrames();
    return cell;
}

QVPetBookRewardView::QVPetBookRewardView()
    : TableViewCell(TableViewCellStyle::Default, kNibName)
{
    setFrame(Rect::make(0, 0, 300, kRowHeight));
}

void QVPetBookRewardView::setupFrames()
{
    if (m_didSetup)
        return;
    m_didSetup = true;
    setBackgroundColor(clearColor());
    View& content = contentView();
    ensureCellOutlet(m_backgroundImage, "backgroundImage", content);
    ensureCellOutlet(m_titleLabel, "titleLabel", content);
    ensureCellOutlet(m_rewardIcon, "rewardIcon", content);
    ensureCellOutlet(m_rewardLabel, "rewardLabel", content);
    ensureCellOutlet(m_promptLabel, "promptLabel", content);
    ensureCellOutlet(m_progress, "progress", content);
    // Placed inside the bar, so it disappears with it once all dreams are complete.
    ensureCellOutlet(m_progressLabel, "progressLabel", *m_progress);
    ensureCellOutlet(m_callToActionFrame, "callToActionFrame", content);
    setAsset(*m_backgroundImage, "PetBook_DreamReward_Window");
    styleLabel(*m_titleLabel, 22, whiteColor());
    m_titleLabel->setText(LStringTable::sharedStrings()->stringForKey("petDreamReward.title"));
    styleLabel(*m_rewardLabel, 9, whiteColor());
    // Hidden until setupForPet has a name or loot text to put in it.
    m_rewardLabel->setHidden(true);
    styleLabel(*m_promptLabel, 9, whiteColor());
    QVFramePresets::setupAsPetBookProgressFrame(*m_progress);
    styleLabel(*m_progressLabel, 9, whiteColor());
    m_callToActionFrame->setupForInset(Point {});
    m_callToActionFrame->setCornerRadius(6);
    m_callToActionFrame->borderColor = whiteColor();
    m_callToActionFrame->borderWidth = 2;
    m_callToActionFrame->setFrameBackgroundColor(rgb(101, 167, 224));
    m_callToActionFrame->textColor = whiteColor();
    m_callToActionFrame->textStyle = 9;
    m_callToActionFrame->textJustification = 33;
    // The button is drawn by this cell but takes no touches itself, so a tap is left to the row.
    m_callToActionFrame->setUserInteractionEnabled(false);
    m_callToActionFrame->isShadowed = false;
}

void QVPetBookRewardView::setupForPet(QVPetModel& pet)
{
    setupFrames();
    // This cell holds the pet with a Ref and so keeps it alive, unlike the dream rows, which hold
    // theirs weakly.
    m_pet = Ref<QVPetModel>(pet);
    Ref<QVPetDef> def = pet.petDef();
    Ref<QVPetDef> partner = def ? def->dreamPartnerPet() : nullptr;
    float progress = pet.dreamProgress();
    bool canCall = pet.canExecuteDreamCallToAction();
    Value replacements = pet.standardPetLocalizationReplacements();
    // The soulmate's name is added by key below, so the value has to be a dictionary even when the
    // pet supplies none.
    if (!replacements.isDictionary())
        replacements = Value::dictionary();
    if (partner)
        replacements.set("soulmateName", partner->storeDisplayName());
    // The text keys are put together from parts. A pet with a partner at progress 0.6 reads
    // "petDreamReward.subtitle.soulmate.incomplete"; one without a partner, complete and already
    // collected, reads "petDreamReward.subtitle.reward.complete.wasCollected". A new part needs a
    // string for each combination.
    std::string suffix = partner ? ".soulmate" : ".reward";
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    m_progress->setProgress(progress);
    m_progress->setNeedsDisplay();
    // The bar and the button take turns: below 1 the bar shows the count, from 1 on the button
    // takes over. Both are set in each branch because a reused cell may come from the other one.
    if (progress < 1) {
        m_progress->setHidden(false);
        m_callToActionFrame->setHidden(true);
        m_progressLabel->setText(dreamProgressText(pet));
        m_promptLabel->setText(
            strings->stringForKey_dataSource("petDreamReward.subtitle" + suffix + ".incomplete", replacements));
    } else {
        m_progress->setHidden(true);
        m_callToActionFrame->setHidden(false);
        // Once complete, whether the pet can still carry out its call to action decides between
        // the collect and the was-collected texts, and the button is enabled only in the first
        // case.
        std::string collect = canCall ? ".collect" : ".wasCollected";
        m_callToActionFrame->setText(
            strings->stringForKey_dataSource("petDreamReward.callToAction" + suffix + collect, replacements));
        m_callToActionFrame->enableButton(canCall);
        m_promptLabel->setText(
            strings->stringForKey_dataSource("petDreamReward.subtitle" + suffix + ".complete" + collect, replacements));
    }
    m_rewardLabel->setHidden(false);
    if (partner) {
        // A pet's full-size picture is scaled to fit the icon with its proportions kept, while the
        // loot picture below is centred at its own size. The mode is set in both branches since
        // the cell may be reused.
        m_rewardIcon->setContentMode(ViewContentMode::ScaleAspectFit);
        m_rewardIcon->setImage(partner->fullSizeImage());
        m_rewardLabel->setText(partner->storeDisplayName());
    } else {
        m_rewardIcon->setContentMode(ViewContentMode::Center);
        m_rewardIcon->setImage(pet.monetaryDreamRewardImage());
        m_rewardLabel->setText(strings->stringForKey("petbook.lootReward"));
    }
}
