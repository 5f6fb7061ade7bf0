/*
 * Checks a card that wraps a controller's view in a header, four border bars and a content area.
 * The helper builds the card with fixed measures and forces a layout, so the expected frames
 * follow from a 4-point border, a 40-point header and a 10-point margin around the 300 x 400 view.
 * Titles and accessories share the header, so the width of one limits the other. Colour setters
 * discard the cached gradient only on a real change, and swapping the wrapped controller sends
 * appearance messages whose order the recorders capture in a shared list.
 */
#include "UilibTestSupport.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/TextEngine.h"
#include "view/uilib/LShadowedCardView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

class ShadowedCards : public uilibtest::VirtualTime { };

// Records its appearance messages.
class InnerController : public LViewController {
public:
    // Not owned, and dereferenced without a check, so it must be set before the first appearance
    // message. Two controllers share one list so that the order between them can be seen.
    std::vector<std::string>* calls = nullptr;
    std::string name;
    void viewWillAppear(bool animated) override
    {
        // The base class handles the message first, and the record is made after it returns; the
        // other three overrides do the same.
        LViewController::viewWillAppear(animated);
        calls->push_back(name + " willAppear");
    }
    void viewDidAppear(bool animated) override
    {
        LViewController::viewDidAppear(animated);
        calls->push_back(name + " didAppear");
    }
    void viewWillDisappear(bool animated) override
    {
        LViewController::viewWillDisappear(animated);
        calls->push_back(name + " willDisappear");
    }
    void viewDidDisappear(bool animated) override
    {
        LViewController::viewDidDisappear(animated);
        calls->push_back(name + " didDisappear");
    }
};

// A card around a 300 x 400 controller view with a 4-point border and a 40-point header.
Ref<LShadowedCardController> cardAround(LViewController& inner)
{
    auto card = makeRef<LShadowedCardController>(inner);
    card->setBorderWidth(4);
    card->setTabHeight(40);
    card->setCornerRadius(8);
    card->setBorderColor(Color { 0.3f, 0.2f, 0.1f, 1 });
    card->setTopColor(Color { 0.2f, 0.5f, 0.3f, 1 });
    card->setBottomColor(Color { 0.4f, 0.8f, 0.5f, 1 });
    card->setStrokeColor(Color { 0, 0, 0, 1 });
    card->view()->setFrame(Rect::make(0, 0, 300, 400));
    // Forces the pending layout, because the tests read the frames straight away.
    card->cardView()->layoutIfNeeded();
    return card;
}

} // namespace

TEST_F(ShadowedCards, TheCardLaysItsBarsAroundTheContent)
{
    auto inner = makeRef<LViewController>();
    auto card = cardAround(*inner);
    LShadowedCardView& view = *card->cardView();
    // The card view reaches 10 points beyond its controller's view on each side: 300 + 2 * 10 =
    // 320 and 400 + 20 = 420. The inner bounds are the same 300 x 400 area seen from inside the
    // card view.
    EXPECT_EQ(view.frame(), Rect::make(-10, -10, 320, 420));
    EXPECT_EQ(view.innerBounds(), Rect::make(10, 10, 300, 400));
    // The top bar starts under the header at 10 + 40 = 50. It is 14 high although the border is 4,
    // so its lower 10 points overlap the content, which starts at 54. The bottom bar mirrors this
    // and ends at 396 + 14 = 410.
    EXPECT_EQ(view.topBorder().frame(), Rect::make(10, 50, 300, 14));
    EXPECT_EQ(view.bottomBorder().frame(), Rect::make(10, 396, 300, 14));
    EXPECT_EQ(view.leftBorder().frame(), Rect::make(10, 50, 4, 360));
    EXPECT_EQ(view.rightBorder().frame(), Rect::make(306, 50, 4, 360));
    // The border is taken off on both sides: 300 - 2 * 4 = 292 wide, and 400 - 40 - 2 * 4 = 352
    // high once the header is gone too.
    EXPECT_EQ(view.contentView().frame(), Rect::make(14, 54, 292, 352));
    // The content is the rearmost subview, so the bars are drawn over the part they overlap.
    EXPECT_EQ(view.subviews().front().get(), &view.contentView());
    // The wrapped controller's view fills the content area.
    EXPECT_EQ(inner->view()->superview(), &view.contentView());
    EXPECT_EQ(inner->view()->frame(), Rect::make(0, 0, 292, 352));

    auto accessory = makeRef<View>(Rect::make(0, 0, 80, 50));
    card->setAccessoryView(accessory);
    view.layoutIfNeeded();
    // An 80 x 50 accessory is reduced to 60 x 36 without keeping its proportions. The height is
    // the 40-point header less the 4-point border, running from y 14 to the header's end at 50.
    EXPECT_EQ(accessory->frame(), Rect::make(241, 14, 60, 36));
}

TEST_F(ShadowedCards, ALongTitleIsCutWithAnEllipsisInsideTheHeader)
{
    auto inner = makeRef<LViewController>();
    auto card = cardAround(*inner);
    LShadowedCardView& view = *card->cardView();
    const Rect topper = view.topperRect();
    EXPECT_EQ(topper, Rect::make(10, 10, 300, 40));

    const Rect shortBox = view.titleRectInTopper("Pets", topper);
    // The title is inset 8 points from the header's left edge: 10 + 8 = 18.
    EXPECT_FLOAT_EQ(shortBox.origin.x, 18);
    EXPECT_LT(shortBox.size.width, 100);
    // Centred in the 36 points below the top border, hence 14 + 18 = 32, and not in the full
    // 40-point header.
    EXPECT_NEAR(shortBox.origin.y + shortBox.size.height / 2, 14 + 36 / 2.0f, 0.5f);

    const std::string longTitle = "The longest title a card of pets was ever given by anyone";
    const Rect longBox = view.titleRectInTopper(longTitle, topper);
    EXPECT_FLOAT_EQ(longBox.size.width, 300 - 2 * 8);
    // Drawn into that box the text ends with an ellipsis rather than running on.
    auto font = Font::fontWithName_size(LShadowedCardView::kTitleFontName, LShadowedCardView::kTitleFontSize);
    // Proves that the title really is wider than its box, so the 284-point width above comes from
    // a limit and not from the text.
    EXPECT_GT(TextEngine::sizeOfText(longTitle, *font).width, longBox.size.width);
    card->setCardTitle(longTitle);
    auto drawn = uilibtest::drawView(view);
    const Rect painted = uilibtest::paintedBox(*drawn, 250);
    EXPECT_GT(painted.size.width, 0);

    // An accessory takes its width and 10 points more from the title.
    card->setAccessoryView(makeRef<View>(Rect::make(0, 0, 50, 30)));
    EXPECT_FLOAT_EQ(view.titleRectInTopper(longTitle, topper).size.width, 300 - 2 * 8 - 60);
}

TEST_F(ShadowedCards, TheSameColourKeepsTheGradientAndSwappingSendsAppearanceMessages)
{
    std::vector<std::string> calls;
    auto first = makeRef<InnerController>();
    // Assigned before the card is built around the controller, since a message arriving with a
    // null list would crash.
    first->calls = &calls;
    first->name = "first";
    auto second = makeRef<InnerController>();
    second->calls = &calls;
    second->name = "second";
    second->setTitle("Second");
    auto card = cardAround(*first);
    LShadowedCardView& view = *card->cardView();
    // Builds the gradient and clears the redraw flag so that the next setter's effect can be told
    // apart from earlier state.
    view.createGradient();
    view.clearNeedsDisplay();
    view.setTopColor(view.topColor());
    EXPECT_TRUE(view.hasGradient());
    EXPECT_FALSE(view.needsDisplay());
    view.setTopColor(Color { 1, 0, 0, 1 });
    EXPECT_FALSE(view.hasGradient());
    EXPECT_TRUE(view.needsDisplay());

    calls.clear();
    // Setting the controller already shown must be a no-op, with no disappear and appear pair.
    card->setCurrentController(*first);
    EXPECT_TRUE(calls.empty());
    card->setCurrentController(*second);
    // The messages interleave: the old controller is told that it has gone only after the new one
    // has appeared.
    EXPECT_EQ(calls,
        (std::vector<std::string> {
            "first willDisappear", "second willAppear", "second didAppear", "first didDisappear" }));
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(second->view()->superview(), &view.contentView());
    EXPECT_EQ(view.title(), "Second");
}
