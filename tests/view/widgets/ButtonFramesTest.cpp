/*
 * Exercises the tappable widgets of the store through their public calls: the button frame, the
 * price tag built around one, the badge and the cost button. Taps are simulated by sending the
 * touch-up event to the inner button, and a recorder acting as delegate and target writes down who
 * was told and in what order. The set-up calls are repeated on purpose, because these widgets
 * build their inner views once and reuse them afterwards. Tests that need a badge or a named
 * colour load the records first, since the widgets look them up while being configured.
 */
#include "WidgetsTestSupport.h"

#include "game/store/catalogue/LStoreLock.h"
#include "platform/foundation/Assert.h"
#include "view/widgets/LStoreAmountDisplay.h"
#include "view/widgets/QVBadgeView.h"
#include "view/widgets/QVButtonFrame.h"
#include "view/widgets/QVPriceFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform;

namespace {

class Widgets_ButtonFrames : public widgetstest::StoreDefinitions { };

// One object plays both delegate roles and both targets, so a single trace shows the order across
// them. Each word ends in a space, which is why the expected strings do too.
class TapRecorder : public Object, public QVButtonFrameDelegate, public QVPriceFrameDelegate {
public:
    void buttonClicked(QVButtonFrame&) override { trace += "delegate "; }
    void priceFrameClicked(QVPriceFrame&) override { trace += "price "; }
    void targetAction() { trace += "target "; }
    void secondAction() { trace += "second "; }
    std::string trace;
};

// Counts direct children only, subclasses of LButton included; a button nested deeper is not seen.
// Each successful cast adds 1 as a bool.
size_t buttonCount(const View& view)
{
    size_t count = 0;
    for (const Ref<View>& child : view.subviews())
        count += dynamic_cast<LButton*>(child.get()) != nullptr;
    return count;
}

} // namespace

TEST_F(Widgets_ButtonFrames, SetUpAddsOneButtonAndInsetsTheImageAndButton)
{
    auto frame = makeRef<QVButtonFrame>(Rect::make(10, 10, 100, 40));
    frame->oneTimeInit();
    // The second call asks for the plain look, but the set-up has already run, so it must neither
    // add another button nor clear the shadow.
    frame->oneTimeInit(false);
    EXPECT_EQ(buttonCount(*frame), 1u);
    EXPECT_TRUE(frame->isShadowed) << "the first, styled set-up wins";
    EXPECT_EQ(frame->shineVerticalOffset, -16);

    // The inset is taken off both sides: 100 - 2 x 4 = 92 wide and 40 - 2 x 2 = 36 high, for the
    // image and the button alike.
    frame->setupForInset({ 4, 2 });
    EXPECT_EQ(frame->imageSize, (Size { 92, 36 }));
    EXPECT_EQ(frame->button()->frame(), Rect::make(4, 2, 92, 36));
    EXPECT_EQ(buttonCount(*frame), 1u);

    // A new size keeps the origin and insets again.
    frame->setup_inset({ 60, 30 }, { 5, 5 });
    EXPECT_EQ(frame->frame(), Rect::make(10, 10, 60, 30));
    // Computed from the new size, not from the earlier inset: 60 - 2 x 5 = 50 and 30 - 2 x 5 = 20.
    EXPECT_EQ(frame->button()->frame(), Rect::make(5, 5, 50, 20));

    // A fresh frame is needed here, because the look is settled by the first set-up and can't be
    // switched off on the frame above.
    auto plain = makeRef<QVButtonFrame>(Rect::make(0, 0, 50, 50));
    plain->setupForInset_configFrame({ 0, 0 }, false);
    EXPECT_FALSE(plain->isShadowed);
    EXPECT_FALSE(plain->hasCurvedShine);
}

TEST_F(Widgets_ButtonFrames, ATapReachesTheDelegateAndEveryTarget)
{
    auto recorder = makeRef<TapRecorder>();
    auto frame = makeRef<QVButtonFrame>(Rect::make(0, 0, 100, 40));
    frame->setupForInset({ 0, 0 });
    frame->setButtonDelegate(recorder.get());
    frame->addTarget_action(*recorder, &TapRecorder::targetAction);
    frame->addTarget_action(*recorder, &TapRecorder::secondAction);
    // The event goes to the inner button; the frame passes it on to its delegate first and then to
    // the targets in the order they were added.
    frame->button()->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(recorder->trace, "delegate target second ");

    // A delegate that went away is simply not told.
    recorder->trace.clear();
    auto other = makeRef<TapRecorder>();
    frame->setButtonDelegate(other.get());
    // This drops the last reference. The frame does not own its delegate, so the getter reads null
    // from here on, while the targets stay registered.
    other = nullptr;
    EXPECT_EQ(frame->buttonDelegate(), nullptr);
    frame->button()->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(recorder->trace, "target second ");

    frame->setButtonVisibility(false);
    EXPECT_TRUE(frame->button()->isHidden());
    frame->enableButton(false);
    EXPECT_FALSE(frame->button()->isEnabled());
}

TEST_F(Widgets_ButtonFrames, PriceTagFollowsCurrencyAndState)
{
    struct Case {
        const char* name;
        Ref<LStoreAmount> amount;
        bool purchasable;
        // No value means the amount itself is shown; a value replaces the text but leaves the
        // choice of tag to the currency and the purchasable flag.
        std::optional<std::string> message;
        std::string text;
        const char* tag;
    };
    const Case cases[] = {
        { "soft, affordable", soft(250), true, std::nullopt, "250", "Store_SoftCurrencyPriceTag" },
        { "soft, too dear", soft(1500), false, std::nullopt, "1500", "Store_SoftCurrencyPriceTag_Grayed" },
        { "hard, affordable", hard(12000), true, std::nullopt, "12000", "Store_HardCurrencyPriceTag" },
        { "hard, too dear", hard(5), false, std::nullopt, "5", "Store_HardCurrencyPriceTag_Grayed" },
        { "message in place of the number", soft(1500), false, "Free!", "Free!", "Store_SoftCurrencyPriceTag_Grayed" },
        { "an unknown currency counts as hard", LStoreAmount::initWithValue_currency(3, nullptr), true, std::nullopt,
            "3", "Store_HardCurrencyPriceTag" },
    };
    // One frame serves all the rows, so each row also checks that the text and tag of the row
    // before are replaced: after "Free!" the next amount has to read "3" again.
    auto price = makeRef<QVPriceFrame>(Rect::make(0, 0, 90, 30));
    for (const Case& c : cases) {
        price->priceFrameForAmount_purchasable_overrideMsg(*c.amount, c.purchasable, c.message);
        EXPECT_EQ(price->frameView()->text(), c.text) << c.name;
        EXPECT_STREQ(QVPriceFrame::priceTagAssetName(price->tagType()), c.tag) << c.name;
    }
    // Checked after the whole table, when the frame has been configured once per row.
    EXPECT_EQ(price->subviews().size(), 1u) << "the inner button frame is made once";
    EXPECT_EQ(price->frameView()->frame(), Rect::make(0, 0, 90, 30));
    EXPECT_EQ(price->frameView()->textStyle, 2);
    EXPECT_EQ(price->frameView()->textHorizontalMargin, 10);

    price->priceFrameForDirectPurchase("$0.99");
    EXPECT_EQ(price->frameView()->text(), "$0.99");
    EXPECT_EQ(price->tagType(), 2);
    price->priceFrameForCompletionStr("Done");
    EXPECT_EQ(price->tagType(), 0);
}

TEST_F(Widgets_ButtonFrames, LockTagsKeepTheTextAndPickTheLockKind)
{
    auto price = makeRef<QVPriceFrame>(Rect::make(0, 0, 90, 30));
    // The amount gives the tag its text. The lock updates below only swap the tag, so the text
    // stays "40" although the unlock price is 8.
    price->priceFrameForAmount_purchasable(*soft(40), true);

    auto lock = makeRef<LStoreLock>();
    lock->setUnlockPrice(hard(8));
    price->updatePriceFrameForLock(*lock);
    EXPECT_STREQ(QVPriceFrame::priceTagAssetName(price->tagType()), "Store_HardCurrencyPriceTag_Locked");
    EXPECT_EQ(price->frameView()->text(), "40");

    lock->setUnlockPrice(soft(8));
    price->updatePriceFrameForLock(*lock);
    EXPECT_STREQ(QVPriceFrame::priceTagAssetName(price->tagType()), "Store_SoftCurrencyPriceTag_Locked");

    // The soft unlock price is still set at this point, so this shows that a store identifier
    // takes precedence over the price's currency.
    lock->setAppStoreIdentifier("com.example.unlock");
    price->updatePriceFrameForLock(*lock);
    EXPECT_STREQ(QVPriceFrame::priceTagAssetName(price->tagType()), "Store_LockedPriceTag");
}

TEST_F(Widgets_ButtonFrames, PriceFrameTellsItsDelegateAndRefusesUnknownTagKinds)
{
    auto recorder = makeRef<TapRecorder>();
    auto price = makeRef<QVPriceFrame>(Rect::make(0, 0, 90, 30));
    price->priceFrameForAmount_purchasable(*soft(1), true);
    price->setDelegate(recorder.get());
    // The tap passes through two stages: the inner button tells its button frame, and the price
    // frame behind that reports to its own delegate.
    price->frameView()->button()->sendActionsForControlEvents(ControlEventTouchUpInside);
    EXPECT_EQ(recorder->trace, "price ");

    // The test main makes assertions throw for the whole run.
    for (QVPriceTagType kind : { -1, 8 })
        EXPECT_THROW(QVPriceFrame::priceTag(kind), AssertionFailedException) << kind;
}

TEST_F(Widgets_ButtonFrames, BadgeTextTurnsAnticlockwiseAtTheDefinitionsOffset)
{
    loadRecords(R"([{"def_type": "StoreBadgeDef", "def_identifier": "badge_tilted", "font_size": 11,
        "background_image_name": "Badge_Inventory", "text_rotation_angle": 15, "text_color": 4278190335,
        "text_center": {"x": 16, "y": 14}, "special_usage": ["store_inventory"]}])");
    auto badge = makeRef<QVBadgeView>(Rect::make(30, 40, 10, 10));

    badge->setBadgeText("lost");
    EXPECT_FALSE(badge->label()) << "a text before the first configuration is dropped";
    EXPECT_TRUE(badge->subviews().empty());

    badge->configureForBadgeDef_text(QVStoreBadgeDef::definition("badge_tilted"), "3");
    ASSERT_TRUE(badge->label());
    EXPECT_EQ(badge->frame().origin, (Point { 30, 40 }));
    EXPECT_FALSE(badge->isUserInteractionEnabled());
    // The reference stays good for the rest of the test because later configurations keep the same
    // label.
    const QVFontLabel& label = *badge->label();
    EXPECT_EQ(label.text(), "3");
    // The record's 4278190335 is 0xFF0000FF, read as red, green, blue, alpha from the highest byte
    // down: opaque red.
    EXPECT_EQ(label.textColor(), (Color { 1, 0, 0, 1 }));
    EXPECT_EQ(label.bounds().size, (Size { 65, 12 }));
    // The definition's text_center places the corner of the unturned 65 x 12 label, so half its
    // size is added to reach the centre: (48.5, 20). Turning about the centre leaves that point
    // alone.
    EXPECT_EQ(label.center(), (Point { 16 + 32.5f, 14 + 6 }));
    AffineTransform turn = label.transform();
    // For a pure rotation a is the cosine and b the sine, so atan2 gives back the angle with its
    // sign.
    float angle = std::atan2(turn.b, turn.a) * 180 / std::numbers::pi_v<float>;
    EXPECT_NEAR(angle, -15, 1e-3) << "negative in a y-down view: anticlockwise on screen";

    badge->setBadgeText("4");
    EXPECT_EQ(label.text(), "4");
    badge->configureForBadgeDef_text(QVStoreBadgeDef::definition("badge_tilted"), "5");
    EXPECT_EQ(badge->subviews().size(), 1u) << "the label is made once";
    EXPECT_EQ(label.center(), (Point { 16 + 32.5f, 14 + 6 })) << "a second configuration does not turn it further";
}

TEST_F(Widgets_ButtonFrames, CostButtonReusesItsIconAndFollowsTheCurrency)
{
    loadRecords(R"([
        {"def_type": "ColorDefaultDef", "def_identifier": "softPurchasableColor",
         "color": {"red": 255, "green": 0, "blue": 0, "alpha": 255}},
        {"def_type": "ColorDefaultDef", "def_identifier": "hardPurchasableColor",
         "color": {"red": 0, "green": 0, "blue": 255, "alpha": 255}}])");
    auto frame = makeRef<QVButtonFrame>(Rect::make(0, 0, 80, 30));
    frame->setupAsCostButton(*soft(120));
    // The icon is found by its tag, and the pointer is kept to compare with the view found after
    // the second set-up.
    View* icon = frame->viewWithTag(QVButtonFrame::kCostIconTag);
    ASSERT_TRUE(icon);
    EXPECT_EQ(frame->text(), "120");
    EXPECT_FALSE(frame->isShadowed);
    EXPECT_FALSE(frame->clipsToBounds());
    // Colour records hold 0 to 255 per channel, so red 255 becomes 1.
    EXPECT_EQ(frame->frameBackgroundColor(), (Color { 1, 0, 0, 1 }));

    frame->setupAsCostButton(*hard(7));
    // Same pointer as before: switching from soft to hard currency changes the existing icon view
    // instead of stacking a second one.
    EXPECT_EQ(frame->viewWithTag(QVButtonFrame::kCostIconTag), icon);
    EXPECT_EQ(frame->text(), "7");
    EXPECT_EQ(frame->frameBackgroundColor(), (Color { 0, 0, 1, 1 }));
    EXPECT_EQ(icon->center(), (Point { 3, 15 })) << "the icon's centre 3 points in from the left edge";

    // Passing true hides the icon.
    frame->toggleCostButtonSubviews(true);
    EXPECT_TRUE(icon->isHidden());

    // A foreign view under the icon's tag is a programming error.
    auto clash = makeRef<QVButtonFrame>(Rect::make(0, 0, 80, 30));
    auto foreign = makeRef<View>();
    // The set-up looks under this tag for an icon to reuse and finds a plain View there instead.
    foreign->setTag(QVButtonFrame::kCostIconTag);
    clash->addSubview(*foreign);
    EXPECT_THROW(clash->setupAsCostButton(*soft(1)), AssertionFailedException);
}
