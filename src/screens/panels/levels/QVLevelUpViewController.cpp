/*
 * Fills the celebration layout of the base class with one level's number, reward and unlocks, then
 * pays the reward out on closing. viewDidLoad runs the shared layout first and afterwards either
 * fills the unlock frames or closes the gap they would leave. okClicked drops the loot, pops the
 * menu and may schedule the rating prompt. The level is held as a zero-based index throughout and
 * raised by one where it is shown or passed to the reward.
 */
#include "screens/panels/levels/QVLevelUpViewController.h"

#include "base/core/LAudioSystem.h"
#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVGameplayDefaultDef.h"
#include "game/model/definitions/QVLevelCurveDef.h"
#include "game/model/definitions/QVLevelEntryDef.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LRewardDef.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/OutsideKits.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ImageView.h"
#include "screens/town/QVTownViewController.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/QVCycleView.h"

using namespace platform;

namespace {

constexpr QVUISound kCheersSound = 7;

// Binds a layout name to a frame member. The accessors capture the member pointer and not a
// controller, so one registration serves every instance.
template <typename T>
void levelUpOutlet(
    platform::ClassBuilder<QVLevelUpViewController>& builder, const char* name, Ref<T> QVLevelUpViewController::*member)
{
    builder.property(
        name, [member](QVLevelUpViewController& vc) { return vc.*member; },
        [member](QVLevelUpViewController& vc, Ref<T> value) { vc.*member = std::move(value); });
}

} // namespace

QV_DEFINE_CLASS(QVLevelUpViewController, QVPlayerLevelBaseVC, builder)
{
    levelUpOutlet(builder, "levelUpText", &QVLevelUpViewController::levelUpText);
    levelUpOutlet(builder, "levelText", &QVLevelUpViewController::levelText);
    levelUpOutlet(builder, "unlock1Frame", &QVLevelUpViewController::unlock1Frame);
    levelUpOutlet(builder, "unlock2Frame", &QVLevelUpViewController::unlock2Frame);
    levelUpOutlet(builder, "unlock3Frame", &QVLevelUpViewController::unlock3Frame);
    levelUpOutlet(builder, "unlock4Frame", &QVLevelUpViewController::unlock4Frame);
}

QVLevelUpViewController::QVLevelUpViewController()
    : QVPlayerLevelBaseVC(kNibName)
{
    setForceRootMenu(true);
    setMenuPushTransition(4);
    setMenuPopTransition(4);
    declareLayoutAction("okClicked", &QVLevelUpViewController::okClicked);
}

Ref<QVLevelUpViewController> QVLevelUpViewController::initWithLevel(uint32_t level)
{
    Ref<QVLevelUpViewController> screen = makeRef<QVLevelUpViewController>();
    screen->m_level = level;
    return screen;
}

void QVLevelUpViewController::resetIBOutlets()
{
    QVPlayerLevelBaseVC::resetIBOutlets();
    levelUpText = levelText = unlock1Frame = unlock2Frame = unlock3Frame = unlock4Frame = nullptr;
}

// Returns null when the level has no curve entry, the entry has no reward, or the reward's
// definition is invalid or of another type. Both callers cope with null.
Ref<LReward> QVLevelUpViewController::generateLevelUpReward() const
{
    Ref<QVLevelEntryDef> entry = QVLevelCurveDef::getLevelEntryForLevel(m_level);
    Ref<LGameDefinitionProxy> proxy = entry ? entry->levelUpReward() : Ref<LGameDefinitionProxy>();
    Ref<LRewardDef> def = proxy
        ? (proxy->hasValidGameDefinition() ? dynamicRefCast<LRewardDef>(proxy->definition()) : Ref<LRewardDef>())
        : Ref<LRewardDef>();
    if (!def)
        return {};
    // The context carries the level as the player sees it: index 4 passes 5. Widening before the
    // addition keeps the largest index from wrapping to 0.
    return def->generateNewQVRewardWithContext(
        Value::dictionary({ { "level_up_to_level", Value(int64_t(m_level) + 1) } }));
}

void QVLevelUpViewController::viewDidLoad()
{
    QVPlayerLevelBaseVC::viewDidLoad();
    // Must come before the rest: it moves the board into the scroll view and sets the content
    // height that the end of this method shortens.
    setupCelebrationLayout();
    for (const Ref<ImageView>& row : { starLineTopImage, starLineBottomImage })
        if (row)
            row->setImage(UIImage::assetImageNamed("Levelup_StarRow"));
    if (sunImage)
        sunImage->setImage(UIImage::assetImageNamed("Levelup_SunLarge"));
    Ref<LStringTable> strings = LStringTable::sharedStrings();
    if (levelText) {
        levelText->setFrameBackgroundColor(clearColor());
        levelText->setBackgroundColor(clearColor());
        levelText->textColor = blackColor();
        levelText->textStyle = 7;
        levelText->textJustification = 33;
        // Index 0 shows as level 1.
        levelText->setText(stringWithFormat("%i", int32_t(m_level + 1)));
    }
    if (levelUpText) {
        levelUpText->textStyle = 25;
        levelUpText->textColor = Color { 38 / 255.0f, 169 / 255.0f, 224 / 255.0f, 1 };
        levelUpText->textOutlineColor = blackColor();
        levelUpText->textMaxLines = 1;
        levelUpText->textJustification = 33;
        levelUpText->setFrameBackgroundColor(clearColor());
        levelUpText->setText(strings->stringForKey("level.levelup"));
    }
    for (const Ref<LFrame>& board : { rewardBackgroundFrame, unlockFrameOutlet }) {
        if (!board)
            continue;
        board->setImage(UIImage::assetImageNamed("Levelup_Background2"));
        board->setFrameBackgroundColor(clearColor());
        board->setBackgroundColor(clearColor());
    }
    // A null reward is accepted and leaves the reward frame as the layout made it.
    if (rewardFrame)
        showRewardLines(generateLevelUpReward().get(), *rewardFrame);

    if (!getUnlockItems().empty()) {
        setupUnlockFrames();
        return;
    }
    // Nothing unlocked: the reward section moves up into the unlock section's place.
    for (const Ref<LFrame>& hidden : { unlockFrameOutlet, unlock1Frame, unlock2Frame, unlock3Frame, unlock4Frame,
             unlockText, dividerFrame1, dividerFrame2 })
        if (hidden)
            hidden->setHidden(true);
    if (!dividerFrame1 || !dividerFrame3)
        return;
    // The distance between the two sections, negative when the reward section lies lower: dividers
    // at 120 and 300 give -180, so everything below moves up by 180. It is cut to whole points,
    // and the same value is used for every change that follows.
    const int32_t d = int32_t(dividerFrame1->frame().origin.y - dividerFrame3->frame().origin.y);
    for (const Ref<LFrame>& moved :
        { dividerFrame3, dividerFrame4, rewardText, rewardBackgroundFrame, rewardFrame, okButton })
        moveViewVertically_by(moved.get(), d);
    // Adding the negative distance shortens the board by as much as its contents moved up.
    if (backgroundFrame) {
        Rect frame = backgroundFrame->frame();
        frame.size.height += float(d);
        backgroundFrame->setFrame(frame);
    }
    // The content height was worked out from the full board, so without this the player could
    // scroll into empty space.
    if (scrollView) {
        Size content = scrollView->contentSize();
        content.height += float(d);
        scrollView->setContentSize(content);
    }
}

// With base 4 and increment 3, indexes 4, 7 and 10 prompt, while 3 is below the base and 5 leaves
// a remainder of 1. The check on the increment also prevents a division by zero.
bool QVLevelUpViewController::levelPromptsForRating(int64_t level, int64_t base, int64_t increment)
{
    if (increment < 1)
        return false;
    return level >= base && (level - base) % increment == 0;
}

void QVLevelUpViewController::okClicked()
{
    // Both the OK action and a tap on the view lead here, so the flag makes sure the loot drops
    // once.
    if (m_closed)
        return;
    m_closed = true;
    // Popping the menu may release the last other reference to this screen while the method is
    // still running.
    Ref<QVLevelUpViewController> protect(this);
    LAudioSystem::sharedSystem()->playUISound(kCheersSound);
    // With no reward or no town nothing is dropped, and the screen still closes.
    if (Ref<LReward> reward = generateLevelUpReward())
        if (QVTownViewController* town = QVTownViewController::townVC())
            town->dropLootWindowCenter_stagger(reward->getIsoLootObjects(), false);
    if (LViewController* stack = menuStackVc())
        stack->popMenuViewController();
    LDefinitionProxy<QVGameplayDefaultDef> gameplay = QVGameplayDefaultDef::getDefault();
    // The zero-based index is compared, not the number on screen: a base of 4 first prompts when
    // the player sees level 5. The definition must be valid before its fields are read.
    if (gameplay.hasValidGameDefinition()
        && levelPromptsForRating(m_level, gameplay->appiraterLevelBase(), gameplay->appiraterLevelIncrement())) {
        // The screen stays alive until the prompt has been asked.
        RunLoop::main().scheduleOnce(kRatingPromptDelay, [protect] { protect->showRatingPrompt(); });
    }
}

void QVLevelUpViewController::showRatingPrompt()
{
    Ref<RatingPrompt> prompt = RatingPrompt::shared();
    if (!prompt)
        return;
    prompt->significantEvent();
    prompt->showPrompt();
}
