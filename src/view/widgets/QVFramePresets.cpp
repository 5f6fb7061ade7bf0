/*
 * Gives frames, progress bars, labels and tool-bar buttons their fixed looks by writing style
 * fields straight onto the object passed in. Presets build on each other: one calls a more general
 * preset and then overrides some of its values, so the order of statements decides the result. A
 * preset changes just the fields it names, and whatever an earlier preset or the caller set
 * elsewhere stays. Fixed colours come from rgb, shared ones by name from the colour definitions.
 * Highlight functions switch an already styled object between two states.
 */
#include "view/widgets/QVFramePresets.h"

#include "base/network/resources/UIImageResources.h"
#include "game/model/definitions/LStringTable.h"
#include "game/model/definitions/QVColorDefaultDef.h"
#include "platform/ui/Colors.h"
#include "view/widgets/QVViewExtensions.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Takes channels from 0 to 255 and scales them to 0 to 1, without clamping. An alpha of 150
// becomes about 0.59; left out, it is fully opaque.
constexpr Color rgb(int r, int g, int b, int a = 255)
{
    return { float(r) / 255, float(g) / 255, float(b) / 255, float(a) / 255 };
}

// Looked up at each call and not kept here, so a preset takes the colour the definitions hold at
// the moment it runs.
Color named(const char* name)
{
    return QVColorDefaultDef::uiColor(name);
}

// Edits the frame's gradient in place. Without a type, the gradient keeps the type it already has,
// so the result can depend on what was applied to the frame before.
void twoColours(LFrame& f, Color start, Color end, std::optional<LFrameGradientType> type = std::nullopt)
{
    LFrameGradientInfo& g = f.gradient();
    g.startColor = start;
    g.endColor = end;
    if (type)
        g.gradientType = *type;
}

// Keeps the origin, so the view grows or shrinks at its right and bottom edges. A caller that
// wants it centred has to move it afterwards.
void setSize(View& view, Size size)
{
    Rect frame = view.frame();
    frame.size = size;
    view.setFrame(frame);
}

} // namespace

namespace QVFramePresets {

void setupAsTrainCellButton(LFrame& f)
{
    // The offset and width of the shadow only describe it; isShadowed is the separate switch that
    // turns it on.
    f.shadowOffset = { 3, 3 };
    f.setCornerRadius(5);
    f.isShadowed = true;
    f.shadowWidth = 3;
    f.hasCurvedShine = false;
    f.borderWidth = 2;
    f.textVerticalInset = 1;
    f.textColor = whiteColor();
    f.borderColor = whiteColor();
    f.textStyle = 9;
    f.setFrameBackgroundColor(blackColor());
    f.textJustification = 33;
}

void setAsWhiteBackgroundedBubbleLabelFrame(LFrame& f)
{
    f.textStyle = 22;
    f.textColor = whiteColor();
    f.textOutlineColor = named("categoryCellBorderColor");
    f.textHorizontalMargin = 7;
    f.setCornerRadius(6);
    // White at 150 of 255, about 59 percent, so what lies behind still shows through.
    f.setFrameBackgroundColor(rgb(255, 255, 255, 150));
    f.textJustification = 4;
}

void setAsWhiteBackgroundedTitleBubbleFrame(LFrame& f)
{
    // The label look comes first, because the lines after it replace its justification 4 with 2
    // and its text style 22 with 20. The translucent fill, margin and corner radius are kept from
    // it.
    setAsWhiteBackgroundedBubbleLabelFrame(f);
    f.textJustification = 2;
    f.borderColor = named("categoryCellBorderColor");
    f.textStyle = 20;
    f.borderWidth = 1;
}

void setupAsStoreBackgroundFrame(LFrame& f)
{
    // The shared menu look sets a text inset of 6 and turns the half shine on. Both are replaced
    // below, so this call has to stay first.
    setupAsRQMenuBGFrameNoCorners(f);
    f.textVerticalInset = 10;
    f.hasHalfShine = false;
}

// Base look for several other presets. The border width and fill come from
// setCategoryFrameHighlight in its unhighlighted state, which gives a width of 2. Callers that
// want another border or fill must set it after this call.
void setupAsCategoryFrame(LFrame& f)
{
    f.clearGradient();
    f.setCornerRadius(5);
    f.borderColor = named("categoryCellBorderColor");
    setCategoryFrameHighlight(f, false);
}

void setupAsCategoryFrameLabel(LFrame& f)
{
    f.setFrameBackgroundColor(clearColor());
    // Text style and colour are left to the highlight function, so that the starting look and the
    // unhighlighted look cannot drift apart.
    setCategoryFrameLabelHighlight(f, false);
}

void setupAsBlueMenuBGFrame(LFrame& f)
{
    f.setCornerRadius(10);
    twoColours(f, rgb(166, 221, 247), rgb(65, 155, 222));
    f.textColor = rgb(9, 53, 83);
    f.textJustification = 8;
    f.textStyle = 14;
    f.textVerticalInset = 16;
}

// Clears two separate settings, the fill the frame draws and the background of the view itself.
// Border, gradient and shine stay, which is what setCompletelyTransparent adds.
void setupAsTransparent(LFrame& f)
{
    f.setFrameBackgroundColor(clearColor());
    f.setBackgroundColor(clearColor());
}

// Removes border, gradient and both kinds of shine on top of the two backgrounds. Shadow, text and
// image are not touched, so a title can still be drawn on the result, as setAsPopupBoardTitle
// does.
void setCompletelyTransparent(LFrame& f)
{
    setupAsTransparent(f);
    f.borderWidth = 0;
    f.clearGradient();
    f.hasHalfShine = false;
    f.hasCurvedShine = false;
}

void setupAsRQSmallDialogButton(LFrame& f)
{
    f.textStyle = 0;
    f.setCornerRadius(4);
    f.borderWidth = 1;
    f.borderColor = blackColor();
}

void setPopupBoardTextStyle(LFrame& f)
{
    f.textStyle = 22;
    f.textOutlineColor = rgb(3, 83, 132);
    f.textColor = whiteColor();
}

// Adds the popup text look to an invisible frame. The text itself and the final width come from
// setPopupBoardTitleText_maxWidth.
void setAsPopupBoardTitle(LFrame& f)
{
    setCompletelyTransparent(f);
    setPopupBoardTextStyle(f);
    f.textJustification = 9;
}

void setupAsRQMenuCloseButton(LFrame& f)
{
    // No gradient type is passed, so the frame's current type stays in force.
    twoColours(f, rgb(238, 79, 74), rgb(156, 44, 48));
    f.borderColor = rgb(103, 29, 32);
    f.setCornerRadius(5);
    f.borderWidth = 2;
    f.hasCurvedShine = true;
    f.isShadowed = true;
    f.imageSize = { 23, 23 };
    f.setImage(UIImage::assetImageNamed("UI_General_CancelClose"));
}

void setupAsRQPropertyProductIconFrame(LFrame& f)
{
    f.setCornerRadius(10);
    f.setFrameBackgroundColor(whiteColor());
    f.isShadowed = false;
    f.borderWidth = 4;
    f.borderColor = rgb(96, 199, 250);
    f.scaleImage = true;
    f.keepImageProportions = true;
}

// Strips border, fill, corners and shadow but leaves the gradient alone, unlike
// setCompletelyTransparent.
void setupAsRQBuildingManagementBGFrame(LFrame& f)
{
    f.borderWidth = 0;
    f.setFrameBackgroundColor(clearColor());
    f.setCornerRadius(0);
    f.isShadowed = false;
}

void setupAsRQBuildingManagementButtonFrame(LFrame& f)
{
    f.hasCurvedShine = true;
    f.isShadowed = false;
    f.setCornerRadius(10);
    twoColours(f, rgb(36, 164, 232), rgb(6, 62, 100), 0);
}

void setupAsRQBuildingManagementContentFrame(LFrame& f)
{
    twoColours(f, rgb(151, 209, 229), rgb(67, 127, 176));
    // Written through gradient() after twoColours, which sets only the two colours and, if given,
    // the type.
    f.gradient().gradientColorChangeStart = 0.55f;
    f.setCornerRadius(10);
    f.borderWidth = 1;
    f.borderColor = blackColor();
}

void setupAsRQBuildingChooseCategory(LFrame& f)
{
    f.setFrameBackgroundColor(whiteColor());
    f.setCornerRadius(10);
    f.borderColor = blackColor();
    f.borderWidth = 1;
    f.textColor = rgb(21, 155, 229);
    f.textStyle = 2;
    f.imageJustification = 36;
    f.imageHorizontalInset = 5;
    f.setImage(UIImage::assetImageNamed("BusinessStore_DownArrow.png"));
}

void setupAsRQMenuBGFrame(LFrame& f)
{
    f.borderWidth = 0;
    f.textColor = whiteColor();
    f.hasHalfShine = true;
    f.isShadowed = true;
    f.setCornerRadius(10);
    f.textJustification = 9;
    f.textStyle = 6;
    f.textVerticalInset = 6;
    f.innerBorderColor = rgb(51, 51, 51);
    twoColours(f, rgb(36, 164, 232), rgb(6, 62, 100), 0);
}

// The same text settings and gradient as setupAsRQMenuBGFrame, but corner radius, shadow, border
// and inner border keep whatever the frame had. setupAsStoreBackgroundFrame builds on this one, so
// a change here shows there too.
void setupAsRQMenuBGFrameNoCorners(LFrame& f)
{
    f.textColor = whiteColor();
    f.hasHalfShine = true;
    f.textJustification = 9;
    f.textStyle = 6;
    f.textVerticalInset = 6;
    twoColours(f, rgb(36, 164, 232), rgb(6, 62, 100), 0);
}

void setupAsRQMenuContentFrame(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = blackColor();
    f.setCornerRadius(10);
    f.textJustification = 9;
    f.textStyle = 6;
    f.textVerticalInset = 6;
    f.setFrameBackgroundColor(rgb(237, 237, 237));
    f.isShadowed = true;
    f.shadowColor = blackColor();
    f.shadowWidth = 2;
}

// Only border and fill are set. The corner radius is not reset to 0, so a frame that was rounded
// before stays rounded.
void setupAsRQMenuContentFrameNoCorners(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = blackColor();
    f.setFrameBackgroundColor(rgb(237, 237, 237));
}

void setupAsRQMenuButtonFrame(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = rgb(31, 133, 173);
    f.hasCurvedShine = true;
    f.shineVerticalOffset = -8;
    f.isShadowed = false;
    f.setCornerRadius(10);
    f.innerBorderColor = rgb(51, 51, 51);
    twoColours(f, rgb(189, 241, 255), rgb(38, 180, 240), 0);
    f.textSize = 16;
    f.textColor = whiteColor();
}

void setupAsRQPromoFrame(LFrame& f)
{
    f.setFrameBackgroundColor(yellowColor());
    // Half the height makes the short ends round: a frame 30 high gets a radius of 15. The height
    // is read once, so the frame needs its final size before this preset is applied.
    f.setCornerRadius(f.frame().size.height / 2);
    f.borderWidth = 2;
    f.borderColor = orangeColor();
    f.isShadowed = false;
    f.hasCurvedShine = false;
}

// Shares border colour, shine and corner radius with setupAsRQMenuButtonFrame, but uses a flat
// light grey fill and black text. It does not clear a gradient set earlier.
void setupAsRQMenuButtonFrameLocked(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = rgb(31, 133, 173);
    f.setFrameBackgroundColor(rgb(237, 237, 237));
    f.hasCurvedShine = true;
    f.isShadowed = false;
    f.setCornerRadius(10);
    f.textSize = 16;
    f.textColor = blackColor();
}

// Changes only the border, so the fill, gradient and text of the button preset survive switching
// the highlight.
void setupAsRQMenuButtonFrameHighlight(LFrame& f)
{
    f.borderWidth = 3;
    f.borderColor = rgb(255, 157, 0);
}

void setupAsRQMenuButtonFrameUnHighlight(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = blackColor();
}

void setupAsRQHudInnerFrame(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = rgb(161, 163, 166);
    twoColours(f, rgb(184, 183, 176), rgb(118, 120, 123), 0);
    f.textStyle = 2;
    f.textColor = whiteColor();
    f.setCornerRadius(9);
}

void setupAsRQHudBGFrame(LFrame& f)
{
    twoColours(f, Color::gray(0.7f), Color::gray(0.9f), 1);
    f.borderWidth = 1;
    f.borderColor = Color::gray(0.4f);
    // The inner frame is inset by 3 on each axis and has its own fill, so the outer gradient shows
    // as a rim around it.
    f.innerFrameInset = { 3, 3 };
    f.setCornerRadius(10);
    f.innerFrameBackgroundColor = Color::gray(1.0f);
    f.isShadowed = true;
    f.shadowColor = blackColor();
    f.shadowWidth = 1;
}

void setupAsRQHudAddMoneyButton(LFrame& f)
{
    twoColours(f, rgb(107, 209, 64), rgb(37, 97, 3), 0);
    f.setCornerRadius(10);
    f.borderColor = rgb(50, 89, 42);
    f.borderWidth = 2;
    f.textVerticalInset = 3;
}

void setupAsRQHudButton(LFrame& f)
{
    f.setFrameBackgroundColor(Color::gray(0.7f));
    f.innerFrameBackgroundColor = Color::gray(0.9f);
    f.innerFrameInset = { 3, 3 };
    f.setCornerRadius(10);
}

void setupAsRQMenuBackButton(LFrame& f)
{
    // The button look followed by the arrow image; a change to setupAsRQHudButton reaches this
    // button as well.
    setupAsRQHudButton(f);
    f.setImage(UIImage::assetImageNamed("UI_BackButton.png"));
}

// Touches text fields only, so it can be laid over any background, as setupSmallSkewedBackground
// does.
void setupHeader(LFrame& f)
{
    f.textColor = whiteColor();
    f.textStyle = 24;
    f.textOutlineColor = rgb(3, 83, 132);
    f.textJustification = 9;
    f.textVerticalInset = 4;
}

void setupAsRQGoalMenuBGFrame(LFrame& f)
{
    f.borderWidth = 0;
    f.textColor = whiteColor();
    f.isShadowed = true;
    f.setCornerRadius(10);
    f.textJustification = 9;
    f.textStyle = 14;
    f.textVerticalInset = 10;
}

void setupAsRQGoalMenuContentFrame(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = rgb(197, 165, 105);
    f.setCornerRadius(10);
    f.textJustification = 9;
    f.textStyle = 6;
    f.textVerticalInset = 6;
    f.setFrameBackgroundColor(rgb(242, 233, 211));
}

void setupAsRQGoalMenuHintFrame(LFrame& f)
{
    f.borderWidth = 0;
    f.textColor = whiteColor();
    f.hasHalfShine = true;
    f.isShadowed = true;
    f.setCornerRadius(10);
    f.textJustification = 34;
    f.textStyle = 2;
    f.setFrameBackgroundColor(rgb(242, 144, 3));
}

void setupAsRQGoalMenuIconFrame(LFrame& f)
{
    f.borderWidth = 0;
    f.textColor = whiteColor();
    f.hasHalfShine = true;
    f.isShadowed = true;
    f.setCornerRadius(10);
    f.textJustification = 9;
    f.textStyle = 6;
    f.textVerticalInset = 6;
    f.innerBorderColor = rgb(51, 51, 51);
    twoColours(f, rgb(244, 175, 3), rgb(255, 247, 226), 0);
    f.setImage(UIImage::assetImageNamed("UI_Tutorial_Avatar.png"));
    // Scaling is on with the proportions kept, so the picture is resized to the frame without
    // being stretched.
    f.scaleImage = true;
    f.keepImageProportions = true;
}

void setupAsRQGoalMenuCellFrame(LFrame& f)
{
    f.textColor = rgb(11, 55, 79);
    f.textJustification = 34;
    f.textStyle = 2;
    f.textHorizontalInset = 30;
    f.setFrameBackgroundColor(clearColor());
    f.isShadowed = false;
}

void setupAsRQDisabledFrame(LFrame& f)
{
    f.textColor = whiteColor();
    f.setCornerRadius(10);
    f.textJustification = 9;
    f.textVerticalInset = 5;
    f.textStyle = 2;
    // Dark grey at 192 of 255, about 75 percent opaque.
    f.setFrameBackgroundColor(rgb(64, 64, 64, 192));
}

void setupSmallSkewedBackground(LFrame& f)
{
    // Old points go first, otherwise applying the preset twice would pile up eight points instead
    // of four.
    f.clearPoints();
    f.setCornerRadius(20);
    // Corners in 0 to 1 coordinates, listed in order round the outline from the top left. The
    // sides lean inwards: the right one runs from x 1 to 0.96, the left one from 0 to 0.05.
    for (Point p : { Point { 0, 0.015f }, Point { 1, 0 }, Point { 0.96f, 1 }, Point { 0.05f, 1 } })
        f.addPoint_isRounded(p, true);
    f.setFrameBackgroundColor(whiteColor());
    setupHeader(f);
    f.textStyle = 24;
}

void setupAsBlueActionButton(LFrame& f)
{
    // Clears any gradient and gives a base that the lines below override: the corner radius goes
    // from 5 to 4 and the border turns white. The fill is decided last, by
    // highlightBlueActionButton.
    setupAsCategoryFrame(f);
    f.borderColor = whiteColor();
    f.textStyle = 8;
    f.textColor = whiteColor();
    f.setCornerRadius(4);
    f.borderWidth = 2;
    highlightBlueActionButton(f, true);
}

void setupAsWhiteHeaderLabel(LFrame& f)
{
    f.textStyle = 22;
    f.textJustification = 1;
    f.textColor = whiteColor();
    f.textOutlineColor = rgb(1, 102, 152);
    // Black with alpha 0, which is fully transparent.
    f.setBackgroundColor(colorWithAlphaComponent(blackColor(), 0));
}

void setupAsPetBookVacationCellTitleFrame(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = whiteColor();
    f.setFrameBackgroundColor(rgb(0, 0, 0, 128));
    f.setCornerRadius(10);
    f.textStyle = 9;
    f.textColor = whiteColor();
}

// ---- with an argument

void setCategoryFrameHighlight(LFrame& f, bool highlighted)
{
    // The border doubles from 2 to 4 when highlighted, and only width and fill change. A preset
    // that needs another width has to set it after this call, as ownerFrameFromRect does with 3.
    f.borderWidth = highlighted ? 4 : 2;
    f.setFrameBackgroundColor(highlighted ? whiteColor() : named("categoryCellInnerColor"));
}

void setCategoryFrameLabelHighlight(LFrame& f, bool highlighted)
{
    if (highlighted) {
        f.textStyle = 18;
        f.textOutlineColor = whiteColor();
        f.textColor = rgb(247, 148, 30);
    } else {
        f.textStyle = 1;
        f.textColor = named("storeCategoryTextColor");
    }
    // Only fields are written above, with no setter among them, so the redraw is asked for
    // explicitly.
    f.setNeedsDisplay();
}

// The unhighlighted state is plain grey, not another blue. setupAsBlueActionButton starts
// highlighted.
void highlightBlueActionButton(LFrame& f, bool highlighted)
{
    f.setFrameBackgroundColor(highlighted ? rgb(0, 152, 218) : grayColor());
}

// Resizes the frame to a square from its current origin. The radius is fixed at 20 whatever the
// side, which is half the side when side is 40.
void setupAsPlacardNumbericBubble(LFrame& f, float side)
{
    setSize(f, { side, side });
    f.setFrameBackgroundColor(rgb(205, 222, 224));
    f.textColor = rgb(1, 102, 153);
    f.borderColor = whiteColor();
    f.textStyle = 10;
    f.borderWidth = 3;
    f.setCornerRadius(20);
}

void setupAsQVGreenButtonFrame(LFrame& f, const std::string& text)
{
    f.setCornerRadius(3);
    f.textStyle = 3;
    f.textColor = whiteColor();
    f.borderWidth = 1;
    f.borderColor = rgb(47, 115, 43);
    f.setFrameBackgroundColor(rgb(100, 165, 89));
    f.setText(text);
}

namespace {

// The owner frame's look from its frame on; shared with the visit-target frame.
void ownerFrameFromRect(LFrame& f, const Rect& r)
{
    // The image is a square of 80 percent of the shorter side. For a rect of 100 by 60 that is 48,
    // its vertical inset is -7 (12 * 0.65 = 7.8, cut to 7), and the text inset is 60 * -0.5 + 11 =
    // -19.
    f.setFrame(r);
    f.borderWidth = 3;
    float side = std::trunc(std::min(r.size.width, r.size.height) * 0.8f);
    f.imageSize = { side, side };
    f.imageVerticalInset = -std::trunc((r.size.height - side) * 0.65f);
    f.textStyle = 8;
    f.textColor = whiteColor();
    f.textJustification = 1;
    f.textVerticalInset = int32_t(std::trunc(r.size.height * -0.5f + 11));
}

} // namespace

void setupAsBlueOwnerFrame(LFrame& f, const Rect& r)
{
    // Must come before the shared part, which raises the border width from 2 to 3.
    setupAsCategoryFrame(f);
    ownerFrameFromRect(f, r);
}

void setupAsBlueVisitTargetFrame(LFrame& f, const Rect& r)
{
    f.clearGradient();
    // Replaced by 3 in ownerFrameFromRect, which runs last and also sets the text fields. Corner
    // radius, white border colour and fill from here remain.
    f.borderWidth = 2;
    f.setCornerRadius(5);
    f.borderColor = whiteColor();
    f.setFrameBackgroundColor(named("categoryCellInnerColor"));
    ownerFrameFromRect(f, r);
}

void setupAsAssignOwnerBlurbFrame(LFrame& f, const Rect& r)
{
    setupAsCategoryFrame(f);
    f.setFrame(r);
    f.borderWidth = 3;
    f.textStyle = 8;
    f.textColor = whiteColor();
    // A quarter of the height, cut to a whole number and then negated: a height of 50 gives 12.5,
    // then 12, then -12.
    f.textVerticalInset = -int32_t(std::trunc(r.size.height * 0.25f));
}

// Sizes the frame to its text with 60 points of room in the width, then centres it. With maxWidth
// 300 the text is measured within 240; a text 100 wide makes the frame 160 wide. Without a font
// the measured width stays 0 and the frame is 60 wide. The height is kept.
void setPopupBoardTitleText_maxWidth(LFrame& f, const std::string& text, int32_t maxWidth)
{
    f.setText(text);
    float height = f.frame().size.height;
    float width = 0;
    if (Ref<ZFont> font = f.getFont())
        width = LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
            text, *font, { float(maxWidth) - 60, height }, LineBreakMode::TailTruncation)
                    .width;
    setSize(f, { width + 60, height });
    centerHorizontallyInParent(f);
}

// Does nothing without a parent, so the frame must be in its superview before this has an effect.
// Only x is worked out anew: a frame of 160 in a parent 320 wide lands at 80.
void centerHorizontallyInParent(LFrame& f)
{
    View* parent = f.superview();
    if (!parent)
        return;
    Rect frame = f.frame();
    frame.origin.x = (parent->bounds().size.width - frame.size.width) / 2;
    // Halving can leave a fraction, such as (320 - 161) / 2 = 79.5, so the rect is brought to
    // whole numbers.
    f.setFrame(frame.integral());
}

// ---- progress bars

void setupAsRQBuildingManagementProgressFrame(LProgressFrame& f)
{
    // The type comes first, so that the values set after it are the ones that stay. The top frame
    // is used without a null check and has to exist by then.
    f.setupAsType(0);
    f.isShadowed = false;
    f.progressTopColor = rgb(132, 199, 239);
    f.progressBottomColor = rgb(92, 173, 227);
    f.setProgress(0);
    f.topFrame()->tickSubdivision = 0;
}

void setupAsRQHudProgressFrame(LProgressFrame& f)
{
    f.setupAsType(0);
    f.progressTopColor = f.progressBottomColor = rgb(255, 149, 39);
    // Both ends have the same colour as the progress fill, so the gradient looks flat.
    twoColours(f, rgb(255, 149, 39), rgb(255, 149, 39), 0);
    f.setProgress(0);
    f.topFrame()->tickSubdivision = 0;
    f.setCornerRadius(5);
}

void setupAsRQGoalMenuProgressFrame(LProgressFrame& f)
{
    f.setupAsType(0);
    f.progressTopColor = rgb(77, 222, 0);
    f.progressBottomColor = rgb(52, 158, 0);
    f.borderColor = rgb(26, 108, 41);
    f.borderWidth = 1;
    f.setFrameBackgroundColor(rgb(2, 55, 79));
    f.setProgress(0);
    // The bar's text look is set on the top frame, while border, fill and shadow go on the bar
    // itself.
    f.topFrame()->textStyle = 2;
    f.topFrame()->textColor = whiteColor();
    f.topFrame()->tickSubdivision = 0;
    f.setCornerRadius(10);
    f.isShadowed = true;
    f.shadowWidth = 3;
    f.shadowOffset = { 2, 2 };
}

// Unlike the other bar presets, this sets neither type nor progress, so the bar keeps its current
// value and can be restyled while in use.
void setupAsPetBookProgressFrame(LProgressFrame& f)
{
    f.setCornerRadius(6);
    f.setFrameBackgroundColor(rgb(0, 56, 77));
    f.progressTopColor = f.progressBottomColor = rgb(0, 188, 90);
    f.borderWidth = 2;
    f.borderColor = whiteColor();
}

// ---- labels

void setupAsPetBookDreamTitle(QVFontLabel& label)
{
    label.setZFont(LFrame::fontForStyle(9));
    label.setTextColor(rgb(48, 102, 149));
    label.setMinimumFontSize(12);
    label.setNumberOfLines(2);
}

void setupAsStoreSubtextLabel(QVFontLabel& label, const Rect& parent)
{
    label.setBackgroundColor(clearColor());
    label.setTextAlignment(TextAlignment::Center);
    label.setTextColor(whiteColor());
    // Leaves 70 points free on each side: a parent 320 wide gives a width of 180 at x 70. The
    // parent has to be wider than 140 for any width to remain.
    float width = parent.size.width - 140;
    label.setFrame(Rect::make((parent.size.width - width) / 2, 1, width, 20));
    label.setZFont(LFrame::fontForStyle(9));
}

void setupAsCategoryLabel(QVFontLabel& label, int32_t pointSize)
{
    label.setZFont(QVUIConstants::defaultFontOfSize(pointSize));
    // The starting colour comes from the highlight function, so both states are defined in one
    // place.
    setCategoryLabelHighlight(label, false);
}

void setCategoryLabelHighlight(QVFontLabel& label, bool highlighted)
{
    label.setTextColor(highlighted ? whiteColor() : named("storeCategoryTextColor"));
}

void configToolBarLabel(QVFontLabel& label, const std::string& stringKey)
{
    label.setTextAlignment(TextAlignment::Center);
    // The iPad gets twice the point size, 24 instead of 12.
    label.setZFont(QVUIConstants::defaultFontOfSize(QVViewExtensions::isForIPad() ? 24 : 12));
    label.setTextColor(rgb(35, 100, 152));
    label.setText(LStringTable::sharedStrings()->stringForKey(stringKey));
}

// ---- tool-bar buttons

ToolBarButton createToolBarButton(const std::string& imageName)
{
    Ref<Image> image = UIImage::assetImageNamed_useHdOnIPad(imageName, true);
    ToolBarButton made;
    made.frame = makeRef<LFrame>(Rect::make(0, 0, 56, 60));
    made.button = makeRef<LButton>(Rect::make(0, 0, 56, 60));
    // Linked before the set-up call, so that setupAsToolBarButton finds this frame and does not
    // make another. The result holds references to both frame and button.
    made.button->setParentFrame(made.frame.get());
    setupAsToolBarButton(*made.button);
    made.frame->setImage(image);
    return made;
}

// Puts a button inside a category-styled frame, making the frame if the button has none. A new
// frame takes over the button's place in its superview, and the button then moves into the frame.
void setupAsToolBarButton(LButton& button)
{
    // addSubview below takes the button out of its old superview, which may hold the last other
    // reference, so one is held here for the whole call.
    Ref<LButton> keep(&button);
    Ref<LFrame> frame(button.parentFrame());
    if (!frame) {
        // Copies the button's rect before that rect is reset to the frame's own coordinates
        // further down.
        frame = makeRef<LFrame>(button.frame());
        if (View* parent = button.superview())
            parent->insertSubview_belowSubview(*frame, button);
    }
    button.clickSound = 0;
    // The button sits inside its frame, covering it.
    button.setFrame(Rect::make(0, 0, frame->bounds().size.width, frame->bounds().size.height));
    frame->addSubview(button);
    button.setParentFrame(frame.get());
    // Restyles the frame even if it already had a look; the shadow is set afterwards because the
    // category preset does not cover it.
    setupAsCategoryFrame(*frame);
    frame->isShadowed = true;
    frame->imageVerticalInset = -6;
}

} // namespace QVFramePresets
