/*
 * Builds the pet book's cells: the pet row, the dream and vacation rows, the bio card, the
 * checklist and the all-dreams reward. A cell creates its views once, on first use, and its setup
 * methods then fill them from the pet or dream given. Dream cells also observe their dream, and
 * vacation cells a game notification, to refresh themselves. The vacation cell runs through the
 * dream cell's setup and adjusts it with its own reward, check mark and badge methods, so a change
 * of order in the dream cell affects both.
 */
#include "travel/petbook/QVPetBookCells.h"

#include "store/catalogue/LStoreObject.h"
#include "travel/trains/QVTravelScreenSupport.h"

#include "model/definitions/LStringTable.h"
#include "model/definitions/QVCourierMissionBucketDef.h"
#include "model/definitions/QVCourierMissionDef.h"
#include "model/definitions/QVDreamDef.h"
#include "model/definitions/QVGameplayDefaultDef.h"
#include "model/definitions/QVPetDef.h"
#include "model/events/QVGameNotifications.h"
#include "model/saved/QVDefinitionRef.h"
#include "model/saved/QVIncrementalDreamModel.h"
#include "model/saved/QVPetModel.h"
#include "model/saved/QVPlayerModel.h"
#include "network/resources/UIImageResources.h"
#include "platform/ui/Colors.h"
#include "store/catalogue/LStore.h"
#include "store/catalogue/LStoreObject.h"
#include "store/catalogue/LStorePurchaseContext.h"
#include "store/definitions/QVStoreBadgeDef.h"
#include "store/rewards/LReward.h"
#include "store/rewards/LUIReward.h"
#include "uilib/LFramePresets.h"
#include "widgets/QVFramePresets.h"

using namespace platform;
using QVTravelScreens::rgb;

namespace {

const Color kProgressTrack = rgb(0, 56, 77);
const Color kProgressFill = rgb(0, 188, 90);
const Color kCallToActionGreen = rgb(0, 189, 90);
const Color kHalfBlack = rgb(0, 0, 0, 128);

Ref<ImageView> addImageView(View& parent, const Rect& frame, const std::string& asset = {})
{
    Ref<ImageView> view = makeRef<ImageView>(frame);
    view->setContentMode(ViewContentMode::ScaleAspectFit);
    // With no asset name the view starts without an image, and the caller sets one later.
    if (!asset.empty())
        view->setImage(UIImage::assetImageNamed(asset));
    parent.addSubview(*view);
    return view;
}

void styleProgress(LProgressFrame& progress)
{
    progress.setCornerRadius(6);
    progress.setFrameBackgroundColor(kProgressTrack);
    // Both ends of the gradient get the same colour, which makes the fill flat.
    progress.progressTopColor = kProgressFill;
    progress.progressBottomColor = kProgressFill;
    progress.borderWidth = 2;
    progress.borderColor = whiteColor();
}

// The pet's first dream of the type (1 house, 2 business).
Ref<QVDreamModel> firstDream(const QVPetModel& pet, uint32_t type)
{
    // The mask can match several dreams; the first in the list is used, and null is returned when
    // there is none.
    std::vector<Ref<QVDreamModel>> dreams = pet.getDreamsForMask(type);
    return dreams.empty() ? nullptr : dreams.front();
}

} // namespace

// ---- pet row

QV_DEFINE_CLASS(QVPetBookHeadCell, platform::TableViewCell, builder)
{
}

QVPetBookHeadCell::QVPetBookHeadCell()
    : TableViewCell(TableViewCellStyle::Default, kNibName)
{
    setFrame(Rect::make(0, 0, 150, kRowHeight));
}

Ref<QVPetBookHeadCell> QVPetBookHeadCell::create()
{
    Ref<QVPetBookHeadCell> cell = makeRef<QVPetBookHeadCell>();
    cell->setupCell();
    return cell;
}

void QVPetBookHeadCell::setupCell()
{
    // The setup methods below call this first, so they also work on a cell that was not made
    // through create(). The flag keeps a reused cell from getting a second set of views.
    if (m_didSetup)
        return;
    m_didSetup = true;
    setSelectionStyle(TableViewCellSelectionStyle::None);
    setBackgroundColor(clearColor());
    View& content = contentView();
    m_backgroundImage = addImageView(content, Rect::make(0, 0, 150, kRowHeight), "PetBook_WoodPanel_2");
    // addImageView defaults to aspect fit, which could leave gaps around the panel; the background
    // has to fill the whole row.
    m_backgroundImage->setContentMode(ViewContentMode::ScaleToFill);
    m_backgroundImageName = "PetBook_WoodPanel_2";
    m_petIconFrame = addImageView(content, Rect::make(8, 7, 56, 56), "PetBook_PetHead_Box");
    m_petIcon = addImageView(content, Rect::make(12, 11, 48, 48));
    m_dreamProgress = makeRef<LProgressFrame>(Rect::make(70, 28, 70, 14));
    styleProgress(*m_dreamProgress);
    content.addSubview(*m_dreamProgress);
    m_label = makeRef<QVFontLabel>(Rect::make(8, 10, 134, 50), LFrame::fontForStyle(9));
    m_label->setTextColor(whiteColor());
    m_label->setBackgroundColor(clearColor());
    m_label->setTextAlignment(TextAlignment::Center);
    m_label->setNumberOfLines(2);
    content.addSubview(*m_label);
    m_badgeFrame = makeRef<LFrame>(Rect::make(48, 2, 22, 22));
    LFramePresets::setupAsBadgeFrame(*m_badgeFrame, Color { 0.85f, 0.1f, 0.1f, 1 });
    // Hidden until setBadgeNumber gets a count other than 0.
    m_badgeFrame->setHidden(true);
    content.addSubview(*m_badgeFrame);
}

void QVPetBookHeadCell::setSelected_animated(bool selected, bool animated)
{
    TableViewCell::setSelected_animated(selected, animated);
    // The table may change the selection before setupCell has built the views, hence the test.
    if (m_petIconFrame)
        m_petIconFrame->setImage(
            UIImage::assetImageNamed(selected ? "PetBook_PetHead_Box_Selected" : "PetBook_PetHead_Box"));
}

void QVPetBookHeadCell::setupForPet_index(QVPetModel& pet, int32_t index)
{
    setupCell();
    // The top row has its own panel: index 0 or below takes the first image, index 1 and up the
    // second.
    m_backgroundImageName = index <= 0 ? "PetBook_WoodPanel_1" : "PetBook_WoodPanel_2";
    m_backgroundImage->setImage(UIImage::assetImageNamed(m_backgroundImageName));
    Ref<QVPetDef> def = pet.petDef();
    m_petIcon->setImage(def ? def->headIcon() : nullptr);
    // Undoes what setupForBuyMorePets hid, in case this cell showed that row before. The progress
    // bar stays as it is here; setProgress is what brings it back.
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
    // A count of 0 hides the badge and leaves its old number in place, since nobody sees it and
    // the next count overwrites it.
    m_badgeFrame->setHidden(number == 0);
    if (number != 0)
        LFramePresets::refreshBadgeNumber(*m_badgeFrame, number);
}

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
    // Clears the badge of a pet that the cell may have shown before.
    setBadgeNumber(0);
}

// ---- dream row

QV_DEFINE_CLASS(QVPetBookGoalCell, platform::TableViewCell, builder)
{
}

QVPetBookGoalCell::QVPetBookGoalCell()
    : TableViewCell(TableViewCellStyle::Default, kNibName)
{
    setFrame(Rect::make(0, 0, 300, kRowHeight));
}

QVPetBookGoalCell::~QVPetBookGoalCell()
{
    // The dream can outlive the cell, so the cell must leave its observer list before it is
    // destroyed.
    stopObservingDream();
}

void QVPetBookGoalCell::stopObservingDream()
{
    // m_dream itself is kept: setupTitleForDream replaces it straight after this call.
    if (m_dream)
        m_dream->removeModelObserver(*this);
}

// Lays out the row once: check box at the left, titles, progress and rewards in the middle, dream
// icon and call to action at the right. The vacation cell calls this first and then moves some of
// these views.
void QVPetBookGoalCell::setupCell()
{
    if (m_didSetup)
        return;
    m_didSetup = true;
    setBackgroundColor(clearColor());
    View& content = contentView();
    m_backgroundImageView = addImageView(content, Rect::make(0, 2, 300, 96), "PetBook_Pet_Window_2");
    m_backgroundImageView->setContentMode(ViewContentMode::ScaleToFill);
    m_checkBox = addImageView(content, Rect::make(8, 22, 56, 56), "PetBook_CheckBox");
    m_dreamIcon = addImageView(content, Rect::make(222, 14, 70, 70));
    auto label = [&](const Rect& frame) {
        Ref<QVFontLabel> made = makeRef<QVFontLabel>(frame);
        QVFramePresets::setupAsPetBookDreamTitle(*made);
        made->setBackgroundColor(clearColor());
        content.addSubview(*made);
        return made;
    };
    // The two titles share one area and only one is visible at a time. The incremental title is
    // shorter, 24 points against 40, to leave room for the progress bar that starts at y 30.
    m_title = label(Rect::make(72, 8, 150, 40));
    m_incrementalTitle = label(Rect::make(72, 4, 150, 24));
    m_progressFrame = makeRef<LProgressFrame>(Rect::make(72, 30, 140, 16));
    QVFramePresets::setupAsPetBookProgressFrame(*m_progressFrame);
    content.addSubview(*m_progressFrame);
    m_progressLabel = makeRef<QVFontLabel>(Rect::make(72, 30, 140, 16), LFrame::fontForStyle(9));
    m_progressLabel->setTextColor(whiteColor());
    m_progressLabel->setBackgroundColor(clearColor());
    m_progressLabel->setTextAlignment(TextAlignment::Center);
    m_progressFrame->addSubview(*m_progressLabel);
    // The label now lives inside the bar, so its frame is given in the bar's own coordinates. The
    // one it was made with was relative to the cell and would push it out of the bar.
    m_progressLabel->setFrame(Rect::make(0, 0, 140, 16));
    auto rewardFrame = [&](float x) {
        Ref<LFrame> frame = makeRef<LFrame>(Rect::make(x, 56, 72, 22));
        frame->borderWidth = 0;
        frame->textColor = whiteColor();
        frame->setCornerRadius(3);
        frame->textJustification = 34;
        frame->textHorizontalInset = 25;
        frame->textStyle = 2;
        frame->setFrameBackgroundColor(kHalfBlack);
        content.addSubview(*frame);
        return frame;
    };
    // The slots are 72 wide, so the first ends at 144 and the second starts after a gap of 4. Each
    // icon begins 4 points left of its slot and is 26 wide, so it covers the slot's first 22
    // points, within the text inset of 25.
    m_rewardFrame = rewardFrame(72);
    m_rewardFrame2 = rewardFrame(148);
    m_rewardIcon = addImageView(content, Rect::make(68, 54, 26, 26));
    m_rewardIcon2 = addImageView(content, Rect::make(144, 54, 26, 26));
    m_callToActionFrame = makeRef<LFrame>(Rect::make(226, 70, 66, 22));
    m_callToActionFrame->borderWidth = 2;
    m_callToActionFrame->textColor = whiteColor();
    m_callToActionFrame->setCornerRadius(3);
    m_callToActionFrame->textJustification = 33;
    m_callToActionFrame->textStyle = 2;
    m_callToActionFrame->setFrameBackgroundColor(kCallToActionGreen);
    m_callToActionFrame->borderColor = whiteColor();
    content.addSubview(*m_callToActionFrame);
    Ref<QVPlayerModel> player = QVPlayerModel::localPlayer();
    LDefinitionProxy<QVGameplayDefaultDef> defaults = QVGameplayDefaultDef::getDefault();
    // The tap hint is for players below a set level: with a maximum of 5, level 4 gets it and
    // level 5 does not. This is decided once, when the views are built. Otherwise m_badgeView
    // stays null, so code that uses it has to test it.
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
    // Before a dream is set, the plain title is the active one.
    return m_dream && m_dream->isIncremental() ? m_incrementalTitle.get() : m_title.get();
}

void QVPetBookGoalCell::setupTitleForDream(QVDreamModel& dream)
{
    setupCell();
    // Must come before m_dream is replaced. Afterwards the old dream could no longer be reached
    // through it, and would go on notifying this cell about changes to a dream it no longer shows.
    stopObservingDream();
    m_dream = Ref<QVDreamModel>(dream);
    dream.addModelObserver_selector(*this, &QVPetBookGoalCell::dreamChanged);
    bool incremental = dream.isIncremental();
    // Set both ways on each call, because a reused cell may have shown the other kind of dream
    // before.
    m_title->setHidden(incremental);
    m_incrementalTitle->setHidden(!incremental);
    m_progressFrame->setHidden(!incremental);
    activeTitle()->setText(dream.dreamTitle());
    // Fills the progress and the check mark now; the observer would only do so at the dream's next
    // change.
    dreamChanged();
}

// Refreshes the parts that change while a dream is on show: the progress label, the bar and the
// check mark. It runs as the dream's observer callback and once from setupTitleForDream. The
// title, icon and call to action are not touched here.
void QVPetBookGoalCell::dreamChanged()
{
    if (!m_dream)
        return;
    if (auto* incremental = dynamic_cast<QVIncrementalDreamModel*>(m_dream.get())) {
        int32_t required = incremental->numRequired();
        m_progressLabel->setText(
            LStringTable::sharedStrings()->stringForKey_replacements("pet.dream.progress.bar.label",
                { { "completedProgress", Value(std::to_string(incremental->progress())) },
                    { "totalProgress", Value(std::to_string(required)) } }));
        // A requirement below 1 shows a full bar and avoids dividing by zero. Otherwise 3 of 4
        // gives 0.75; the casts keep the division from being cut to an integer.
        m_progressFrame->setProgress(required < 1 ? 1.0f : float(incremental->progress()) / float(required));
        m_progressFrame->setNeedsDisplay();
    }
    updateDreamCheckMark(*m_dream);
}

std::optional<std::string> QVPetBookGoalCell::checkMarkImageForDream(QVDreamModel& dream)
{
    std::string name = dream.checkMarkImageNameForCurrentState();
    // An empty name means that the dream's current state has no check mark.
    return name.empty() ? std::nullopt : std::optional<std::string>(name);
}

bool QVPetBookGoalCell::showRewardFramesForDream(QVDreamModel& dream)
{
    // Rewards are shown only while they can still be earned. The vacation cell has its own
    // version, as it does for the reward, badge and check mark methods.
    return !dream.isComplete();
}

void QVPetBookGoalCell::setupBadgeForDream(QVDreamModel& dream)
{
    // The badge exists only for players who get the tap hint, and goes away once the dream is
    // complete.
    if (m_badgeView)
        m_badgeView->setHidden(dream.isComplete());
}

Ref<Object> QVPetBookGoalCell::displayRewardForDream(QVDreamModel& dream)
{
    return dream.displayReward();
}

void QVPetBookGoalCell::updateDreamCheckMark(QVDreamModel& dream)
{
    // The old mark is taken out first, since a new view is made on each call and they would
    // otherwise pile up.
    if (m_completedImage)
        m_completedImage->removeFromSuperview();
    m_completedImage = nullptr;
    m_checkMarkName.clear();
    if (std::optional<std::string> name = checkMarkImageForDream(dream)) {
        // The name is recorded only when its image loads, so m_checkMarkName is empty whenever no
        // mark is on show.
        if (Ref<Image> image = UIImage::assetImageNamed(*name)) {
            m_checkMarkName = *name;
            m_completedImage = makeRef<ImageView>(Rect::make(-5, 5, 83, 83));
            m_completedImage->setImage(image);
            contentView().addSubview(*m_completedImage);
        }
    }
    // This only hides the slots, so a dream completed while on show loses its rewards at once.
    // Showing them again is the work of setupRewardsForDream.
    if (!showRewardFramesForDream(dream))
        for (View* view : { (View*)m_rewardFrame.get(), (View*)m_rewardFrame2.get(), (View*)m_rewardIcon.get(),
                 (View*)m_rewardIcon2.get() })
            view->setHidden(true);
    setupBadgeForDream(dream);
}

void QVPetBookGoalCell::setupRewardsForDream(QVDreamModel& dream)
{
    std::vector<Ref<LUIReward>> lines;
    // When rewards are not to be shown, or the reward is not an LReward, the list stays empty and
    // the loop below hides each slot.
    if (showRewardFramesForDream(dream))
        if (auto reward = dynamicRefCast<LReward>(displayRewardForDream(dream)))
            lines = reward->uiRewards();
    // Both arrays list their views by hand. If kRewardSlots grows, add the new views here, because
    // entries left out would be null and the loop uses each one.
    LFrame* frames[kRewardSlots] = { m_rewardFrame.get(), m_rewardFrame2.get() };
    ImageView* icons[kRewardSlots] = { m_rewardIcon.get(), m_rewardIcon2.get() };
    for (size_t i = 0; i < kRewardSlots; ++i) {
        // One reward line fills the first slot and hides the second; with three lines, those past
        // the slot count are not shown.
        bool shown = i < lines.size();
        frames[i]->setHidden(!shown);
        icons[i]->setHidden(!shown);
        if (!shown)
            continue;
        frames[i]->setText("+ " + lines[i]->text());
        icons[i]->setImage(UIImage::assetImageNamed(lines[i]->icon()));
    }
}

// The common end of the dream setups. setupTitleForDream goes first because it makes sure the
// views exist and stores the dream; the lines after it use those views directly.
void QVPetBookGoalCell::finishSetupForDream(QVDreamModel& dream, QVPetModel& pet, Ref<Image> dreamIcon)
{
    setupTitleForDream(dream);
    // The cell holds the pet weakly and does not keep it alive, so users of pet() have to expect
    // null. The dream is held by a strong reference.
    m_pet = Weak<QVPetModel>(&pet);
    m_callToActionFrame->setText(dream.callToActionText());
    m_callToActionFrame->setFrameBackgroundColor(dream.callToActionButtonColor());
    m_dreamIcon->setImage(std::move(dreamIcon));
    setupRewardsForDream(dream);
    updateDreamCheckMark(dream);
}

void QVPetBookGoalCell::setupForDreamHouse(QVPetModel& pet)
{
    // 1 is the mask for house dreams. A pet without one leaves the cell as it was.
    if (Ref<QVDreamModel> dream = firstDream(pet, 1)) {
        Ref<QVDreamDef> def = dream->dreamDef();
        finishSetupForDream(*dream, pet, def ? def->dreamGoalImage() : nullptr);
    }
}

void QVPetBookGoalCell::setupForDreamBusiness(QVPetModel& pet)
{
    // The same with mask 2, for business dreams.
    if (Ref<QVDreamModel> dream = firstDream(pet, 2)) {
        Ref<QVDreamDef> def = dream->dreamDef();
        finishSetupForDream(*dream, pet, def ? def->dreamGoalImage() : nullptr);
    }
}

void QVPetBookGoalCell::setupForGenericDream_withPet(QVDreamModel& dream, QVPetModel& pet)
{
    // Here the caller picks the dream. Without a definition the row is still filled in, just with
    // no icon.
    Ref<QVDreamDef> def = dream.dreamDef();
    finishSetupForDream(dream, pet, def ? def->dreamGoalImage() : nullptr);
}

// ---- vacation row

QV_DEFINE_CLASS(QVPetBookVacationCell, QVPetBookGoalCell, builder)
{
}

QVPetBookVacationCell::QVPetBookVacationCell() = default;

QVPetBookVacationCell::~QVPetBookVacationCell()
{
    // The observer is added in setupCell, so a cell that was never set up has nothing to remove.
    if (m_observing)
        NotificationCenter::defaultCenter().removeObserver(*this);
}

void QVPetBookVacationCell::setupCell()
{
    // The base setup sets this flag, so the test must come before that call; placed after it, the
    // vacation views would never be built.
    if (m_didSetup)
        return;
    QVPetBookGoalCell::setupCell();
    m_observing = true;
    NotificationCenter::defaultCenter().addObserver_selector_name_object(
        *this, &QVPetBookVacationCell::vacationsChangedEvent, QVGameEvent::kNumCompletedMissionTasksUpdated, nullptr);
    View& content = contentView();
    m_timeFrame = makeRef<LFrame>(Rect::make(72, 56, 72, 22));
    m_timeFrame->borderWidth = 0;
    m_timeFrame->textColor = whiteColor();
    m_timeFrame->setCornerRadius(3);
    m_timeFrame->textJustification = 34;
    m_timeFrame->textHorizontalInset = 20;
    m_timeFrame->textStyle = 2;
    m_timeFrame->setFrameBackgroundColor(kHalfBlack);
    content.addSubview(*m_timeFrame);
    m_timeIcon = addImageView(content, Rect::make(70, 58, 18, 18), "Icon_TimeMini");
    m_priceFrame = makeRef<QVButtonFrame>(Rect::make(226, 44, 66, 22));
    m_priceFrame->oneTimeInit();
    // The price has the look of a button but takes no touches itself.
    m_priceFrame->setUserInteractionEnabled(false);
    content.addSubview(*m_priceFrame);
    m_titleFrame = makeRef<LFrame>(Rect::make(72, 6, 150, 36));
    QVFramePresets::setupAsPetBookVacationCellTitleFrame(*m_titleFrame);
    content.addSubview(*m_titleFrame);
    // Lies exactly over m_titleFrame. vacationsChanged shows one of the two, this one while the
    // pet is away on the vacation.
    m_transitTitleFrame = makeRef<LFrame>(Rect::make(72, 6, 150, 36));
    QVFramePresets::setupAsPetBookVacationCellTitleFrame(*m_transitTitleFrame);
    m_transitTitleFrame->textHorizontalInset = 10;
    content.addSubview(*m_transitTitleFrame);
    // The vacation's own title frames replace the plain titles; its reward slots sit on the right.
    m_title->setHidden(true);
    // The rewards are stacked at x 150, the first at y 56 and the second above it at y 30. This
    // frees the lower left, where the time frame covers x 72 to 144.
    m_rewardFrame->setFrame(Rect::make(150, 56, 72, 22));
    m_rewardIcon->setFrame(Rect::make(146, 54, 26, 26));
    m_rewardFrame2->setFrame(Rect::make(150, 30, 72, 22));
    m_rewardIcon2->setFrame(Rect::make(146, 28, 26, 26));
    // The tap hint stays over the title frames.
    if (m_badgeView)
        content.bringSubviewToFront(*m_badgeView);
}

// Fills the row in one of two modes: for the pet book, or for the train station, where a trip is
// chosen. The mode decides the title, the rewards, the check mark and when the cost is shown.
void QVPetBookVacationCell::setupForPet_vacationDream_isForTrainStation(
    QVPetModel& pet, QVDreamVacationModel& dream, bool forStation)
{
    setupCell();
    // The mode and the dream must be set before the generic setup below, because
    // displayRewardForDream and the other vacation versions read them while it runs.
    m_isForTrainStation = forStation;
    m_vacationDream = Ref<QVDreamVacationModel>(dream);
    setupForGenericDream_withPet(dream, pet);
    // The generic setup shows the plain title again for a dream that isn't incremental, so it is
    // hidden once more; the title frames take its place.
    m_title->setHidden(true);
    if (auto missionDef = dynamicRefCast<QVCourierMissionDef>(QVDefinitionRef::resolve(dream.missionDef()))) {
        m_backgroundImageView->setImage(missionDef->petBookBackdropImage());
        Ref<QVCourierMissionBucketDef> bucket = dream.bucketDef();
        m_timeFrame->setText(bucket ? bucket->travelTimeStr() : std::string());
        Ref<LStore> store = LStore::sharedStore();
        // A cost needs a bucket, a store and a cost item id. If one is missing, or the lookup
        // fails, the price frame is not filled in.
        Ref<LStoreObject> cost = bucket && store && !bucket->costItemId().empty()
            ? store->storeObjectForIdentifier(bucket->costItemId())
            : nullptr;
        if (cost) {
            // The price is worked out from its expression here, so this has to come before price()
            // is read.
            cost->setPriceFromPriceExpressionWithContext(LStorePurchaseContext());
            if (Ref<LStoreAmount> price = cost->price())
                m_priceFrame->setupAsCostButton(*price);
        }
    }
    // Comes last because it replaces the call to action's text and colour from the generic setup
    // and decides which frames are visible.
    vacationsChanged();
}

void QVPetBookVacationCell::vacationsChanged()
{
    // The notification is observed from setupCell on, so it can arrive before a dream has been
    // set.
    if (!m_vacationDream)
        return;
    QVPetModel* owner = pet();
    Ref<LGameDefinitionProtocol> missionDef = m_vacationDream->missionDef();
    // The pet is held weakly; if it is gone, or the dream has no mission, the vacation counts as
    // not under way.
    bool onThisVacation = owner && missionDef && owner->isOnVacation(*missionDef);
    updateDreamCheckMark(*m_vacationDream);
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    bool hideCost;
    if (m_isForTrainStation) {
        // At the station, being on this trip is enough for the in-transit title, whether or not
        // the dream is active.
        m_transitTitleFrame->setHidden(!onThisVacation);
        m_titleFrame->setHidden(onThisVacation);
        LFrame& shown = onThisVacation ? *m_transitTitleFrame : *m_titleFrame;
        shown.setText(m_vacationDream->dreamTitleForTrainStation());
        m_callToActionFrame->setText(strings->stringForKey(
            onThisVacation ? "pet.vacationDream.costButton.inProgress" : "pet.vacationDream.costButton.go"));
        m_callToActionFrame->setFrameBackgroundColor(kCallToActionGreen);
        // The station shows price and time until the pet is on this trip, so a dream that is no
        // longer active still has its cost on show.
        hideCost = onThisVacation;
    } else {
        // The pet book asks for more: the pet must be on this trip and the dream must be active.
        bool transit = onThisVacation && m_vacationDream->isActive();
        m_transitTitleFrame->setHidden(!transit);
        m_titleFrame->setHidden(transit);
        (transit ? *m_transitTitleFrame : *m_titleFrame).setText(m_vacationDream->dreamTitle());
        m_callToActionFrame->setText(m_vacationDream->callToActionText());
        m_callToActionFrame->setFrameBackgroundColor(m_vacationDream->callToActionButtonColor());
        // The cost is shown only for an active dream whose trip has not begun. For example, an
        // active dream with the pet at home shows price and time, while an inactive one hides them
        // even if the pet is at home.
        hideCost = onThisVacation || !m_vacationDream->isActive();
    }
    m_priceFrame->setHidden(hideCost);
    m_timeFrame->setHidden(hideCost);
    m_timeIcon->setHidden(hideCost);
}

Ref<Object> QVPetBookVacationCell::displayRewardForDream(QVDreamModel& dream)
{
    // The station offers the trip's own reward; the pet book shows the reward of the dream.
    if (m_isForTrainStation && m_vacationDream)
        return m_vacationDream->vacationReward();
    return QVPetBookGoalCell::displayRewardForDream(dream);
}

bool QVPetBookVacationCell::showRewardFramesForDream(QVDreamModel& dream)
{
    // Station rewards stay on show even when the dream is complete.
    return m_isForTrainStation || QVPetBookGoalCell::showRewardFramesForDream(dream);
}

std::optional<std::string> QVPetBookVacationCell::checkMarkImageForDream(QVDreamModel& dream)
{
    // At the station a dream that is not active gets the large check mark. If that image can't be
    // loaded, the choice falls back to the base cell's.
    if (m_isForTrainStation && !dream.isActive() && UIImage::assetImageNamed("Icon_CheckMarkLarge"))
        return std::string("Icon_CheckMarkLarge");
    return QVPetBookGoalCell::checkMarkImageForDream(dream);
}

void QVPetBookVacationCell::setupBadgeForDream(QVDreamModel& dream)
{
    if (m_isForTrainStation) {
        // The station keeps the tap hint on show whatever the dream's state, provided the player
        // has one at all.
        if (m_badgeView)
            m_badgeView->setHidden(false);
        return;
    }
    QVPetBookGoalCell::setupBadgeForDream(dream);
}

// ---- bio card

namespace {

Ref<QVFontLabel> addLabel(View& parent, const Rect& frame, int32_t style, const Color& color)
{
    Ref<QVFontLabel> label = makeRef<QVFontLabel>(frame, LFrame::fontForStyle(style));
    label->setTextColor(color);
    label->setBackgroundColor(clearColor());
    parent.addSubview(*label);
    return label;
}

// "petbook.dreamProgress" with the completed and total counts, or the complete text.
std::string dreamProgressText(const QVPetModel& pet)
{
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    // Uses the same limit as QVPetBookRewardView: at 1 and above the pet's dreams are done and the
    // counts give way to a fixed text.
    if (pet.dreamProgress() >= 1)
        return strings->stringForKey("petbook.dreamProgressComplete");
    return strings->stringForKey_replacements("petbook.dreamProgress",
        { { "complete", Value(std::to_string(pet.dreamsCompletedCount())) },
            { "total", Value(std::to_string(pet.totalDreamCount())) } });
}

} // namespace

QV_DEFINE_CLASS(QVPetBlurbCell, platform::TableViewCell, builder)
{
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
    // This frame draws both the card image and the pet's name as its text. The blurb is a separate
    // label starting at x 38, the same value as the frame's text inset.
    m_backgroundFrame = makeRef<LFrame>(Rect::make(0, 4, 300, 142));
    m_backgroundFrame->textStyle = 14;
    m_backgroundFrame->textColor = blackColor();
    m_backgroundFrame->textJustification = 10;
    m_backgroundFrame->textHorizontalInset = 38;
    m_backgroundFrame->textVerticalInset = 10;
    m_backgroundFrame->setCornerRadius(0);
    m_backgroundFrame->borderWidth = 0;
    m_backgroundFrame->setFrameBackgroundColor(clearColor());
    m_backgroundFrame->setImage(UIImage::assetImageNamed("PetBook_BioCard"));
    content.addSubview(*m_backgroundFrame);
    m_petIconBackground = addImageView(content, Rect::make(196, 30, 92, 92), "PetBook_Pet_Window");
    // The icon sits in the window with a margin of 6 on each side: 202 - 196 = 6 and 80 + 2 * 6 =
    // 92.
    m_petIcon = addImageView(content, Rect::make(202, 36, 80, 80));
    m_petBlurb = addLabel(content, Rect::make(38, 40, 150, 96), 2, blackColor());
    m_petBlurb->setNumberOfLines(6);
}

void QVPetBlurbCell::setupAsPetBio(QVPetModel& pet)
{
    oneTimeSetup();
    Ref<QVPetDef> def = pet.petDef();
    // A pet without a definition clears the image and both texts, so nothing of an earlier pet
    // remains in a reused cell.
    m_petIcon->setImage(def ? def->fullSizeImage() : nullptr);
    m_backgroundFrame->setText(def ? def->storeDisplayName() : std::string());
    m_petBlurb->setText(def ? def->storeDisplayInfo() : std::string());
}

// ---- checklist

QV_DEFINE_CLASS(QVPetBookChecklistCell, platform::TableViewCell, builder)
{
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
    m_titleFrame = makeRef<LFrame>(Rect::make(0, 4, 140, 36));
    m_titleFrame->textStyle = 22;
    m_titleFrame->textColor = whiteColor();
    m_titleFrame->textOutlineColor = rgb(48, 102, 149);
    m_titleFrame->textJustification = 34;
    m_titleFrame->textHorizontalInset = 10;
    m_titleFrame->setText(LStringTable::sharedStrings()->stringForKey("petbook.dreamchecklist"));
    content.addSubview(*m_titleFrame);
    m_progress = makeRef<LProgressFrame>(Rect::make(146, 12, 148, 20));
    styleProgress(*m_progress);
    content.addSubview(*m_progress);
    // The label is a child of the bar, so its frame starts at 0, 0 and spans the bar's full 148 by
    // 20.
    m_progressLabel = addLabel(*m_progress, Rect::make(0, 0, 148, 20), 9, whiteColor());
    m_progressLabel->setTextAlignment(TextAlignment::Center);
}

void QVPetBookChecklistCell::setupForPet(QVPetModel& pet)
{
    oneTimeSetup();
    // The bar takes the pet's progress as a fraction, while the text over it gives counts or the
    // complete message.
    m_progress->setProgress(pet.dreamProgress());
    m_progress->setNeedsDisplay();
    m_progressLabel->setText(dreamProgressText(pet));
}

// ---- all-dreams reward

QV_DEFINE_CLASS(QVPetBookRewardView, platform::TableViewCell, builder)
{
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
    m_backgroundImage = addImageView(content, Rect::make(0, 2, 300, 131), "PetBook_DreamReward_Window");
    m_backgroundImage->setContentMode(ViewContentMode::ScaleToFill);
    m_titleLabel = addLabel(content, Rect::make(12, 6, 276, 26), 22, whiteColor());
    m_titleLabel->setText(LStringTable::sharedStrings()->stringForKey("petDreamReward.title"));
    m_rewardIcon = addImageView(content, Rect::make(12, 34, 80, 80));
    m_rewardLabel = addLabel(content, Rect::make(6, 112, 92, 18), 9, whiteColor());
    m_rewardLabel->setTextAlignment(TextAlignment::Center);
    m_rewardLabel->setHidden(true);
    m_promptLabel = addLabel(content, Rect::make(104, 36, 184, 48), 9, whiteColor());
    m_promptLabel->setNumberOfLines(3);
    // The progress bar and the call to action below lie in the same place, y 92 to 112 and 88 to
    // 116. setupForPet shows one and hides the other on each call.
    m_progress = makeRef<LProgressFrame>(Rect::make(104, 92, 184, 20));
    QVFramePresets::setupAsPetBookProgressFrame(*m_progress);
    content.addSubview(*m_progress);
    m_progressLabel = addLabel(*m_progress, Rect::make(0, 0, 184, 20), 9, whiteColor());
    m_progressLabel->setTextAlignment(TextAlignment::Center);
    m_callToActionFrame = makeRef<QVButtonFrame>(Rect::make(104, 88, 184, 28));
    m_callToActionFrame->setupForInset(Point {});
    m_callToActionFrame->setCornerRadius(6);
    m_callToActionFrame->borderColor = whiteColor();
    m_callToActionFrame->borderWidth = 2;
    m_callToActionFrame->setFrameBackgroundColor(rgb(101, 167, 224));
    m_callToActionFrame->textColor = whiteColor();
    m_callToActionFrame->textStyle = 9;
    m_callToActionFrame->textJustification = 33;
    // The button only displays the state and takes no touches itself.
    m_callToActionFrame->setUserInteractionEnabled(false);
    m_callToActionFrame->isShadowed = false;
    content.addSubview(*m_callToActionFrame);
}

// Shows either the progress towards the reward or, once the dreams are done, a button to collect
// it. The reward is the partner pet when the definition names one, and loot otherwise. The string
// keys are put together from these choices.
void QVPetBookRewardView::setupForPet(QVPetModel& pet)
{
    setupFrames();
    // A strong reference: unlike the dream cells, this view keeps its pet alive while it shows it.
    m_pet = Ref<QVPetModel>(pet);
    Ref<QVPetDef> def = pet.petDef();
    Ref<QVPetDef> partner = def ? def->dreamPartnerPet() : nullptr;
    float progress = pet.dreamProgress();
    bool canCall = pet.canExecuteDreamCallToAction();
    Value replacements = pet.standardPetLocalizationReplacements();
    // The partner's name is added below, which needs a dictionary to add to.
    if (!replacements.isDictionary())
        replacements = Value::dictionary();
    if (partner)
        replacements.set("soulmateName", partner->storeDisplayName());
    // The first part of the key's ending: a pet with a partner and unfinished dreams reads
    // "petDreamReward.subtitle.soulmate.incomplete".
    std::string suffix = partner ? ".soulmate" : ".reward";
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    m_progress->setProgress(progress);
    m_progress->setNeedsDisplay();
    if (progress < 1) {
        m_progress->setHidden(false);
        m_callToActionFrame->setHidden(true);
        m_progressLabel->setText(dreamProgressText(pet));
        m_promptLabel->setText(
            strings->stringForKey_dataSource("petDreamReward.subtitle" + suffix + ".incomplete", replacements));
    } else {
        m_progress->setHidden(true);
        m_callToActionFrame->setHidden(false);
        // With the dreams done, no partner and the reward still to collect, the keys are
        // "petDreamReward.callToAction.reward.collect" and
        // "petDreamReward.subtitle.reward.complete.collect". New states need strings for both.
        std::string collect = canCall ? ".collect" : ".wasCollected";
        m_callToActionFrame->setText(
            strings->stringForKey_dataSource("petDreamReward.callToAction" + suffix + collect, replacements));
        // When there is nothing left to collect, the button stays visible with its other text but
        // is disabled.
        m_callToActionFrame->enableButton(canCall);
        m_promptLabel->setText(
            strings->stringForKey_dataSource("petDreamReward.subtitle" + suffix + ".complete" + collect, replacements));
    }
    m_rewardLabel->setHidden(false);
    if (partner) {
        // The content mode is set in both branches because a reused view may have shown the other
        // kind of reward. The pet picture is scaled to fit, the loot image centred at its own
        // size.
        m_rewardIcon->setContentMode(ViewContentMode::ScaleAspectFit);
        m_rewardIcon->setImage(partner->fullSizeImage());
        m_rewardLabel->setText(partner->storeDisplayName());
    } else {
        m_rewardIcon->setContentMode(ViewContentMode::Center);
        m_rewardIcon->setImage(pet.monetaryDreamRewardImage());
        m_rewardLabel->setText(strings->stringForKey("petbook.lootReward"));
    }
}
