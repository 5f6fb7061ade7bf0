/*
 * Builds one tall window that shows the UI library's frame looks side by side, for a caller to
 * display and photograph. A small builder keeps a cursor that moves right along a row and wraps;
 * each section title resets it, and each tile gets a caption below it. Views that don't fit that
 * scheme, such as the gradient well, the text style samples and the speech bubble, are placed with
 * fixed or separately tracked coordinates that the cursor knows nothing of. Moving a section
 * therefore means moving those coordinates as well.
 */
#include "Gallery.h"

#include "platform/ui/Colors.h"
#include "view/uilib/LBlockingOverlay.h"
#include "view/uilib/LFramePresets.h"
#include "view/uilib/LProgressFrame.h"
#include "view/uilib/LTickingLabel.h"
#include "view/uilib/LTogglePushButton.h"

#include <cmath>
#include <functional>

using namespace platform;

namespace {

// Takes colour channels as 0 to 255 but alpha already as 0 to 1. For example, rgb(44, 62, 80)
// gives about 0.17, 0.24, 0.31 with alpha 1.
Color rgb(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

// Lays tiles out from left to right under the latest section title. Call section() before the
// first add() of a group, since it alone sets the row's height on the window; add() then advances
// or wraps from there.
class GalleryBuilder {
public:
    explicit GalleryBuilder(View& root)
        : m_root(root)
    {
    }

    // A section title on a row of its own.
    void section(const std::string& title, float y)
    {
        auto label = makeRef<LFrame>(Rect::make(10, y, 600, 18));
        label->setText(title);
        label->textStyle = 10;
        label->textColor = rgb(250, 235, 160);
        label->textJustification = LFrameJustificationLeft;
        m_root.addSubview(*label);
        // Going back to the left edge drops whatever was left of the previous row, so a section
        // may end anywhere in its row.
        m_x = 10;
        // The title is 18 high and the row starts 20 below its top. With y = 36 the row is at 56,
        // a 40 high frame spans 60 to 100 and its caption 104 to 118, which is exactly where the
        // next section's title begins.
        m_y = y + 20;
    }

    // A frame of that size at the next place of the row, with a caption under it.
    Ref<LFrame> add(const std::string& caption, Ref<LFrame> frame, float width, float height, float gap = 12)
    {
        // Each frame sits in a slot wide enough for its caption.
        float slot = std::max(width, 76.0f);
        // The right margin is 10, so a slot must end by 1030. Slots of 76 with a gap of 12 start
        // 88 apart: the eleventh starts at 890 and ends at 966, while a twelfth would end at 1054
        // and wraps. The trailing gap isn't counted, so a slot may end right at the margin.
        if (m_x + slot > kGalleryWidth - 10) {
            m_x = 10;
            m_y += 76;
        }
        // A frame narrower than its slot is centred in it: 44 wide in a slot of 76 is moved 16 to
        // the right. This replaces any position or size the frame had before.
        frame->setFrame(Rect::make(m_x + (slot - width) / 2, m_y + 4, width, height));
        m_root.addSubview(*frame);
        // The caption sticks out 4 beyond the slot on both sides, so captions of neighbouring
        // slots are still 4 apart with the default gap of 12.
        auto label = makeRef<LFrame>(Rect::make(m_x - 4, m_y + height + 8, slot + 8, 14));
        label->setText(caption);
        label->textStyle = 0;
        label->textColor = rgb(230, 230, 230);
        m_root.addSubview(*label);
        m_x += slot + gap;
        return frame;
    }
    // Creates the frame, styles it and then hands it to the other overload for placing.
    Ref<LFrame> add(const std::string& caption, float width, float height, const std::function<void(LFrame&)>& style)
    {
        // The frame has its final size before the style runs, so a style can depend on it; only
        // the origin is provisional.
        auto frame = makeRef<LFrame>(Rect::make(0, 0, width, height));
        style(*frame);
        return add(caption, frame, width, height);
    }
    void skip(float width) { m_x += width; }

private:
    // Not owned: the window must outlive the builder. In makeGallery the builder is declared after
    // the window and so is destroyed first.
    View& m_root;
    float m_x = 10;
    float m_y = 0;
};

// The common white-bordered look. It sets the corner radius to 8, so a caller that wants another
// radius has to set it after this call.
void panel(LFrame& f, Color colour)
{
    f.setFrameBackgroundColor(colour);
    f.setCornerRadius(8);
    f.borderWidth = 2;
    f.borderColor = rgb(255, 255, 255);
}

} // namespace

// Adds the sections from top to bottom at fixed heights. The font flag changes nothing but the
// sample text of the text styles; the title is shown as given.
Ref<Window> makeGallery(const std::string& title, bool fontFriendly)
{
    auto window = makeRef<Window>(Rect::make(0, 0, kGalleryWidth, kGalleryHeight));
    window->setBackgroundColor(rgb(44, 62, 80));
    GalleryBuilder g(*window);

    auto heading = makeRef<LFrame>(Rect::make(0, 4, kGalleryWidth, 30));
    heading->setText(title);
    heading->textStyle = 21;
    heading->textColor = rgb(255, 255, 255);
    heading->textOutlineColor = rgb(20, 30, 60);
    window->addSubview(*heading);

    // ---- outlines
    g.section("Outlines", 36);
    g.add("rounded 8", 70, 40, [](LFrame& f) { panel(f, rgb(60, 160, 220)); });
    g.add("oval", 70, 40, [](LFrame& f) {
        panel(f, rgb(220, 120, 60));
        f.setIsOval(true);
    });
    // The radius is far above half the height, which is 16 here, so this tile shows what a frame
    // makes of an oversized radius.
    g.add("pill (r 500)", 66, 32, [](LFrame& f) {
        panel(f, rgb(40, 40, 40));
        f.setCornerRadius(500);
    });
    g.add("arrow", 50, 40, [](LFrame& f) {
        f.setFrameBackgroundColor(rgb(124, 219, 179));
        LFramePresets::setupAsArrowFrame(f);
    });
    g.add("menu arrow", 40, 30, [](LFrame& f) { LFramePresets::setupAsMenuArrowFrame(f); });
    g.add("polygon r 6", 70, 40, [](LFrame& f) {
        panel(f, rgb(170, 90, 200));
        f.setCornerRadius(6);
        // The corners are appended one by one, in order around the outline, with both coordinates
        // between 0 and 1.
        for (Point p : { Point { 0, 0 }, Point { 1, 0.2f }, Point { 0.85f, 1 }, Point { 0.1f, 0.8f } })
            f.mutablePoints().push_back(p);
    });
    g.add("2 corners", 70, 40, [](LFrame& f) {
        panel(f, rgb(90, 170, 90));
        f.mutableCornersRounded() = { true, false, true, false };
    });

    // ---- borders and looks
    g.section("Borders, bevels, shadow, grey, pressed", 118);
    g.add("border 2", 70, 40, [](LFrame& f) { panel(f, rgb(60, 160, 220)); });
    g.add("dashed", 70, 40, [](LFrame& f) {
        panel(f, rgb(60, 160, 220));
        f.strokeStyle = 1;
    });
    g.add("bevel", 70, 40, [](LFrame& f) {
        f.setFrameBackgroundColor(rgb(178, 24, 0));
        f.setCornerRadius(4);
        f.borderWidth = 2;
        f.borderColor = rgb(90, 10, 0);
        f.borderColorLight = rgb(255, 190, 170);
    });
    g.add("bevel, empty", 70, 40, [](LFrame& f) {
        f.setCornerRadius(4);
        f.borderWidth = 2;
        f.borderColor = rgb(20, 20, 20);
        f.borderColorLight = rgb(240, 240, 240);
    });
    g.add("shadowed", 70, 40, [](LFrame& f) {
        panel(f, rgb(240, 200, 60));
        f.isShadowed = true;
        f.shadowOffset = { 3, 3 };
    });
    g.add("inner panel", 70, 40, [](LFrame& f) { LFramePresets::setupAsInventoryIconFrame(f); });
    // The grey, pressed and normal tiles share one preset, so the differences between them come
    // from the single flag set after it.
    g.add("grey", 70, 40, [](LFrame& f) {
        LFramePresets::setupAsOKFrame(f);
        f.grayed = true;
    });
    g.add("pressed", 70, 40, [](LFrame& f) {
        LFramePresets::setupAsOKFrame(f);
        f.drawButtonHighlight = true;
    });
    g.add("normal", 70, 40, [](LFrame& f) { LFramePresets::setupAsOKFrame(f); });

    // ---- fills
    g.section("Gradients and shine", 200);
    // Returns a style for add(). The inner lambda copies the type and colours, because the outer
    // call's parameters are gone by the time add() runs it.
    auto gradientFrame = [](int type, Color a, Color b) {
        return [type, a, b](LFrame& f) {
            f.setCornerRadius(6);
            f.borderWidth = 1;
            f.borderColor = rgb(255, 255, 255);
            f.gradient().gradientType = type;
            f.gradient().startColor = a;
            f.gradient().endColor = b;
        };
    };
    g.add("vertical", 70, 40, gradientFrame(0, rgb(255, 230, 120), rgb(220, 90, 20)));
    g.add("horizontal", 70, 40, gradientFrame(1, rgb(120, 220, 255), rgb(40, 60, 200)));
    g.add("radial", 70, 40, gradientFrame(2, rgb(255, 255, 255), rgb(120, 40, 160)));
    g.add("curved shine", 70, 40, [](LFrame& f) {
        panel(f, rgb(0, 135, 118));
        f.hasCurvedShine = true;
    });
    g.add("half shine", 70, 40, [](LFrame& f) {
        panel(f, rgb(0, 135, 118));
        f.hasHalfShine = true;
    });
    g.add("dark red", 70, 40, [](LFrame& f) {
        f.setCornerRadius(4);
        LFramePresets::setupAsDarkRedFrame(f);
    });
    // From here to the end of the section the views are placed by hand. The row starts at 220, so
    // 224 lines up with the tiles. The cursor stands at 538 after six tiles: one more would end at
    // 614 and fit, but a second would start at 626 and run into the well.
    auto well = makeRef<LGradientWell>(Rect::make(640, 224, 70, 40));
    window->addSubview(*well);
    auto wellCaption = makeRef<LFrame>(Rect::make(634, 270, 82, 14));
    wellCaption->setText("gradient well");
    wellCaption->textStyle = 0;
    wellCaption->textColor = rgb(230, 230, 230);
    window->addSubview(*wellCaption);
    auto border = makeRef<LShadowBorder>(Rect::make(730, 224, 90, 14));
    border->direction = 0;
    border->borderWidth = 4;
    border->borderColor = rgb(230, 230, 230);
    window->addSubview(*border);
    auto overlay = makeRef<LShadowOverlay>(Rect::make(730, 244, 90, 20), 1);
    overlay->setBackgroundColor(rgb(200, 200, 200));
    window->addSubview(*overlay);
    auto discHolder = View::viewWithFrame(Rect::make(840, 226, 36, 36));
    // The disc is a child of the holder, so it takes the holder's bounds; the holder's window
    // position would shift it a second time.
    auto disc = makeRef<LRoundShadowedImageView>(discHolder->bounds());
    disc->borderColor = rgb(250, 250, 250);
    discHolder->addSubview(*disc);
    window->addSubview(*discHolder);
    auto shadowCaption = makeRef<LFrame>(Rect::make(720, 270, 170, 14));
    shadowCaption->setText("shadow border, overlay, disc");
    shadowCaption->textStyle = 0;
    shadowCaption->textColor = rgb(230, 230, 230);
    window->addSubview(*shadowCaption);

    // ---- text styles
    g.section("Text styles 0-25 (16-25 outlined)", 288);
    // These samples vary in width with their text, so they keep a cursor of their own instead of
    // the builder's fixed slots.
    float x = 10, y = 312;
    for (int32_t style = 0; style < LFrameTextStyles::kCount; ++style) {
        auto text = makeRef<LFrame>();
        text->textStyle = style;
        // A language the decorative fonts cannot show gets text of its own script.
        text->setText(std::to_string(style) + (fontFriendly ? " Aa" : " \u5C0F\u9547"));
        text->textColor = style >= 16 ? rgb(255, 255, 255) : rgb(255, 236, 160);
        text->textOutlineColor = rgb(30, 40, 90);
        // Measured only after the style and text are set, since both feed into the result.
        float measured = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
            text->text(), *text->getFont(), {}, LineBreakMode::WordWrap)
                             .width;
        // Rounds up and leaves 16 for padding, but never goes below 54: a measured 30.2 gives 47
        // and so becomes 54, while 50.3 gives 67.
        float width = std::max(54.0f, std::ceil(measured) + 16);
        // The height follows the style's font size: size 20 gives 38.
        float height = LFrameTextStyles::row(style).size * 1.5f + 8;
        if (x + width > kGalleryWidth - 10) {
            x = 10;
            y += 62;
        }
        text->setFrame(Rect::make(x, y, width, height));
        text->setFrameBackgroundColor(rgb(70, 90, 110));
        text->setCornerRadius(4);
        window->addSubview(*text);
        x += width + 6;
    }
    // The embossed sample continues the last row if its 150 fit, that is while x is at most 880;
    // otherwise it starts a new row.
    if (x + 150 > kGalleryWidth - 10) {
        x = 10;
        y += 80;
    }
    auto emboss = makeRef<LFrame>(Rect::make(x, y, 150, 40));
    LFramePresets::setupAsCancelFrameWithNoImage(*emboss);
    emboss->setText("Embossed");
    window->addSubview(*emboss);

    // ---- widgets
    g.section("Progress, timers, pills, badges, bubble", 524);
    // The levels include one beyond 1, a range the bar also passes through when it is animated to
    // 2.3 in main.cpp.
    for (float level : { 0.25f, 1.0f, 2.25f }) {
        auto bar = makeRef<LProgressFrame>(Rect::make(0, 0, 110, 22));
        bar->setCornerRadius(6);
        bar->borderWidth = 2;
        bar->borderColor = rgb(255, 255, 255);
        bar->setFrameBackgroundColor(rgb(30, 30, 30));
        bar->progressColor = rgb(60, 200, 80);
        bar->progressTopColor = rgb(150, 250, 150);
        bar->progressBottomColor = rgb(30, 150, 50);
        bar->progressGradientEnd = 1;
        bar->setupAsType(1);
        bar->setProgress(level);
        char caption[32];
        std::snprintf(caption, sizeof caption, "progress %.2f", double(level));
        g.add(caption, bar, 110, 22);
    }
    auto plainBar = makeRef<LProgressFrame>(Rect::make(0, 0, 95, 22));
    plainBar->setFrameBackgroundColor(rgb(30, 30, 30));
    plainBar->setCornerRadius(4);
    plainBar->progressTopColor = rgb(255, 220, 90);
    plainBar->progressBottomColor = rgb(220, 130, 10);
    plainBar->setupAsType(0);
    plainBar->setProgress(0.6f);
    g.add("type 0 at 0.6", plainBar, 95, 22);
    auto wedge = makeRef<LTimerFrame>(Rect::make(0, 0, 48, 48));
    panel(*wedge, rgb(90, 120, 200));
    // Half of 48, which makes the square a circle. It has to follow panel(), which sets 8.
    wedge->setCornerRadius(24);
    wedge->revealType = 1;
    wedge->totalTime = 120;
    // 61.2 of 120 leaves 51 % of the time, so the wedge and the bar timer are both caught near the
    // middle.
    wedge->setTimeLeft(61.2);
    g.add("timer wedge", wedge, 48, 48);
    auto barTimer = makeRef<LTimerFrame>(Rect::make(0, 0, 90, 30));
    panel(*barTimer, rgb(200, 120, 60));
    barTimer->revealType = 2;
    barTimer->totalTime = 120;
    barTimer->setTimeLeft(61.2);
    g.add("timer bar", barTimer, 90, 30);
    auto pill = makeRef<LPillFrame>(Rect::make(0, 0, 44, 44));
    panel(*pill, rgb(60, 160, 220));
    pill->borderInset = 6;
    pill->pillFrame()->setText("12");
    pill->alignPillLowerRight();
    g.add("pill frame", pill, 44, 44, 20);
    // These badges finish a nearly full row: the last slot ends at 1021 of 1030. Widening anything
    // before them would wrap a badge to row 620, on top of the bubble at 622.
    for (int32_t n : { 7, 42, 0 }) {
        auto badge = makeRef<LFrame>(Rect::make(0, 0, 22, 22));
        LFramePresets::setupAsBadgeFrame(*badge, redColor());
        g.add(n == 0 ? "0: hidden" : "badge " + std::to_string(n), badge, 22, 22);
        // Runs after add(), so the slot and caption stay laid out for 22 by 22 whatever the number
        // does to the badge; the zero badge keeps its place and caption.
        LFramePresets::refreshBadgeNumber(*badge, n);
    }

    auto bubble = makeRef<LSpeechBubbleFrame>(Rect::make(20, 622, 170, 74));
    bubble->setFrameBackgroundColor(rgb(255, 255, 255));
    bubble->setCornerRadius(10);
    bubble->borderWidth = 2;
    bubble->borderColor = rgb(60, 60, 60);
    bubble->setText("Hello, neighbour!");
    bubble->textStyle = 2;
    bubble->textColor = rgb(40, 40, 40);
    bubble->borderInset = 18;
    // The target is in the window's coordinates, worked out from the bubble's own rectangle: x is
    // 20 + 51 = 71 and y is 622 - 33.3 = 588.7, above the top edge. The numbers repeat those of
    // the rectangle, so change both together.
    bubble->setPointToPointAt({ 20 + 0.3f * 170, 622 - 0.45f * 74 });
    window->addSubview(*bubble);
    auto ticking = makeRef<LTickingLabel>(Rect::make(210, 642, 120, 30), "vaground.ttf", 22);
    ticking->setTextColor(rgb(255, 220, 90));
    ticking->setBackgroundColor(Color {});
    // Set without animation, because the caller takes its picture without letting virtual time
    // advance.
    ticking->setTargetNumber_animated(1234567, false);
    window->addSubview(*ticking);
    auto push = makeRef<LTogglePushButton>(Rect::make(340, 644, 60, 26));
    push->setOn(true);
    window->addSubview(*push);
    auto pushOff = makeRef<LTogglePushButton>(Rect::make(410, 644, 60, 26));
    window->addSubview(*pushOff);
    auto blocking = makeRef<LBlockingOverlay>(Rect::make(490, 630, 150, 56));
    blocking->setText("Please wait...");
    window->addSubview(*blocking);

    // ---- presets
    g.section("Presets", 708);
    // A preset that needs nothing further is passed as it is; the lambdas below are for those that
    // also get a text. The tiles fill rows at 728, 804 and 880, and the last caption ends at 942
    // of the window's 960, so there is no room for a fourth row.
    g.add("OK", 60, 36, LFramePresets::setupAsOKFrame);
    g.add("Home", 60, 60, LFramePresets::setupAsHomeFrame);
    g.add("Cancel", 44, 44, LFramePresets::setupAsCancelFrame);
    g.add("Cancel, no image", 116, 40, LFramePresets::setupAsCancelFrameWithNoImage);
    g.add("close", 40, 40, LFramePresets::setupAsCloseButton);
    g.add("refresh", 40, 40, LFramePresets::setupAsRefreshButton);
    g.add("round back", 30, 30, LFramePresets::setupAsRoundBackButton);
    g.add("round on", 40, 40, LFramePresets::setupAsRoundContinueButton);
    g.add("thumbs up", 40, 40, LFramePresets::setupAsThumbsUpFrame);
    g.add("plum down", 40, 40, LFramePresets::setupAsPlumThumbsDownFrame);
    g.add("orange", 70, 30, [](LFrame& f) {
        LFramePresets::setupAsOrangeRectButton(f);
        f.setText("Buy");
    });
    g.add("action", 70, 30, [](LFrame& f) {
        LFramePresets::setupAsActionButton(f);
        f.setText("Go");
    });
    g.add("locked", 110, 30, [](LFrame& f) {
        LFramePresets::setupAsLockedFrame(f);
        f.setText("Level 5");
    });
    g.add("nav", 60, 30, [](LFrame& f) {
        LFramePresets::setupAsNavigationButton(f);
        f.setText("Done");
    });
    g.add("back", 60, 30, LFramePresets::setupAsBackButton);
    g.add("detail", 90, 30, [](LFrame& f) {
        LFramePresets::setupAsDarkDetailButton(f);
        f.setText("Details");
    });
    g.add("cell red", 60, 30, [](LFrame& f) {
        LFramePresets::setupAsTableCellRedButton(f);
        f.setText("Sell");
    });
    g.add("cell green", 60, 30, [](LFrame& f) {
        LFramePresets::setupAsTableCellGreenButton(f);
        f.setText("Keep");
    });
    g.add("cell grey", 60, 30, [](LFrame& f) {
        LFramePresets::setupAsTableCellGreyButton(f);
        f.setText("Later");
    });
    // These two presets create their own frame, so they go to the overload that takes one, which
    // gives them the size passed here.
    g.add("edit", LFramePresets::editFrame(), 40, 30);
    g.add("refresh frame", LFramePresets::refreshFrame(), 40, 40);
    g.add("plum up", 40, 40, LFramePresets::setupAsPlumThumbsUpFrame);
    g.add("square refresh", 40, 40, LFramePresets::setupAsSquareRefreshButton);
    return window;
}
