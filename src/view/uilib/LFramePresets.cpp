/*
 * Gives frames their stock looks and defines a few decorative views. A preset writes fill, border,
 * text and picture settings straight into the frame it is given and leaves other fields as they
 * were, so what was set earlier can show through. Some presets call another one first and then
 * replace parts of it, which makes the order of their lines matter. The speech bubble adds its
 * tail to the frame's outline at the first draw, when its size is known. The shadow views paint
 * themselves from their bounds, direction and colours.
 */
#include "view/uilib/LFramePresets.h"

#include "platform/foundation/Format.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Images.h"
#include "view/uilib/CoreGraphicsSupport.h"

#include <cmath>

using namespace platform;

namespace {

Color rgb(int r, int g, int b, float a = 1)
{
    // Channels are given as 0 to 255 but alpha as 0 to 1: 51 becomes 0.2, while an alpha of 0.6 is
    // passed on unchanged.
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

const Color kWhite { 1, 1, 1, 1 };

Ref<Image> named(const char* name)
{
    return Images::imageNamed(name);
}

// A bundle file read directly (not cached).
Ref<Image> bundleFile(const char* name)
{
    // A missing file and one that cannot be loaded both give a null image rather than an error.
    std::string path = Bundle::pathForResource_ofType(name, "png");
    if (path.empty())
        return {};
    Expected<Ref<Image>> image = Images::imageWithContentsOfFile(path);
    return image ? *image : nullptr;
}

// Points are fractions of the frame's size. They are added to those already there, so applying an
// outline preset twice lists its corners twice. The corner flags are not touched here.
void appendPoints(LFrame& frame, std::initializer_list<Point> points)
{
    for (Point p : points)
        frame.mutablePoints().push_back(p);
}

// Goes through addPoint_isRounded instead, so the points are recorded as sharp corners whatever
// the corner radius.
void addSharpPoints(LFrame& frame, std::initializer_list<Point> points)
{
    for (Point p : points)
        frame.addPoint_isRounded(p, false);
}

// Keeps the bounds origin and changes the size only. Presets that take the corner radius from the
// height call this first.
void setBoundsSize(LFrame& frame, float width, float height)
{
    Rect b = frame.bounds();
    frame.setBounds(Rect::make(b.origin.x, b.origin.y, width, height));
}

// Sets the two colours only; the gradient's type and change positions keep their values.
void twoColourGradient(LFrameGradientInfo& gradient, Color start, Color end)
{
    gradient.startColor = start;
    gradient.endColor = end;
}

} // namespace

namespace LFramePresets {

void setupAsOKFrame(LFrame& f)
{
    f.setFrameBackgroundColor(rgb(235, 6, 100));
    f.setCornerRadius(3);
    f.borderWidth = 2;
    f.borderColor = kWhite;
    f.scaleImage = false;
    f.setText("OK");
    f.textStyle = 2;
    f.textColor = kWhite;
    f.isShadowed = true;
    f.hasCurvedShine = true;
    // A slightly skewed four-sided shape. On a 100 by 50 frame the corners are (0, 0), (100, 5),
    // (90, 50) and (10, 50).
    appendPoints(f, { { 0, 0 }, { 1, 0.1f }, { 0.9f, 1 }, { 0.1f, 1 } });
}

void setupAsHomeFrame(LFrame& f)
{
    f.setFrameBackgroundColor(rgb(235, 6, 100));
    f.setCornerRadius(3);
    f.borderWidth = 2;
    f.borderColor = kWhite;
    f.setText("Home");
    f.textStyle = 2;
    f.textColor = kWhite;
    f.isShadowed = true;
    f.textJustification = 17;
    // The inset is added to the text's y, so −5 lifts the label by five points.
    f.textVerticalInset = -5;
    f.setImage(named("HomeIcon.png"));
    f.scaleImage = false;
    f.hasCurvedShine = true;
    appendPoints(f, { { 0.1f, 0.1f }, { 1, 0 }, { 0.9f, 1 }, { 0.2f, 1 } });
}

// Sets no text; the caller supplies the label.
void setupAsNavigationButton(LFrame& f)
{
    setBoundsSize(f, 60, 30);
    f.setBackgroundColor(clearColor());
    twoColourGradient(f.gradient(), rgb(15, 100, 50), rgb(124, 219, 179));
    f.borderWidth = 1;
    f.borderColor = kWhite;
    f.hasHalfShine = true;
    f.textStyle = 2;
    f.textColor = kWhite;
    f.isShadowed = true;
    f.setCornerRadius(1);
}

void setupAsBackButton(LFrame& f)
{
    setBoundsSize(f, 60, 30);
    // With scaleImage on, the picture is fitted to the frame's drawable area instead of keeping
    // its own size.
    f.scaleImage = true;
    f.setImage(named("genericGreyButton.png"));
    // The bundle has no string table: the key is its own text, as a missing entry reads.
    f.setText("Back");
    f.textStyle = 2;
    f.textColor = kWhite;
    f.setBackgroundColor(clearColor());
}

void setupAsCancelFrame(LFrame& f)
{
    f.setFrameBackgroundColor(rgb(100, 195, 174));
    f.setCornerRadius(3);
    f.borderWidth = 2;
    f.borderColor = rgb(18, 64, 98);
    f.setText("");
    f.textStyle = 1;
    f.textColor = rgb(14, 135, 159);
    f.isShadowed = true;
    f.textJustification = 17;
    f.setImage(named("CancelIcon.png"));
    f.textVerticalInset = -4;
    appendPoints(f, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } });
}

void setupAsCancelFrameWithNoImage(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = kWhite;
    f.textColor = kWhite;
    f.hasHalfShine = true;
    f.isShadowed = true;
    f.setCornerRadius(3);
    f.textEmbossColor = kWhite;
    f.textJustification = 1;
    f.textStyle = 6;
    f.innerFrameBackgroundColor = rgb(124, 219, 179);
    // The navigation button's two greens in reverse order, set inside a grey outer gradient.
    twoColourGradient(f.innerGradient(), rgb(124, 219, 179), rgb(15, 100, 50));
    f.innerGradient().gradientType = 0;
    f.setText("Cancel");
    f.innerBorderColor = rgb(51, 51, 51);
    twoColourGradient(f.gradient(), rgb(216, 216, 216), rgb(88, 88, 88));
    f.innerGradient().gradientColorChangeStart = 0.3f;
    f.gradient().gradientColorChangeEnd = 0.7f;
    appendPoints(f, { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } });
}

void setupAsCloseButton(LFrame& f)
{
    setBoundsSize(f, 40, 40);
    f.setFrameBackgroundColor(rgb(133, 27, 15, 0.6f));
    // Half the height makes a circle: 40 gives a radius of 20. The size has to be set before this
    // line.
    f.setCornerRadius(f.frame().size.height / 2);
    f.borderWidth = 2;
    f.borderColor = Color { 1, 1, 1, 0.7f };
    f.isShadowed = true;
    f.textColor = kWhite;
    f.textStyle = 3;
    f.setText("x");
}

// Also the base of the continue and thumbs presets, which call it and then replace the picture. A
// change here shows in them too.
void setupAsRefreshButton(LFrame& f)
{
    setBoundsSize(f, 40, 40);
    f.setFrameBackgroundColor(rgb(0, 135, 118));
    f.setCornerRadius(f.frame().size.height / 2);
    f.borderWidth = 2;
    f.borderColor = kWhite;
    f.isShadowed = true;
    f.hasCurvedShine = true;
    f.setImage(bundleFile("refreshbutton"));
}

void setupAsArrowFrame(LFrame& f)
{
    // An arrowhead pointing right with a notch in its back. On a 40 by 20 frame the tip is at (40,
    // 10) and the notch at (24, 10).
    addSharpPoints(f, { { 0, 0 }, { 0.4f, 0 }, { 1, 0.5f }, { 0.4f, 1 }, { 0, 1 }, { 0.6f, 0.5f } });
}

void setupAsLockedFrame(LFrame& f)
{
    f.imageJustification = 2;
    f.imageHorizontalInset = 3.0f;
    f.setImage(named("store_lockicon.png"));
    f.textJustification = 2;
    // Starts the text 30 points further in and narrows it by as much, which keeps that strip free
    // for the lock.
    f.textHorizontalInset = 30;
    f.textStyle = 2;
    f.textColor = redColor();
    f.setBackgroundColor(clearColor());
}

void setupAsSquareRefreshButton(LFrame& f)
{
    setBoundsSize(f, 40, 40);
    // No border is set here; refreshFrame adds one on top of this preset.
    twoColourGradient(f.gradient(), rgb(20, 20, 20), rgb(39, 39, 39));
    f.setCornerRadius(3);
    f.hasCurvedShine = true;
    f.setImage(bundleFile("refreshbutton"));
}

void setupAsRoundBackButton(LFrame& f)
{
    setBoundsSize(f, 30, 30);
    f.setFrameBackgroundColor(rgb(0, 135, 118));
    f.setCornerRadius(f.frame().size.height / 2);
    f.borderWidth = 2;
    f.borderColor = kWhite;
    f.isShadowed = true;
    f.hasCurvedShine = true;
    // The two factors below count only while scaleImage is off and no imageSize is given. Then a
    // picture 30 points wide is drawn 24 wide.
    f.scaleImage = false;
    f.imageWidthScale = 0.8f;
    f.imageHeightScale = 0.8f;
    f.setImage(bundleFile("RoundBackButton"));
}

void setupAsRoundContinueButton(LFrame& f)
{
    setupAsRefreshButton(f);
    // Must follow the base preset, which sets a picture of its own.
    f.setImage(bundleFile("RoundContinueButton"));
}

void setupAsThumbsUpFrame(LFrame& f)
{
    setupAsRefreshButton(f);
    f.setImage(bundleFile("thumbsup_social"));
}

// Touches the gradient only, so it can be laid over a frame that already has its border and text.
void setupAsDarkRedFrame(LFrame& f)
{
    f.gradient().gradientType = 0;
    twoColourGradient(f.gradient(), rgb(75, 27, 17), rgb(133, 27, 15));
    f.gradient().gradientColorChangeStart = 0.1f;
    f.gradient().gradientColorChangeEnd = 1.0f;
}

void setupAsPlumThumbsUpFrame(LFrame& f)
{
    setupAsRefreshButton(f);
    // Replaces the base preset's fill; its size, radius, border and shine stay.
    f.setFrameBackgroundColor(rgb(133, 12, 50));
    f.setImage(bundleFile("thumbsup_social"));
}

void setupAsPlumThumbsDownFrame(LFrame& f)
{
    // Takes the plum colour and round shape from the thumbs-up preset and changes the picture
    // alone.
    setupAsPlumThumbsUpFrame(f);
    f.setImage(bundleFile("thumbsdown_social"));
}

void setupAsBadgeFrame(LFrame& f, const Color& color)
{
    f.textColor = kWhite;
    f.textStyle = 8;
    f.borderWidth = 1;
    f.borderColor = kWhite;
    f.setFrameBackgroundColor(color);
    // A fixed large radius rather than one taken from the height, so it need not change when
    // refreshBadgeNumber widens the frame.
    f.setCornerRadius(1000);
    f.isShadowed = true;
    f.hasCurvedShine = true;
}

void setupAsMenuArrowFrame(LFrame& f)
{
    f.setFrameBackgroundColor(rgb(124, 219, 179));
    f.borderWidth = 0;
    // A triangle pointing up. On a 20 by 10 frame its corners are (10, 0), (20, 10) and (0, 10).
    addSharpPoints(f, { { 0.5f, 0 }, { 1, 1 }, { 0, 1 } });
}

void setupAsOrangeRectButton(LFrame& f)
{
    f.setFrameBackgroundColor(rgb(178, 24, 0));
    f.textColor = kWhite;
    f.textStyle = 11;
    f.hasHalfShine = true;
    f.isShadowed = true;
    f.setCornerRadius(1);
    f.borderColorLight = rgb(148, 148, 148);
    f.borderWidth = 1;
}

void setupAsActionButton(LFrame& f)
{
    twoColourGradient(f.gradient(), rgb(24, 95, 52), rgb(80, 190, 139));
    f.textColor = kWhite;
    f.textStyle = 11;
    f.hasHalfShine = true;
    f.isShadowed = true;
    f.borderColor = kWhite;
    f.setCornerRadius(3);
    f.borderWidth = 1;
}

void setupAsInventoryIconFrame(LFrame& f)
{
    f.borderWidth = 1;
    f.borderColor = rgb(0, 0, 0);
    f.setCornerRadius(2);
    f.setFrameBackgroundColor(rgb(148, 148, 148));
    f.innerBorderColor = kWhite;
    f.innerFrameBackgroundColor = rgb(206, 237, 224);
    f.innerFrameInset = { 5, 5 };
}

void setupAsDarkDetailButton(LFrame& f)
{
    f.setCornerRadius(6);
    f.setFrameBackgroundColor(rgb(66, 66, 66));
    f.borderWidth = 2;
    f.borderColor = rgb(125, 125, 125);
    // Switched off explicitly, so a shadow left by an earlier preset does not remain.
    f.isShadowed = false;
    f.textStyle = 10;
    f.textColor = kWhite;
    f.textJustification = 2;
    f.textHorizontalInset = 10;
    f.hasHalfShine = true;
}

void setupAsGenericTableCellButton(LFrame& f)
{
    // Sets the frame and not just the size, which also moves it to (0, 0). Position the button
    // after applying this preset or one of the three coloured ones built on it.
    f.setFrame(Rect::make(0, 0, 60, 30));
    f.textColor = kWhite;
    f.setCornerRadius(3);
    f.borderWidth = 1;
    f.borderColor = kWhite;
    f.hasHalfShine = true;
    f.isShadowed = true;
}

void setupAsTableCellRedButton(LFrame& f)
{
    setupAsGenericTableCellButton(f);
    // The coloured variants differ from the shared base in their gradient alone.
    twoColourGradient(f.gradient(), rgb(181, 53, 45), rgb(199, 113, 104));
}

void setupAsTableCellGreenButton(LFrame& f)
{
    setupAsGenericTableCellButton(f);
    twoColourGradient(f.gradient(), rgb(100, 158, 124), rgb(141, 185, 162));
}

void setupAsTableCellGreyButton(LFrame& f)
{
    setupAsGenericTableCellButton(f);
    twoColourGradient(f.gradient(), rgb(128, 128, 128), rgb(180, 180, 180));
}

void setupAsGenericType(LFrame& f, int32_t type)
{
    // Numbers outside 1 to 12, zero included, fall back to the OK look.
    switch (type) {
    case 1:
        setupAsBackButton(f);
        break;
    case 2:
        setupAsHomeFrame(f);
        break;
    case 3:
        setupAsCancelFrame(f);
        break;
    case 4:
        setupAsCloseButton(f);
        break;
    case 5:
        setupAsRefreshButton(f);
        break;
    case 6:
        setupAsRoundBackButton(f);
        break;
    case 7:
        setupAsRoundContinueButton(f);
        break;
    case 8:
        setupAsThumbsUpFrame(f);
        break;
    case 9:
        setupAsPlumThumbsUpFrame(f);
        break;
    case 10:
        setupAsPlumThumbsDownFrame(f);
        break;
    case 11:
        setupAsOrangeRectButton(f);
        break;
    case 12:
        setupAsBadgeFrame(f, redColor());
        break;
    default:
        setupAsOKFrame(f);
        break;
    }
}

// Widens the badge to the left so that its right edge stays put. Set the text style before
// calling, because the font is used for measuring. For a 20 by 20 frame at x = 100 and n = 12,
// with a "1" that measures 7, the width becomes 27 and x becomes 93.
void refreshBadgeNumber(LFrame& f, int32_t n)
{
    Rect r = f.frame();
    float rightEdge = std::trunc(r.origin.x + r.size.width);
    // One digit gives a square as wide as it is high. Starting from the height rather than the
    // current width keeps repeated calls from adding up.
    float baseWidth = std::trunc(r.size.height);
    Ref<ZFont> font = f.getFont();
    // Measures the digits before the last one: 1 for 12, 12 for 123. The last digit is covered by
    // the base width.
    float extra = std::trunc(LFrame::sizeOfText_withZFont_constrainedToSize_lineBreakMode(
        stringWithFormat("%d", n / 10), *font, {}, LineBreakMode::WordWrap)
                                 .width);
    f.setText(stringWithFormat("%d", n));
    // Zero and negative counts hide the badge, though it is still given its text and frame.
    f.setHidden(n <= 0);
    float width = n < 10 ? baseWidth : baseWidth + extra;
    f.setFrame(Rect::make(rightEdge - width, r.origin.y, width, r.size.height));
    f.setNeedsDisplay();
}

LButton& addSimpleButton(LFrame& f)
{
    auto button = makeRef<LButton>(f.bounds());
    // With all margins and both sizes flexible, the button resizes along with the frame it covers.
    button->setAutoresizingMask(ViewAutoresizingFlexibleLeftMargin | ViewAutoresizingFlexibleWidth
        | ViewAutoresizingFlexibleRightMargin | ViewAutoresizingFlexibleTopMargin | ViewAutoresizingFlexibleHeight
        | ViewAutoresizingFlexibleBottomMargin);
    button->setParentFrame(&f);
    f.addSubview(*button);
    // The local Ref ends here, so the returned reference is good only as long as something else,
    // such as the frame's subviews, keeps the button.
    return *button;
}

Ref<LFrame> refreshFrame()
{
    auto f = makeRef<LFrame>();
    setupAsSquareRefreshButton(*f);
    // The preset fixes only the size of the bounds; this also places the new frame at (0, 0).
    f->setFrame(Rect::make(0, 0, 40, 40));
    f->borderWidth = 1;
    f->borderColorLight = rgb(59, 10, 1);
    f->borderColor = rgb(191, 55, 26);
    return f;
}

Ref<LFrame> editFrame()
{
    auto f = makeRef<LFrame>(Rect::make(0, 0, 40, 30));
    setupAsActionButton(*f);
    // Has to come after the preset, which sets text style 11.
    f->textStyle = 2;
    f->setText("Edit");
    return f;
}

Rect adjustBoundsForTabbedView(const Rect& r)
{
    // Takes 35 points off the top and keeps the bottom edge: y 0 with height 480 becomes y 35 with
    // height 445. The height should be at least 35.
    return Rect::make(r.origin.x, r.origin.y + 35, r.size.width, r.size.height - 35);
}

} // namespace LFramePresets

// ---- speech bubble

QV_DEFINE_CLASS(LSpeechBubbleFrame, LFrame, builder)
{
    (void)builder;
}

LSpeechBubbleFrame::LSpeechBubbleFrame() = default;

LSpeechBubbleFrame::LSpeechBubbleFrame(const Rect& frame)
    : LFrame(frame)
{
}

// Takes a point in the coordinates of the frame's parent and stores it relative to the frame's
// origin. For a frame at (50, 100), the point (80, 80) is stored as (30, −20). Call it once the
// frame is in place and before the first draw, since the tail is built a single time and does not
// follow later changes.
void LSpeechBubbleFrame::setPointToPointAt(Point point)
{
    Point origin = frame().origin;
    m_pointAt = { point.x - origin.x, point.y - origin.y };
}

void LSpeechBubbleFrame::completeOutline()
{
    // The tip may lie outside the bounds and would be cut off by clipping.
    setClipsToBounds(false);
    bool rounded = cornerRadius > 0;
    size_t n = points().size();
    // Points and corner flags are parallel lists. When their lengths differ, the flags are rebuilt
    // from the corner radius.
    if (cornersRounded().size() != n)
        mutableCornersRounded().assign(n, rounded);
    // A bubble without an outline of its own gets the plain rectangle.
    if (n == 0) {
        for (Point p : { Point { 0, 0 }, Point { 1, 0 }, Point { 1, 1 }, Point { 0, 1 } })
            addPoint_isRounded(p, rounded);
    }
    // Runs once per bubble; otherwise each draw would add another tail.
    if (!m_addedPoints) {
        Size size = frame().size;
        // Turns the stored point into fractions of the size: (30, −20) on a 100 by 40 frame is
        // (0.3, −0.5), above the top edge. A side of zero gives 0 and avoids the division.
        Point tip { size.width > 0 ? m_pointAt.x / size.width : 0, size.height > 0 ? m_pointAt.y / size.height : 0 };
        auto& pts = mutablePoints();
        auto& flags = mutableCornersRounded();
        // Inserted after the first corner, so in the default rectangle the tail grows from the top
        // edge, between 0.2 and 0.5 of the width. Its three points are marked sharp, which also
        // keeps both lists the same length.
        size_t at = std::min<size_t>(1, pts.size());
        pts.insert(pts.begin() + long(at), { Point { 0.2f, 0 }, tip, Point { 0.5f, 0 } });
        flags.insert(flags.begin() + long(at), { false, false, false });
        m_addedPoints = true;
    }
}

void LSpeechBubbleFrame::drawWithContext(GraphicsContext& context)
{
    // Has to come before the base class draws, so that the tail is already part of the outline.
    completeOutline();
    LFrame::drawWithContext(context);
}

// ---- shadow views

QV_DEFINE_CLASS(LShadowBorder, platform::View, builder)
{
    (void)builder;
}

LShadowBorder::LShadowBorder()
    : LShadowBorder(Rect {})
{
}

LShadowBorder::LShadowBorder(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(clearColor());
    // The bar's place depends on the bounds, so a resize must draw again rather than stretch the
    // old picture. Clipping is off because the shadow falls outside the view.
    setContentMode(ViewContentMode::Redraw);
    setClipsToBounds(false);
}

Rect LShadowBorder::barRect() const
{
    // Direction 1 is a bar along the top, 0 one along the bottom, and other values fill the whole
    // bounds. With a height of 50 and a borderWidth of 4 the bottom bar starts at 46.
    Rect r = bounds();
    if (direction == 1)
        return Rect::make(r.origin.x, r.origin.y, r.size.width, borderWidth);
    if (direction == 0)
        return Rect::make(r.origin.x, r.size.height - borderWidth, r.size.width, borderWidth);
    return r;
}

Point LShadowBorder::shadowOffset() const
{
    // The shadow falls away from the view: upward from a top bar, downward from a bottom one, and
    // evenly around otherwise.
    return direction == 1 ? Point { 0, -2 } : direction == 0 ? Point { 0, 2 } : Point { 0, 0 };
}

void LShadowBorder::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    if (!context)
        return;
    context->saveGState();
    // Set before the fill, since a shadow applies to what is drawn afterwards. The restore below
    // removes it again.
    context->setShadowWithColor(shadowOffset(), 10, Color { 0, 0, 0, 192.0f / 255 });
    context->setFillColor(borderColor);
    context->fillRect(barRect());
    context->restoreGState();
}

QV_DEFINE_CLASS(LShadowOverlay, platform::View, builder)
{
    (void)builder;
}

LShadowOverlay::LShadowOverlay()
    : LShadowOverlay(Rect {})
{
}

LShadowOverlay::LShadowOverlay(const Rect& frame)
    : View(frame)
{
    setContentMode(ViewContentMode::Redraw);
    setBackgroundColor(clearColor());
}

LShadowOverlay::LShadowOverlay(const Rect& frame, int32_t direction)
    : LShadowOverlay(frame)
{
    setDirection(direction);
}

void LShadowOverlay::setDirection(int32_t direction)
{
    // An unchanged value costs no redraw. The cached gradient survives a change of direction,
    // because only the end points in drawRect depend on it.
    if (direction == m_direction)
        return;
    m_direction = direction;
    setNeedsDisplay();
}

void LShadowOverlay::setShadowColor(std::optional<Color> color)
{
    if (color == m_shadowColor)
        return;
    m_shadowColor = color;
    // The cached gradient holds the old colours, so it is dropped and built again at the next
    // draw.
    invalidateGradient();
    setNeedsDisplay();
}

void LShadowOverlay::setBlendColor(std::optional<Color> color)
{
    if (color == m_blendColor)
        return;
    m_blendColor = color;
    invalidateGradient();
    setNeedsDisplay();
}

// Builds the gradient on first use and keeps it until a colour changes. The far end is the blend
// colour, or the shadow colour if none is set, with its alpha at zero, so by default the fade
// changes in strength and not in hue.
Ref<Gradient> LShadowOverlay::createGradient()
{
    if (!m_gradient) {
        Color dark = m_shadowColor.value_or(Color { 0, 0, 0, 0.35f });
        Color clear = m_blendColor.value_or(dark);
        clear.alpha = 0;
        m_gradient = createGradientWithTwoColors(dark, clear);
    }
    return m_gradient;
}

bool LShadowOverlay::pointInside_withEvent(Point, Event*)
{
    // Claims no point, so touches go on to the views beneath the overlay.
    return false;
}

void LShadowOverlay::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    Ref<Gradient> gradient = createGradient();
    if (!context || !gradient)
        return;
    Rect r = bounds();
    context->saveGState();
    // Direction 0 is dark at the bottom and fades upward; other values are dark at the top and
    // fade downward.
    if (m_direction == 0)
        context->drawLinearGradient(*gradient, { r.minX(), r.maxY() }, { r.minX(), r.minY() }, 0);
    else
        context->drawLinearGradient(*gradient, { r.minX(), r.minY() }, { r.minX(), r.maxY() }, 0);
    context->restoreGState();
}

QV_DEFINE_CLASS(LRoundShadowedImageView, platform::View, builder)
{
    (void)builder;
}

LRoundShadowedImageView::LRoundShadowedImageView()
    : LRoundShadowedImageView(Rect {})
{
}

LRoundShadowedImageView::LRoundShadowedImageView(const Rect& frame)
    : View(frame)
{
    setBackgroundColor(clearColor());
}

void LRoundShadowedImageView::drawRect(const Rect&)
{
    GraphicsContext* context = currentGraphicsContext();
    // Without a border colour nothing is drawn, not even the shadow.
    if (!context || !borderColor)
        return;
    // The circle covers the parent's area, expressed in this view's coordinates. For a view at
    // (10, 10) in a 100 by 100 parent, both with bounds starting at zero, that is (−10, −10, 100,
    // 100). Without a parent the rectangle is empty.
    Rect e = superview() ? convertRect_fromView(superview()->bounds(), superview()) : Rect {};
    context->saveGState();
    // With no offset the blur spreads equally on all sides, giving a halo around the disc.
    context->setShadowWithColor({ 0, 0 }, 10, Color { 0, 0, 0, 1 });
    context->setFillColor(*borderColor);
    context->fillEllipseInRect(e);
    context->restoreGState();
}
