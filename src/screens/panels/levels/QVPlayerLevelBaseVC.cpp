/*
 * Holds what the level screens share: the layout's outlets, the celebration board, tap to close,
 * the unlock row and the reward lines. A subclass supplies the level index and the reaction to a
 * tap, and calls setupCelebrationLayout once its view and outlets are loaded. Unlocks flow from
 * the store through getUnlockItems into the tagged frames that setupUnlockFrames has first hidden;
 * reward lines also find their frames by tag. Layouts may lack parts, so outlets are tested before
 * use.
 */
#include "screens/panels/levels/QVPlayerLevelBaseVC.h"

#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVBuildingDef.h"
#include "game/model/definitions/QVPetDef.h"
#include "game/model/definitions/QVSkinDef.h"
#include "game/store/catalogue/LStore.h"
#include "game/store/catalogue/LStoreItem.h"
#include "game/store/catalogue/LStoreLock.h"
#include "game/store/rewards/LReward.h"
#include "game/store/rewards/LUIReward.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Random.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Images.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewAnimation.h"
#include "view/uilib/LButton.h"
#include "view/uilib/LFrame.h"
#include "view/widgets/QVCycleView.h"
#include "view/widgets/QVFramePresets.h"
#include "view/widgets/QVWidgetClasses.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr const char* kPlayerLevelLockProperty = "player_level";

// Makes the getter and setter for one outlet. They capture the member pointer alone and are given
// the controller on each call.
template <typename T> auto levelOutlet(Ref<T> QVPlayerLevelBaseVC::*member)
{
    return std::pair {
        [member](QVPlayerLevelBaseVC& vc) { return vc.*member; },
        [member](QVPlayerLevelBaseVC& vc, Ref<T> value) { vc.*member = std::move(value); },
    };
}

// Scales colour channels from 0-255 down to 0-1, so 230 becomes about 0.9; alpha is already on
// that scale. The float divisor matters, as integer division would turn every channel below 255
// into 0.
Color levelRGB(int r, int g, int b, float a = 1)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a };
}

} // namespace

QV_DEFINE_CLASS(QVPlayerLevelBaseVC, QVViewController, builder)
{
    // The classes the screens' layouts name, registered with them.
    QVWidgetClasses::registerAll();
    platform::registerClasses<QVUIScrollView>();
    auto image = [&builder](const char* name, Ref<ImageView> QVPlayerLevelBaseVC::*member) {
        auto [get, set] = levelOutlet(member);
        builder.property(name, get, set);
    };
    image("leftHandImage", &QVPlayerLevelBaseVC::leftHandImage);
    image("rightHandImage", &QVPlayerLevelBaseVC::rightHandImage);
    image("diamondImage", &QVPlayerLevelBaseVC::diamondImage);
    image("titleImage", &QVPlayerLevelBaseVC::titleImage);
    image("bunnyBalloonImage", &QVPlayerLevelBaseVC::bunnyBalloonImage);
    image("starLineTopImage", &QVPlayerLevelBaseVC::starLineTopImage);
    image("starLineBottomImage", &QVPlayerLevelBaseVC::starLineBottomImage);
    image("sunImage", &QVPlayerLevelBaseVC::sunImage);
    {
        auto [get, set] = levelOutlet(&QVPlayerLevelBaseVC::scrollView);
        builder.property("scrollView", get, set);
    }
    {
        auto [get, set] = levelOutlet(&QVPlayerLevelBaseVC::placeHolderView);
        builder.property("placeHolderView", get, set);
    }
    auto frame = [&builder](const char* name, Ref<LFrame> QVPlayerLevelBaseVC::*member) {
        auto [get, set] = levelOutlet(member);
        builder.property(name, get, set);
    };
    frame("backgroundFrame", &QVPlayerLevelBaseVC::backgroundFrame);
    frame("dividerFrame1", &QVPlayerLevelBaseVC::dividerFrame1);
    frame("dividerFrame2", &QVPlayerLevelBaseVC::dividerFrame2);
    frame("dividerFrame3", &QVPlayerLevelBaseVC::dividerFrame3);
    frame("dividerFrame4", &QVPlayerLevelBaseVC::dividerFrame4);
    frame("okButton", &QVPlayerLevelBaseVC::okButton);
    frame("extraLeft", &QVPlayerLevelBaseVC::extraLeft);
    frame("extraRight", &QVPlayerLevelBaseVC::extraRight);
    frame("rewardText", &QVPlayerLevelBaseVC::rewardText);
    frame("unlockText", &QVPlayerLevelBaseVC::unlockText);
    frame("rewardBackgroundFrame", &QVPlayerLevelBaseVC::rewardBackgroundFrame);
    // The layout's name differs from the member's because unlockFrame is already the method that
    // looks frames up by tag.
    frame("unlockFrame", &QVPlayerLevelBaseVC::unlockFrameOutlet);
    frame("rewardFrame", &QVPlayerLevelBaseVC::rewardFrame);
    {
        auto [get, set] = levelOutlet(&QVPlayerLevelBaseVC::okButtonControl);
        builder.property("okButtonControl", get, set);
    }
}

QVPlayerLevelBaseVC::QVPlayerLevelBaseVC(std::string nibName)
    : QVViewController(std::move(nibName))
{
}

QVPlayerLevelBaseVC::~QVPlayerLevelBaseVC()
{
    // The view may keep the recognizer alive longer than this controller, so both links back to it
    // are cut here.
    if (m_tapRecognizer) {
        m_tapRecognizer->setDelegate(nullptr);
        m_tapRecognizer->removeTarget(*this);
    }
}

int32_t QVPlayerLevelBaseVC::runtimeLevelToDisplay() const
{
    // An override returns the zero-based index; getUnlockItems adds one to it.
    QV_ASSERT(false, "Subclass must override!");
    return 0;
}

void QVPlayerLevelBaseVC::resetIBOutlets()
{
    QVViewController::resetIBOutlets();
    leftHandImage = rightHandImage = diamondImage = titleImage = bunnyBalloonImage = starLineTopImage
        = starLineBottomImage = sunImage = nullptr;
    scrollView = nullptr;
    placeHolderView = nullptr;
    backgroundFrame = dividerFrame1 = dividerFrame2 = dividerFrame3 = dividerFrame4 = okButton = extraLeft = extraRight
        = rewardText = unlockText = rewardBackgroundFrame = unlockFrameOutlet = rewardFrame = nullptr;
    okButtonControl = nullptr;
    // The balloons belong to the same layout as the outlets, so they are let go together.
    m_balloonViews.clear();
}

// ---- tap to close

void QVPlayerLevelBaseVC::setupTapRecognizer()
{
    // A second call adds no second recognizer, which would close the screen twice for one tap.
    // Without a view there is nothing to attach to.
    if (m_tapRecognizer || !view())
        return;
    m_tapRecognizer = makeRef<TapGestureRecognizer>();
    m_tapRecognizer->addTarget_action(*this, &QVPlayerLevelBaseVC::handleTap);
    m_tapRecognizer->setDelegate(this);
    // Touches still reach the views underneath, so the scroll view and the buttons go on working
    // while the recognizer watches.
    m_tapRecognizer->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(*m_tapRecognizer);
    m_tapRecognizer->setEnabled(true);
}

void QVPlayerLevelBaseVC::handleTap(GestureRecognizer& recognizer)
{
    if (recognizer.state() == GestureRecognizerState::Ended)
        userTappedViewToClose();
}

bool QVPlayerLevelBaseVC::touchIsInOkButton(Touch& touch) const
{
    if (!okButton)
        return false;
    Point p = touch.locationInView(okButton.get());
    Rect bounds = okButton->bounds();
    // The right and bottom edges count as outside: on a button 100 wide, x = 99.5 is a hit and x =
    // 100 is not.
    return p.x >= 0 && p.y >= 0 && p.x < bounds.size.width && p.y < bounds.size.height;
}

bool QVPlayerLevelBaseVC::gestureRecognizerShouldBegin(GestureRecognizer&)
{
    return true;
}

bool QVPlayerLevelBaseVC::gestureRecognizer_shouldReceiveTouch(GestureRecognizer&, Touch& touch)
{
    // Not while the board still scrolls by itself, and not on the OK button (it acts by itself).
    if (scrollView && ViewAnimation::areAnimationsRunningOnView(*scrollView))
        return false;
    return !touchIsInOkButton(touch);
}

// ---- unlocks

std::vector<Ref<Object>> QVPlayerLevelBaseVC::getUnlockItems() const
{
    std::vector<Ref<Object>> items;
    Ref<LStore> store = LStore::sharedStore();
    if (!store)
        return items;
    // Locks hold the level as the player sees it, so index 4 looks for locks with the value 5.
    const int32_t level = runtimeLevelToDisplay() + 1;
    for (const Ref<LStoreObject>& object : store->allStoreObjects()) {
        Ref<LStoreLock> lock = object->lock();
        // The value must match exactly: items opened by earlier levels are not listed again.
        if (!lock || lock->unlockProperty() != kPlayerLevelLockProperty || lock->unlockValue() != level)
            continue;
        auto* storeItem = dynamic_cast<LStoreItem*>(object.get());
        // Objects that are not store items, or that make no game item, end as null and fail both
        // casts below. Pets and buildings are kept because they are the two kinds
        // displayUnlockedStoreItems can draw.
        Ref<Object> item = storeItem ? storeItem->createGameItem() : Ref<Object>();
        if (dynamic_cast<QVPetDef*>(item.get()) || dynamic_cast<QVBuildingDef*>(item.get()))
            items.push_back(item);
    }
    return items;
}

LFrame* QVPlayerLevelBaseVC::unlockFrame(int64_t tag) const
{
    // Among the view's own subviews, or those of the scrolling board and its placeholder.
    const View* own = const_cast<QVPlayerLevelBaseVC*>(this)->view();
    // Only direct subviews are searched, in this order, and the first match wins. A view with the
    // right tag that is not an LFrame is passed over and the search goes on.
    for (const View* parent :
        { own, static_cast<const View*>(scrollView.get()), static_cast<const View*>(placeHolderView.get()) }) {
        if (!parent)
            continue;
        for (const Ref<View>& subview : parent->subviews())
            if (subview->tag() == tag)
                if (auto* frame = dynamic_cast<LFrame*>(subview.get()))
                    return frame;
    }
    return nullptr;
}

void QVPlayerLevelBaseVC::setupUnlockFrames()
{
    // Every frame is hidden first; displayUnlockedStoreItems then reveals as many as there are
    // items, so the spare ones stay hidden.
    for (int64_t tag = 1; tag <= kMaxUnlockFrames; ++tag) {
        if (LFrame* frame = unlockFrame(tag)) {
            frame->setCornerRadius(10);
            frame->setFrameBackgroundColor(clearColor());
            frame->setBackgroundColor(clearColor());
            frame->scaleImage = true;
            frame->setHidden(true);
        }
    }
    displayUnlockedStoreItems(getUnlockItems());
}

void QVPlayerLevelBaseVC::displayUnlockedStoreItems(const std::vector<Ref<Object>>& items)
{
    // Items beyond the number of frames are not shown.
    const size_t count = std::min<size_t>(items.size(), kMaxUnlockFrames);
    LFrame* first = unlockFrame(1);
    LFrame* fourth = unlockFrame(kMaxUnlockFrames);
    LFrame* last = unlockFrame(int64_t(count));
    if (count == 0 || !first || !fourth || !last)
        return;
    const float x1 = first->frame().origin.x;
    const float r4 = fourth->frame().origin.x + fourth->frame().size.width;
    const float rn = last->frame().origin.x + last->frame().size.width;
    // Half the width left free by the unused frames, which centres the row. With frames 60 wide at
    // x = 10, 80, 150 and 220, the full row spans 270 and two items span 130, so both move right
    // by (270 - 130) / 2 = 70.
    const int32_t shift = int32_t(((r4 - x1) - (rn - x1)) / 2);
    for (size_t i = 0; i < count; ++i) {
        LFrame* frame = unlockFrame(int64_t(i + 1));
        if (!frame)
            continue;
        frame->setHidden(false);
        frame->scaleImage = true;
        frame->keepImageProportions = true;
        Point centre = frame->center();
        // The shift is added to the current position, so this must run once per loaded layout; a
        // second run would push the row further.
        frame->setCenter(Point { centre.x + float(shift), centre.y });
        // A building without a skin gets an empty image.
        if (auto* building = dynamic_cast<QVBuildingDef*>(items[i].get()))
            frame->setImage(building->skinDef() ? building->skinDef()->fullSizeImage() : Ref<Image>());
        else if (auto* pet = dynamic_cast<QVPetDef*>(items[i].get()))
            frame->setImage(pet->fullSizeImage());
        frame->setNeedsDisplay();
    }
}

void QVPlayerLevelBaseVC::setupButtonFrame(LFrame& frame)
{
    QVFramePresets::setupAsBlueActionButton(frame);
    frame.setText(LStringTable::sharedStrings()->stringForKey("global.okButton"));
    frame.setNeedsDisplay();
}

// ---- celebration layout

void QVPlayerLevelBaseVC::moveViewVertically_by(View* view, int32_t points)
{
    // Null is accepted so that callers can pass outlets the layout may lack. A negative distance
    // moves the view up.
    if (!view)
        return;
    Rect frame = view->frame();
    frame.origin.y += float(points);
    view->setFrame(frame);
}

void QVPlayerLevelBaseVC::setupCelebrationLayout()
{
    setupTapRecognizer();
    // The tablet shows this screen as the phone's, doubled on the town's menu stage (see
    // QVViewController::makeIPadMenuStage): laid out and scrolled in as on the phone.
    auto show = [](const Ref<ImageView>& view, const char* name) {
        if (view)
            view->setImage(UIImage::assetImageNamed(name));
    };
    show(bunnyBalloonImage, "Levelup_BunnyBalloons");
    show(titleImage, "Levelup_Title");
    show(diamondImage, "Levelup_Diamond");
    show(leftHandImage, "Levelup_Hand");
    // The right hand is the left hand's picture, mirrored.
    if (rightHandImage)
        if (Ref<Image> hand = UIImage::assetImageNamed("Levelup_Hand"))
            rightHandImage->setImage(Images::mirroredImage(*hand));

    if (scrollView) {
        // Both views go in at index 0, the back, so the balloon picture, inserted second, ends up
        // behind the board.
        for (const Ref<View>& moved : { Ref<View>(backgroundFrame), Ref<View>(bunnyBalloonImage) }) {
            // Views already inside the scroll view are left alone, since their frames are in its
            // coordinates.
            if (!moved || moved->superview() == scrollView.get())
                continue;
            Rect inScroll = Rect::make(moved->frame().origin.x, moved->frame().origin.y, moved->frame().size.width,
                moved->frame().size.height);
            // The origin is converted while the view still has its old parent, so that it keeps
            // its place on screen after the move.
            if (View* parent = moved->superview())
                inScroll.origin = parent->convertPoint_toView(inScroll.origin, scrollView.get());
            Ref<View> keep = moved;
            keep->removeFromSuperview();
            keep->setFrame(inScroll);
            scrollView->insertSubview_atIndex(*keep, 0);
        }
        scrollView->setScrollEnabled(true);
        // Lets the content draw past the edges of the scroll view.
        scrollView->setClipsToBounds(false);
        const float width = backgroundFrame ? backgroundFrame->frame().size.width : scrollView->frame().size.width;
        // A board of 400 and a balloon picture of 150 give 400 + 150 + 25 = 575; a missing part
        // counts as 0.
        const float height = (backgroundFrame ? backgroundFrame->frame().size.height : 0)
            + (bunnyBalloonImage ? bunnyBalloonImage->frame().size.height : 0) + 25;
        scrollView->setContentSize(Size { width, height });
    }
    if (backgroundFrame) {
        backgroundFrame->setCornerRadius(5);
        backgroundFrame->setFrameBackgroundColor(levelRGB(230, 224, 212));
        backgroundFrame->isShadowed = true;
        backgroundFrame->shadowOffset = Size { 5, 5 };
        backgroundFrame->setNeedsDisplay();
    }
    for (const Ref<LFrame>& divider : { dividerFrame1, dividerFrame2, dividerFrame3, dividerFrame4 }) {
        if (!divider)
            continue;
        divider->setCornerRadius(8);
        divider->setFrameBackgroundColor(blackColor());
        divider->setNeedsDisplay();
    }
    if (okButton)
        setupButtonFrame(*okButton);

    // Balloons rise and fade, each at its own pace.
    static const char* const kBalloons[]
        = { "Levelup_BalloonGreen", "Levelup_BalloonYellow", "Levelup_BalloonRed", "Levelup_BalloonBlue" };
    m_balloonViews.clear();
    if (scrollView) {
        for (int64_t tag = kFirstBalloonTag; tag <= kLastBalloonTag; ++tag) {
            auto* balloon = dynamic_cast<ImageView*>(scrollView->viewWithTag(tag));
            if (!balloon)
                continue;
            // The mask keeps the two lowest bits, giving 0 to 3, one for each of the four names.
            // It works as a range only for a power of two, so a list of another length needs a
            // different way to pick.
            balloon->setImage(UIImage::assetImageNamed(kBalloons[Random::nextInt31() & 3]));
            m_balloonViews.emplace_back(*balloon);
            // Between 2.0 and 3.9 seconds in steps of a tenth: a remainder of 13 gives 3.3.
            const double seconds = 2.0 + double(Random::nextInt31() % 20) / 10.0;
            // The animation blocks share this reference, so the balloon lives until they are done
            // even if the list above is cleared.
            Ref<View> keep(*balloon);
            auto rise = [keep] {
                Rect frame = keep->frame();
                frame.origin.y = -250;
                keep->setFrame(frame);
                keep->setAlpha(0);
            };
            // The completion applies the end values again whatever its argument says, so a balloon
            // ends above the board and transparent even when its animation was cut short.
            ViewAnimation::animateWithDuration_delay_options_animations_completion(
                seconds, 0, ViewAnimationOptionAllowAnimatedContent, rise, [rise](bool) { rise(); });
        }
        // While this scrolling is animated, gestureRecognizer_shouldReceiveTouch turns taps away,
        // so the screen can't be closed by a tap before it has settled.
        scrollView->startAutoScrolling();
    }

    Ref<LStringTable> strings = LStringTable::sharedStrings();
    for (const Ref<LFrame>& extra : { extraLeft, extraRight }) {
        if (!extra)
            continue;
        extra->textStyle = 6;
        extra->setFrameBackgroundColor(clearColor());
        extra->textColor = blackColor();
        extra->setText(strings->stringForKey("level.extra"));
    }
    const std::pair<Ref<LFrame>, const char*> texts[]
        = { { unlockText, "level.youve.unlocked" }, { rewardText, "level.reward" } };
    for (const auto& [text, key] : texts) {
        if (!text)
            continue;
        text->textStyle = 5;
        text->setFrameBackgroundColor(clearColor());
        text->textColor = blackColor();
        text->setText(strings->stringForKey(key));
    }
}

void QVPlayerLevelBaseVC::setupRewardFrame(LFrame& frame)
{
    QVFramePresets::setupAsTransparent(frame);
    frame.setCornerRadius(10);
    frame.imageJustification = 8;
    frame.imageVerticalInset = 2;
    frame.imageSize = Size { 33, 33 };
    frame.textStyle = 1;
    frame.textJustification = 16;
    frame.textColor = whiteColor();
}

// Puts line i into the subview tagged i + 1. Lines with no such frame are skipped, and a null
// reward changes nothing.
void QVPlayerLevelBaseVC::showRewardLines(const LReward* reward, LFrame& frame)
{
    if (!reward)
        return;
    std::vector<Ref<LUIReward>> lines = reward->uiRewards();
    const int32_t n = int32_t(lines.size());
    const float width = frame.frame().size.width;
    for (int32_t i = 0; i < n; ++i) {
        auto* line = dynamic_cast<LFrame*>(frame.viewWithTag(i + 1));
        if (!line)
            continue;
        line->setHidden(false);
        // Must precede the colour set below, which replaces the white text this gives.
        setupRewardFrame(*line);
        line->setImage(UIImage::assetImageNamed(lines[size_t(i)]->icon()));
        line->setText(stringWithFormat("+%d", int32_t(lines[size_t(i)]->value())));
        line->textColor = blackColor();
        Point centre = line->center();
        // Centres the lines in a row of three columns. In a frame 300 wide, one line moves right
        // by 2 * 100 / 2 = 100, two lines by 50 each, and three stay where they are. The move is
        // relative, so it too must happen once per loaded layout.
        line->setCenter(Point { centre.x + float(3 - n) * (width / 3) / 2, centre.y });
        line->setNeedsDisplay();
    }
}
