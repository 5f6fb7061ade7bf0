/*
 * Checks how a frame's settings turn into pixels, touch areas, copies and rendered images. Most
 * drawing tests set fields on a new frame, paint it into an image with drawView and then look at
 * single pixels or at the box that holds paint. Fields only store a value, while setters may also
 * ask for a redraw, so tests that draw by hand can use either. Each test builds its own frames,
 * and nothing passes from one to the next.
 */
#include "UilibTestSupport.h"

#include "platform/ui/Colors.h"
#include "platform/ui/Screen.h"
#include "view/uilib/LFrame.h"
#include "view/uilib/LProgressFrame.h"

#include <gtest/gtest.h>

using namespace platform;
using uilibtest::drawView;
using uilibtest::paintedBox;

namespace {

// Builds the pixels as four bytes each, in the order red, green, blue, alpha. The default colour
// is opaque, so the painted box covers the whole image.
Ref<Image> solidImage(uint32_t width, uint32_t height, Color4B colour = { 200, 30, 30, 255 })
{
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), { colour.r, colour.g, colour.b, colour.a });
    return makeRef<Image>(width, height, std::move(pixels));
}

// An image whose left half is opaque and right half clear.
Ref<Image> halfImage(uint32_t size)
{
    std::vector<uint8_t> pixels;
    // Both halves are white and differ in alpha alone, so a result that depends on the side comes
    // from the alpha.
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            pixels.insert(pixels.end(), { 255, 255, 255, uint8_t(x < size / 2 ? 255 : 0) });
    return makeRef<Image>(size, size, std::move(pixels));
}

} // namespace

TEST(LFrame, DrawableAreaInsets)
{
    struct Case {
        Rect frame;
        float border, inset;
        bool shadowed;
        Size shadowOffset;
        float shadowWidth;
        Rect area;
    };
    // Each side loses border plus inset. In the second case that is 2 + 1 = 3, which leaves 100 -
    // 6 = 94 by 40 - 6 = 34. In the last it is 1 + 4.5 = 5.5, which leaves 89 by 29. The shadow
    // width of 4 in the first three cases has no effect, because those frames are not shadowed.
    const Case cases[] = {
        { Rect::make(0, 0, 100, 40), 0, 0, false, {}, 4, Rect::make(0, 0, 100, 40) },
        { Rect::make(0, 0, 100, 40), 2, 1, false, {}, 4, Rect::make(3, 3, 94, 34) },
        // Too narrow to inset: the width stays whole, the height is inset.
        { Rect::make(0, 0, 6, 40), 4, 0, false, {}, 4, Rect::make(0, 4, 6, 32) },
        // Shadow: 3/2 + 3/2 + 3/2 = 4.5 on top of border and inset.
        { Rect::make(0, 0, 100, 40), 1, 0, true, { 3, 3 }, 3, Rect::make(5.5f, 5.5f, 89, 29) },
    };
    for (const Case& c : cases) {
        auto frame = makeRef<LFrame>(c.frame);
        frame->borderWidth = c.border;
        frame->borderInset = c.inset;
        frame->isShadowed = c.shadowed;
        frame->shadowOffset = c.shadowOffset;
        frame->shadowWidth = c.shadowWidth;
        // The area is worked out from the fields as they stand, so the frame need not have been
        // drawn.
        EXPECT_EQ(frame->effectiveBounds(), c.area) << c.frame.size.width << " " << c.border;
    }
}

TEST(LFrame, LargeCornerRadiiDrawAsAPillAndHitTestsFollowTheOutline)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 33, 16));
    // Far more than the frame can hold: half the height, 16 / 2 = 8, is the largest radius that
    // fits.
    frame->setCornerRadius(500);
    frame->setFrameBackgroundColor(blackColor());
    // Before the first drawing the outline it will be drawn with: a point outside the
    // bounds or in a cut-off corner is not inside (a frame never drawn, as in a headless
    // run that skips frames, does not take the touches of the whole screen).
    EXPECT_FALSE(frame->pointInside_withEvent({ -50, -50 }, nullptr));
    // The corner's circle has its centre at (8, 8). Point (1, 1) is about 9.9 away, beyond the
    // radius of 8, while (8, 1) is 7 away and so inside.
    EXPECT_FALSE(frame->pointInside_withEvent({ 1, 1 }, nullptr));
    EXPECT_TRUE(frame->pointInside_withEvent({ 8, 1 }, nullptr));
    auto drawn = drawView(*frame);
    // Radius clamped to 8: the ends are half circles.
    EXPECT_FALSE(frame->pointInside_withEvent({ 1, 1 }, nullptr));
    // The opposite corner mirrors the first: its centre is (25, 8), and (32, 15) is again about
    // 9.9 away.
    EXPECT_FALSE(frame->pointInside_withEvent({ 32, 15 }, nullptr));
    EXPECT_TRUE(frame->pointInside_withEvent({ 8, 1 }, nullptr));
    EXPECT_TRUE(frame->pointInside_withEvent({ 1, 8 }, nullptr));
    EXPECT_EQ(drawn->pixelAt(0, 0).a, 0);
    EXPECT_EQ(drawn->pixelAt(16, 8).a, 255);
    // The cut corners do not shrink the box, since the straight edges and the tips of the half
    // circles still reach all four sides.
    EXPECT_EQ(paintedBox(*drawn), Rect::make(0, 0, 33, 16));
}

TEST(LFrame, HitTestsKeepTheDrawnOutlineUntilARedrawIsAsked)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 40, 40));
    drawView(*frame);
    // Marks the drawing as done, so the hit tests that follow use the outline just drawn and not
    // one still to come.
    frame->clearNeedsDisplay();
    const Point corner { 1, 1 }, middle { 20, 20 };
    EXPECT_TRUE(frame->pointInside_withEvent(corner, nullptr));
    // Stored only: the square drawn last still takes the corner.
    frame->cornerRadius = 10;
    EXPECT_TRUE(frame->pointInside_withEvent(corner, nullptr));
    // With the redraw asked for (drawn on the next frame, or not at all headless), the
    // rounded outline it is drawn with.
    frame->setNeedsDisplay();
    // With radius 10 the corner's centre is (10, 10), and (1, 1) lies about 12.7 away, outside the
    // curve.
    EXPECT_FALSE(frame->pointInside_withEvent(corner, nullptr));
    EXPECT_TRUE(frame->pointInside_withEvent(middle, nullptr));
    drawView(*frame);
    frame->clearNeedsDisplay();
    EXPECT_FALSE(frame->pointInside_withEvent(corner, nullptr));
}

TEST(LFrame, SettersStoreAndOnlyTheNamedOnesRedraw)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 50, 20));
    frame->setText("7");
    // A new text asks for a redraw, so the flag is cleared before the same text is set again.
    frame->clearNeedsDisplay();
    frame->setText("7");
    EXPECT_FALSE(frame->needsDisplay());
    // Assigned straight to the fields, these changes stay unseen until something else asks for a
    // redraw.
    frame->textStyle = 3;
    frame->borderWidth = 2;
    frame->cornerRadius = 4;
    EXPECT_FALSE(frame->needsDisplay());
    frame->setText("8");
    EXPECT_TRUE(frame->needsDisplay());
    Ref<Image> image = solidImage(4, 4);
    frame->setImage(image);
    frame->clearNeedsDisplay();
    // Unlike the text, the same image set again still asks for a redraw.
    frame->setImage(image);
    EXPECT_TRUE(frame->needsDisplay());
    frame->clearNeedsDisplay();
    // The same colour, like the same grey state below, changes nothing and asks for nothing.
    frame->setFrameBackgroundColor(frame->frameBackgroundColor());
    EXPECT_FALSE(frame->needsDisplay());
    frame->setGrayed(true);
    EXPECT_TRUE(frame->needsDisplay());
    frame->clearNeedsDisplay();
    frame->setGrayed(true);
    EXPECT_FALSE(frame->needsDisplay());
}

TEST(LFrame, DefaultAndErrorImagesShowOnlyWhenTheyChangeSomethingUnlessForced)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 50, 20));
    Ref<Image> loaded = solidImage(4, 4);
    // Setting an image also makes it the default, which is why showing the default further down
    // has nothing to do.
    frame->setImage(loaded);
    // Neither image set: nothing happens, the picture stays.
    EXPECT_FALSE(frame->showErrorImage());
    EXPECT_EQ(frame->image(), loaded);
    frame->clearNeedsDisplay();
    EXPECT_FALSE(frame->showDefaultImage()) << "the default already shows";
    EXPECT_FALSE(frame->needsDisplay());

    Ref<Image> broken = solidImage(3, 3);
    frame->errorImage = broken;
    EXPECT_TRUE(frame->showErrorImage());
    EXPECT_EQ(frame->image(), broken);
    EXPECT_EQ(frame->defaultImage, loaded) << "the error image does not become the default";
    EXPECT_TRUE(frame->needsDisplay());
    // The default differs from the picture now showing, so this time it is put back and the call
    // returns true.
    EXPECT_TRUE(frame->showDefaultImage());
    EXPECT_EQ(frame->image(), loaded);

    // Forced, a missing image clears the picture; an image set without updating the
    // default leaves it.
    frame->setImage_updateDefault(broken, false);
    EXPECT_EQ(frame->defaultImage, loaded);
    frame->errorImage = nullptr;
    // The forced call returns true and clears the picture even though there is no error image to
    // show.
    EXPECT_TRUE(frame->showErrorImage(true));
    EXPECT_FALSE(frame->image());
}

TEST(LFrame, ResizeOnLoadSizesTheViewToANewImageKeepingItsOrigin)
{
    auto frame = makeRef<LFrame>(Rect::make(5, 7, 50, 20));
    frame->setImage(solidImage(12, 9));
    EXPECT_EQ(frame->frame().size, (Size { 50, 20 })) << "off by default";
    frame->resizeOnLoad = true;
    // The option acts when an image is set, so the size changes here and not when the flag was
    // turned on.
    frame->setImage(solidImage(12, 9));
    EXPECT_EQ(frame->frame(), Rect::make(5, 7, 12, 9));
    frame->setImage(nullptr);
    EXPECT_EQ(frame->frame(), Rect::make(5, 7, 12, 9)) << "no image keeps the size";
    frame->offsetCenter({ 3, -2 });
    // The centre's shift moves the origin by the same amounts, 5 + 3 = 8 and 7 - 2 = 5, and leaves
    // the size alone.
    EXPECT_EQ(frame->frame(), Rect::make(8, 5, 12, 9));
}

TEST(LFrame, CopyTakesTheListedPropertiesOnly)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 50, 20));
    frame->setCornerRadius(6);
    frame->textStyle = 4;
    frame->textColor = whiteColor();
    frame->borderWidth = 3;
    frame->hasHalfShine = true;
    frame->setText("copy me");
    Ref<Image> image = solidImage(2, 2);
    frame->setImage(image);
    Ref<LFrame> copy = frame->copy();
    // The copy starts with an empty frame, so the caller has to place and size it.
    EXPECT_EQ(copy->frame(), Rect {});
    // Corner radius, text style and text colour stay at a new frame's values, while border width,
    // shine, text and image come across. Code that relies on a copy has to set the first group
    // itself.
    EXPECT_EQ(copy->cornerRadius, 0);
    EXPECT_EQ(copy->textStyle, 0);
    EXPECT_FALSE(copy->textColor);
    EXPECT_EQ(copy->borderWidth, 3);
    EXPECT_TRUE(copy->hasHalfShine);
    EXPECT_EQ(copy->text(), "copy me");
    EXPECT_EQ(copy->defaultImage, image);
}

// A copy is of the frame's own class, each kind made as a new one of its kind is.
TEST(LFrame, ACopyIsOfTheFramesOwnClass)
{
    auto progress = makeRef<LProgressFrame>(Rect::make(0, 0, 50, 10));
    auto pill = makeRef<LPillFrame>(Rect::make(0, 0, 50, 10));
    auto timer = makeRef<LTimerFrame>(Rect::make(0, 0, 50, 10));
    EXPECT_TRUE(dynamicRefCast<LProgressFrame>(progress->copy()));
    EXPECT_TRUE(dynamicRefCast<LPillFrame>(pill->copy()));
    EXPECT_TRUE(dynamicRefCast<LTimerFrame>(timer->copy()));
    // The casts above would also accept a subclass, so the plain frame is compared by its exact
    // class.
    Ref<LFrame> plain = makeRef<LFrame>(Rect::make(0, 0, 50, 10))->copy();
    EXPECT_EQ(plain->objectClass(), LFrame::staticClass());
}

// With an inner gradient the inner border line stays inside the inner outline; without
// one it straddles the outline.
TEST(LFrame, AnInnerGradientClipsTheInnerBorder)
{
    for (bool withGradient : { false, true }) {
        auto frame = makeRef<LFrame>(Rect::make(0, 0, 60, 50));
        // An inset of 10 puts the left edge of the inner outline at x 10, so pixel 9 lies just
        // outside it and pixel 10 just inside.
        frame->innerFrameInset = Point { 10, 10 };
        frame->innerBorderColor = Color { 1, 0, 0, 1 };
        if (withGradient) {
            frame->innerGradient().startColor = Color { 0, 1, 0, 1 };
            frame->innerGradient().endColor = Color { 0, 1, 0, 1 };
        }
        auto drawn = drawView(*frame);
        // Paint at pixel 9 can only come from the outer half of a line that straddles the outline,
        // so it must vanish when the gradient clips.
        EXPECT_EQ(drawn->pixelAt(9, 25).a > 0, !withGradient) << "gradient " << withGradient;
        // The gradient is pure green, so red here shows that the border line is still painted over
        // it.
        EXPECT_GT(drawn->pixelAt(10, 25).r, 50) << "gradient " << withGradient;
    }
}

TEST(LFrame, BorderWithoutColourIsBlackAndBevelLeavesTheMiddleClear)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 40, 40));
    frame->borderWidth = 2;
    auto plain = drawView(*frame);
    // Drawing fills in the missing colour on the frame itself, so the field is read after
    // drawView.
    ASSERT_TRUE(frame->borderColor);
    EXPECT_EQ(*frame->borderColor, (Color { 0, 0, 0, 1 }));
    EXPECT_EQ(plain->pixelAt(1, 20).a, 255);

    frame->borderColor = Color { 0, 0, 1, 1 };
    // A light colour next to the border colour turns the plain border into a bevel: the light one
    // on the left edge, the border colour on the right.
    frame->borderColorLight = Color { 1, 1, 1, 1 };
    auto bevel = drawView(*frame);
    EXPECT_EQ(bevel->pixelAt(20, 20).a, 0); // nothing in the middle
    // Both samples lie within the 2 wide border: x 1 on the left, and x 38, where the right border
    // begins at 40 - 2.
    Color4B topLeft = bevel->pixelAt(1, 20), bottomRight = bevel->pixelAt(38, 20);
    EXPECT_GT(topLeft.r, 200);
    EXPECT_LT(bottomRight.r, 50);
    EXPECT_GT(bottomRight.b, 200);
}

TEST(LFrame, GradientsPaintWhereTheirKindSays)
{
    struct Case {
        int32_t type;
        bool paints;
    };
    // The sample is the frame's centre. Kinds 0 to 2 reach it, and kind 3 leaves it clear.
    for (Case c : { Case { 0, true }, Case { 1, true }, Case { 2, true }, Case { 3, false } }) {
        auto frame = makeRef<LFrame>(Rect::make(0, 0, 60, 50));
        frame->gradient().gradientType = c.type;
        frame->gradient().startColor = Color { 1, 0, 0, 1 };
        frame->gradient().endColor = Color { 0, 0, 1, 1 };
        auto drawn = drawView(*frame);
        EXPECT_EQ(drawn->pixelAt(30, 25).a > 0, c.paints) << c.type;
    }
    // A vertical gradient in an area from y 3 to 47 runs to 3 + 47 = 50: red at the top,
    // still not blue at the area's bottom.
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 60, 50));
    frame->borderInset = 3;
    frame->gradient().startColor = Color { 1, 0, 0, 1 };
    frame->gradient().endColor = Color { 0, 0, 1, 1 };
    auto drawn = drawView(*frame);
    EXPECT_GT(drawn->pixelAt(30, 3).r, 230);
    // Near y 46 the run from 3 to 50 is about 93 percent done, leaving a red of roughly 19. A run
    // that ended at 47 would leave about 3 and fail the check.
    EXPECT_GT(drawn->pixelAt(30, 46).r, 5);
    // Row 48 lies below the area, which ends at 47, so the longer run does not paint outside it.
    EXPECT_EQ(drawn->pixelAt(30, 48).a, 0);
}

TEST(LFrame, ImageSizingAndJustification)
{
    struct Case {
        const char* name;
        Size imageSize;
        float scaleMax;
        float widthScale, heightScale;
        uint32_t justification;
        Rect frame;
        float borderInset;
        float verticalInset;
        Rect drawn;
    };
    constexpr float kNoMax = std::numeric_limits<float>::max();
    // The image is 40 by 40. A box of 80 leaves it at 40 when there is no maximum; with a maximum
    // of 1.5 it grows to 60 instead of 80, and its origin is (100 - 60) / 2 = 20. A width scale of
    // 0.5 alone gives 20 by 40. Justification 0 centres, 2 is left, 4 right and 8 top, and the
    // flags combine. The vertical inset pushes a top image down, 4 + 3 = 7, but lifts a centred
    // one, 10 - 3 = 7.
    const Case cases[] = {
        { "shrinks into the box", { 20, 20 }, kNoMax, 0, 0, 0, Rect::make(0, 0, 100, 100), 0, 0,
            Rect::make(40, 40, 20, 20) },
        { "stays in a bigger box", { 80, 80 }, kNoMax, 0, 0, 0, Rect::make(0, 0, 100, 100), 0, 0,
            Rect::make(30, 30, 40, 40) },
        { "grows with a finite max", { 80, 80 }, 1.5f, 0, 0, 0, Rect::make(0, 0, 100, 100), 0, 0,
            Rect::make(20, 20, 60, 60) },
        { "width scale only", {}, kNoMax, 0.5f, 0, 0, Rect::make(0, 0, 100, 100), 0, 0, Rect::make(40, 30, 20, 40) },
        { "right in an inset area", { 20, 20 }, kNoMax, 0, 0, 4, Rect::make(0, 0, 100, 40), 4, 0,
            Rect::make(68, 10, 20, 20) },
        { "left and top", { 20, 20 }, kNoMax, 0, 0, 2 | 8, Rect::make(0, 0, 100, 40), 4, 3, Rect::make(4, 7, 20, 20) },
        { "centred moves up", { 20, 20 }, kNoMax, 0, 0, 0, Rect::make(0, 0, 100, 40), 0, 3, Rect::make(40, 7, 20, 20) },
    };
    // Each case gets a new frame, so no setting is left over from the one before.
    for (const Case& c : cases) {
        auto frame = makeRef<LFrame>(c.frame);
        frame->setImage(solidImage(40, 40));
        frame->imageSize = c.imageSize;
        frame->imageScaleMax = c.scaleMax;
        frame->imageWidthScale = c.widthScale;
        frame->imageHeightScale = c.heightScale;
        frame->imageJustification = c.justification;
        frame->borderInset = c.borderInset;
        frame->imageVerticalInset = c.verticalInset;
        EXPECT_EQ(paintedBox(*drawView(*frame)), c.drawn) << c.name;
    }
}

TEST(LFrame, TiledWithoutATileSizeDrawsOnceAndScaledImagesFillTheArea)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 100, 40));
    frame->setImage(solidImage(10, 10));
    frame->tiled = true;
    // Without a tile size the image is drawn once at its own size in the middle: (100 - 10) / 2 =
    // 45 and (40 - 10) / 2 = 15.
    EXPECT_EQ(paintedBox(*drawView(*frame)), Rect::make(45, 15, 10, 10));
    frame->tileSize = Rect::make(0, 0, 10, 10);
    EXPECT_EQ(paintedBox(*drawView(*frame)), Rect::make(0, 0, 100, 40));
    frame->tiled = false;
    frame->scaleImage = true;
    EXPECT_EQ(paintedBox(*drawView(*frame)), Rect::make(0, 0, 100, 40));
    frame->keepImageProportions = true;
    // With proportions kept, the height of 40 is the limit, so the square image becomes 40 by 40
    // and starts at (100 - 40) / 2 = 30.
    EXPECT_EQ(paintedBox(*drawView(*frame)), Rect::make(30, 0, 40, 40));
}

TEST(LFrame, HighlightDarkensTheOutlineOrOnlyTheImagesPixels)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 40, 40));
    frame->setFrameBackgroundColor(whiteColor());
    // Centred in the frame, the image covers 10 to 30 each way, and its opaque half runs from x 10
    // to 20.
    frame->setImage(halfImage(20));
    frame->drawButtonHighlight = true;
    auto whole = drawView(*frame);
    EXPECT_LT(whole->pixelAt(2, 2).r, 140); // the background darkens
    frame->useImageAsHighlight = true;
    auto shaped = drawView(*frame);
    EXPECT_GT(shaped->pixelAt(2, 2).r, 250); // only the image's opaque half
    // Of the three samples, x 12 lies in the opaque half and darkens, x 27 lies in the clear half,
    // and (2, 2) is outside the image. The last two keep the white background.
    EXPECT_LT(shaped->pixelAt(12, 20).r, 140);
    EXPECT_GT(shaped->pixelAt(27, 20).r, 250);
}

TEST(LFrame, GreyDrawingKeepsAlphaAndRemovesColour)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 20, 20));
    frame->setFrameBackgroundColor(Color { 1, 0, 0, 1 });
    frame->setCornerRadius(10);
    // The field is enough here, because drawView paints whether or not a redraw was asked for.
    frame->grayed = true;
    auto drawn = drawView(*frame);
    Color4B centre = drawn->pixelAt(10, 10);
    EXPECT_EQ(centre.r, centre.g);
    EXPECT_EQ(centre.g, centre.b);
    EXPECT_NEAR(centre.r, 76, 2); // trunc(0.3 × 255)
    // The radius of 10 makes the frame a circle, and its cut corner must stay clear after the grey
    // pass.
    EXPECT_EQ(drawn->pixelAt(0, 0).a, 0);
}

TEST(LFrame, TextIsClippedToTheOutlineUnlessClipTextIsSet)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 120, 40));
    // The area is 120 - 2 × 15 = 90 wide, so paint left of x 15 means that text has left the
    // outline.
    frame->borderInset = 15;
    frame->setText("WWWWWWWWWWWWWWW");
    frame->textStyle = 7;
    frame->textColor = Color { 0, 0, 0, 1 };
    frame->textJustification = 2;
    auto clipped = drawView(*frame);
    // An empty box passes too, as text that is not painted cannot stand outside the outline.
    EXPECT_TRUE(paintedBox(*clipped, 20).isEmpty() || paintedBox(*clipped, 20).origin.x >= 15);
    // Setting this lifts the limit, so the same text now reaches past x 15.
    frame->clipText = true;
    auto escaped = drawView(*frame);
    EXPECT_LT(paintedBox(*escaped, 20).origin.x, 15);
}

TEST(LFrame, RenderedImageHasTheScreensScaleAndFrameSubviewsOnly)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 100, 40));
    auto child = makeRef<LFrame>(Rect::make(60, 10, 20, 20));
    child->setFrameBackgroundColor(Color { 0, 1, 0, 1 });
    // A plain view and not an LFrame, so it should be missing from the rendered image.
    auto other = View::viewWithFrame(Rect::make(10, 10, 20, 20));
    other->setBackgroundColor(Color { 1, 0, 0, 1 });
    frame->addSubview(*child);
    frame->addSubview(*other);
    Ref<Image> image = frame->generateImage();
    ASSERT_TRUE(image);
    float s = Screen::mainScreen().scale();
    // The image is measured in pixels, so each side is the frame's side in points times the
    // screen's scale.
    EXPECT_EQ(image->pixelWidth(), uint32_t(100 * s));
    EXPECT_EQ(image->pixelHeight(), uint32_t(40 * s));
    EXPECT_EQ(image->scale(), s);
    auto at = [&](float x, float y) {
        // Turns a point into a byte index: scaled row times the row width, plus the scaled column,
        // times four bytes a pixel. At scale 1, point (70, 20) gives (20 × 100 + 70) × 4 = 8280.
        size_t i = (size_t(y * s) * image->pixelWidth() + size_t(x * s)) * 4;
        return Color4B { image->pixels()[i], image->pixels()[i + 1], image->pixels()[i + 2], image->pixels()[i + 3] };
    };
    EXPECT_EQ(at(70, 20).g, 255);
    // The middle of the plain view, which covers 10 to 30 each way, is clear because that view was
    // left out.
    EXPECT_EQ(at(20, 20).a, 0);
}

TEST(LFrame, SpinnerIsShownOnceAndFollowsItsStyle)
{
    auto frame = makeRef<LFrame>(Rect::make(0, 0, 100, 40));
    frame->showActivityIndicator();
    // Asking twice must not add a second spinner.
    frame->showActivityIndicator();
    EXPECT_EQ(frame->subviews().size(), 1u);
    // Changed while the spinner is showing, the style must reach the visible one without leaving
    // two behind.
    frame->setDarkActivityIndicator(true);
    ASSERT_EQ(frame->subviews().size(), 1u);
    auto* spinner = dynamic_cast<ActivityIndicatorView*>(frame->subviews()[0].get());
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->activityIndicatorViewStyle(), ActivityIndicatorViewStyle::Gray);
    frame->hideActivityIndicator();
    // One hide is enough after two shows, as the calls are not counted.
    EXPECT_TRUE(frame->subviews().empty());
}
