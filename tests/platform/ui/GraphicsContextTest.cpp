/*
 * Draws small scenes into bitmap contexts and reads single pixels back, pinning down gradients,
 * shadows, clips, blending, layers, images, arcs and transforms by colour. A table of cases drives
 * one parameterised test: it makes a fresh 40 x 40 context, runs the case's draw function on it
 * and compares the listed probes within a tolerance. The separate tests after it compare clipped
 * gradients with clipped fills, and check path containment, image contexts, bad input and a
 * bottom-left origin. Gradient colours are worked out at pixel centres, so pixel 0 of a ramp
 * already lies half a pixel along it.
 */
#include "platform/ui/GraphicsContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr Color kRed { 1, 0, 0, 1 };
constexpr Color kBlue { 0, 0, 1, 1 };
constexpr Color kGreen { 0, 1, 0, 1 };
constexpr Color kBlack { 0, 0, 0, 1 };
// In points. It covers the table's 40 x 40 contexts and also the 80 x 80 pixel ones made at scale
// 2, which are 40 points a side.
constexpr Rect kAll = Rect::make(0, 0, 40, 40);

// One pixel to check, counted from the top left. The tolerance holds for each channel by itself,
// in steps of 255; cases with antialiased edges, blur or steep ramps widen it.
struct Probe {
    uint32_t x, y;
    Color4B expected; // straight RGBA
    int tolerance = 3;
};

// The draw member is a plain function pointer, so a case's lambda can't capture anything: it has
// to build what it needs from the constants above and its own context.
struct DrawingCase {
    const char* name;
    void (*draw)(GraphicsContext&);
    std::vector<Probe> probes;
};

// Takes four bytes a pixel, left to right and row after row, with straight alpha, so the vector
// needs w * h * 4 bytes.
Ref<Image> imageOfPixels(uint32_t w, uint32_t h, std::vector<uint8_t> rgba)
{
    return makeRef<Image>(w, h, std::move(rgba));
}

class DrawingTable : public testing::TestWithParam<DrawingCase> { };

TEST_P(DrawingTable, PixelsMatch)
{
    auto context = GraphicsContext::bitmapContext(40, 40);
    GetParam().draw(*context);
    // EXPECT rather than ASSERT, so a bad probe doesn't hide the ones after it and one run shows
    // how far the picture is off.
    for (const Probe& p : GetParam().probes) {
        Color4B got = context->pixelAt(p.x, p.y);
        auto near = [&](uint8_t a, uint8_t b) { return std::abs(int(a) - int(b)) <= p.tolerance; };
        // The channels are bytes, which a stream would print as characters; the casts to int in
        // the message make them readable numbers.
        EXPECT_TRUE(near(got.r, p.expected.r) && near(got.g, p.expected.g) && near(got.b, p.expected.b)
            && near(got.a, p.expected.a))
            << GetParam().name << " at (" << p.x << ", " << p.y << "): got " << int(got.r) << " " << int(got.g) << " "
            << int(got.b) << " " << int(got.a);
    }
}

// What a bitmap context holds before anything is drawn; a probe expecting it says that the drawing
// must not reach that pixel.
const Color4B kClearPixel { 0, 0, 0, 0 };

INSTANTIATE_TEST_SUITE_P(GraphicsContext, DrawingTable,
    testing::Values(
        DrawingCase { "linear gradient",
            [](GraphicsContext& c) {
                // Pixel 0 has its centre at 0.5, so it is 0.5 / 40 = 0.0125 along: red 255 *
                // 0.9875 = 252 and blue 3. Pixel 39 is the mirror of that.
                auto g = Gradient::gradientWithColors({ kRed, kBlue });
                c.drawLinearGradient(*g, { 0, 0 }, { 40, 0 }, 0);
            },
            { { 0, 20, { 252, 0, 3, 255 }, 6 }, { 39, 20, { 3, 0, 252, 255 }, 6 }, { 20, 5, { 125, 0, 130, 255 }, 6 } } },
        // Between 10 and 30 only, extended past the end alone.
        DrawingCase { "linear gradient extended after its end",
            [](GraphicsContext& c) {
                // Pixel 35 lies past the end at 30 and takes the last colour whole, while pixel 5
                // lies before the start and stays clear, as that option isn't given. Pixel 10 is
                // 0.5 / 20 along, nearly pure red.
                auto g = Gradient::gradientWithColors({ kRed, kBlue });
                c.drawLinearGradient(*g, { 10, 0 }, { 30, 0 }, GradientDrawsAfterEndLocation);
            },
            { { 5, 20, kClearPixel }, { 35, 20, { 0, 0, 255, 255 } }, { 10, 20, { 250, 0, 5, 255 }, 8 } } },
        // Under a rounded clip, over green: laid over what is there, the corners cut.
        DrawingCase { "linear gradient under a rounded clip",
            [](GraphicsContext& c) {
                // The second colour is half transparent, so green must show through more and more
                // going down. At y 34 the centre is 29.5 / 30 along: alpha is about 0.51, which
                // leaves 255 * 0.49, some 125, of the green. Pixel (7, 7) has its centre 7.8 from
                // the corner's centre (13, 13), just within the radius of 8, so it is only partly
                // covered and mixes both.
                c.setFillColor(kGreen);
                c.fillRect(Rect::make(0, 0, 40, 40));
                c.addRoundedRect(Rect::make(5, 5, 30, 30), 8);
                c.clip();
                auto g = Gradient::gradientWithColors({ kRed, { 0, 0, 1, 0.5f } });
                c.drawLinearGradient(*g, { 0, 5 }, { 0, 35 }, 0);
            },
            { { 20, 5, { 251, 2, 2, 255 }, 2 }, { 20, 34, { 4, 126, 126, 255 }, 2 }, { 5, 5, { 0, 255, 0, 255 } },
                { 7, 7, { 167, 73, 15, 255 }, 2 }, { 2, 20, { 0, 255, 0, 255 } } } },
        // The gradient ends inside the clip: above and below it the green stays.
        DrawingCase { "linear gradient ending inside a rounded clip",
            [](GraphicsContext& c) {
                // The clip runs from y 5 to 35 but the gradient only from 10 to 30, with no
                // extension. Rows 7 and 32 are therefore inside the clip and outside the gradient,
                // which tells the two limits apart.
                c.setFillColor(kGreen);
                c.fillRect(Rect::make(0, 0, 40, 40));
                c.addRoundedRect(Rect::make(5, 5, 30, 30), 8);
                c.clip();
                auto g = Gradient::gradientWithColors({ kRed, kBlue });
                c.drawLinearGradient(*g, { 0, 10 }, { 0, 30 }, 0);
            },
            { { 20, 7, { 0, 255, 0, 255 } }, { 20, 10, { 250, 0, 5, 255 }, 8 }, { 20, 32, { 0, 255, 0, 255 } } } },
        DrawingCase { "grey radial gradient",
            [](GraphicsContext& c) {
                // The components come in pairs of grey and alpha: opaque white, then opaque black.
                // The middle probe isn't quite 255 because its centre is 0.7 from (20, 20), about
                // a twentieth of the radius.
                auto g = Gradient::gradientWithGrayComponents({ 1, 1, 0, 1 });
                c.drawRadialGradient(*g, { 20, 20 }, 0, { 20, 20 }, 15, GradientDrawsAfterEndLocation);
            },
            { { 20, 20, { 245, 245, 245, 255 }, 12 }, { 0, 0, { 0, 0, 0, 255 } } } },
        // Red at radius 5 to blue at 15 about (20, 20): inside the start circle is
        // drawn only when extended before it, outside the end circle only after it.
        DrawingCase { "radial gradient not extended",
            [](GraphicsContext& c) {
                // Pixel (30, 20) has its centre 10.5 from the middle, so it is (10.5 - 5) / 10 =
                // 0.55 along: red 114 and blue 141, within 14 of the even 128. The other two
                // probes lie inside the start circle and, at distance 17.5, outside the end
                // circle.
                auto g = Gradient::gradientWithColors({ kRed, kBlue });
                c.drawRadialGradient(*g, { 20, 20 }, 5, { 20, 20 }, 15, 0);
            },
            { { 20, 20, kClearPixel }, { 20, 2, kClearPixel }, { 30, 20, { 128, 0, 128, 255 }, 14 } } },
        DrawingCase { "radial gradient extended before its start",
            [](GraphicsContext& c) {
                auto g = Gradient::gradientWithColors({ kRed, kBlue });
                c.drawRadialGradient(*g, { 20, 20 }, 5, { 20, 20 }, 15, GradientDrawsBeforeStartLocation);
            },
            { { 20, 20, { 255, 0, 0, 255 } }, { 20, 2, kClearPixel }, { 30, 20, { 128, 0, 128, 255 }, 14 } } },
        DrawingCase { "radial gradient extended after its end",
            [](GraphicsContext& c) {
                auto g = Gradient::gradientWithColors({ kRed, kBlue });
                c.drawRadialGradient(*g, { 20, 20 }, 5, { 20, 20 }, 15, GradientDrawsAfterEndLocation);
            },
            { { 20, 20, kClearPixel }, { 20, 2, { 0, 0, 255, 255 } }, { 30, 20, { 128, 0, 128, 255 }, 14 } } },
        DrawingCase { "radial gradient extended both ways",
            [](GraphicsContext& c) {
                // The two options are bits and can be joined; together they leave no pixel of the
                // canvas undrawn, since the circles share a centre.
                auto g = Gradient::gradientWithColors({ kRed, kBlue });
                c.drawRadialGradient(*g, { 20, 20 }, 5, { 20, 20 }, 15,
                    GradientDrawsBeforeStartLocation | GradientDrawsAfterEndLocation);
            },
            { { 20, 20, { 255, 0, 0, 255 } }, { 20, 2, { 0, 0, 255, 255 } } } },
        // Circles of radius 5 sliding from (10, 20) to (30, 20) pass each pixel of the
        // band twice; past the end, the earlier pass counts where it is within the ends.
        DrawingCase { "sliding radial gradient extended before its start",
            [](GraphicsContext& c) {
                // The centre of pixel (30, 20) is on the edge of two circles, those centred near x
                // 25.5 and 35.5, at 0.78 and 1.27 of the way. The later one would win but lies
                // past the end, which isn't extended here, so 0.78 counts: red 57, blue 198. Pixel
                // (20, 30) is 10.5 below the line of centres, out of reach of a radius of 5.
                auto g = Gradient::gradientWithColors({ kRed, kBlue });
                c.drawRadialGradient(*g, { 10, 20 }, 5, { 30, 20 }, 5, GradientDrawsBeforeStartLocation);
            },
            { { 2, 20, { 255, 0, 0, 255 } }, { 30, 20, { 57, 0, 198, 255 }, 8 }, { 38, 20, kClearPixel },
                { 20, 30, kClearPixel } } },
        DrawingCase { "sliding radial gradient extended after its end",
            [](GraphicsContext& c) {
                // With the end extended, the later circle at 1.27 is allowed for pixel (30, 20)
                // and wins over the one at 0.78, so the pixel is pure blue and not the mixture of
                // the case before.
                auto g = Gradient::gradientWithColors({ kRed, kBlue });
                c.drawRadialGradient(*g, { 10, 20 }, 5, { 30, 20 }, 5, GradientDrawsAfterEndLocation);
            },
            { { 2, 20, kClearPixel }, { 30, 20, { 0, 0, 255, 255 } }, { 38, 20, { 0, 0, 255, 255 } } } },
        DrawingCase { "hard shadow",
            [](GraphicsContext& c) {
                // The square from 5 to 15 throws its shadow on 20 to 30. Pixel (17, 17) is in the
                // gap between them, and (32, 25) is just past the shadow, where a blur of 0 must
                // leave nothing.
                c.setShadowWithColor({ 15, 15 }, 0, kRed);
                c.setFillColor(kBlack);
                c.fillRect(Rect::make(5, 5, 10, 10));
            },
            { { 10, 10, { 0, 0, 0, 255 } }, { 25, 25, { 255, 0, 0, 255 } }, { 32, 25, kClearPixel },
                { 17, 17, kClearPixel } } },
        // The blur spreads the shadow past its shape and softens its middle edge to half.
        DrawingCase { "blurred shadow",
            [](GraphicsContext& c) {
                // The probes read straight colour, so the red stays at 255 and only alpha falls
                // off. Pixel 20 is at the shadow's left edge, hence about half; pixel 31 is beyond
                // its right edge at 30 and still gets some. The wide tolerances leave room for the
                // exact shape of the blur.
                c.setShadowWithColor({ 15, 15 }, 4, kRed);
                c.setFillColor(kBlack);
                c.fillRect(Rect::make(5, 5, 10, 10));
            },
            { { 10, 10, { 0, 0, 0, 255 } }, { 25, 25, { 255, 0, 0, 230 }, 25 }, { 31, 25, { 255, 0, 0, 70 }, 60 },
                { 20, 25, { 255, 0, 0, 128 }, 30 } } },
        DrawingCase { "even-odd clip",
            [](GraphicsContext& c) {
                // The middle lies inside both rectangles, an even count, so the even-odd rule
                // leaves it out of the clip. The path has to be complete before clip() is called,
                // and the fill comes after it.
                c.addRect(kAll);
                c.addRect(Rect::make(10, 10, 20, 20));
                c.clip(PathFillRule::EvenOdd);
                c.setFillColor(kGreen);
                c.fillRect(kAll);
            },
            { { 5, 5, { 0, 255, 0, 255 } }, { 20, 20, kClearPixel }, { 35, 20, { 0, 255, 0, 255 } } } },
        DrawingCase { "winding clip",
            [](GraphicsContext& c) {
                // The same path as in the case before, but both rectangles run the same way round,
                // so the middle winds twice, which is not zero, and stays inside the clip.
                c.addRect(kAll);
                c.addRect(Rect::make(10, 10, 20, 20));
                c.clip();
                c.setFillColor(kGreen);
                c.fillRect(kAll);
            },
            { { 5, 5, { 0, 255, 0, 255 } }, { 20, 20, { 0, 255, 0, 255 } } } },
        DrawingCase { "even-odd fill",
            [](GraphicsContext& c) {
                c.addEllipseInRect(kAll);
                c.addEllipseInRect(Rect::make(10, 10, 20, 20));
                c.setFillColor(kBlue);
                c.fillPath(PathFillRule::EvenOdd);
            },
            { { 20, 20, kClearPixel }, { 20, 5, { 0, 0, 255, 255 } }, { 1, 1, kClearPixel } } },
        // A mask of two pixels, opaque on the left: only the left half takes the fill.
        DrawingCase { "image mask",
            [](GraphicsContext& c) {
                // The mask is stretched over 40 x 30, so its opaque half covers x 0 to 20, and
                // below y 30 nothing is drawn either. The blue square lies where the mask was
                // transparent: it can only show if the restore really dropped the mask.
                c.saveGState();
                c.clipToMask(Rect::make(0, 0, 40, 30), *imageOfPixels(2, 1, { 255, 255, 255, 255, 255, 255, 255, 0 }));
                c.setFillColor(kRed);
                c.fillRect(kAll);
                c.restoreGState();
                c.setFillColor(kBlue); // after the restore the mask no longer applies
                c.fillRect(Rect::make(36, 0, 4, 4));
            },
            { { 5, 20, { 255, 0, 0, 255 } }, { 34, 20, kClearPixel }, { 5, 35, kClearPixel },
                { 38, 2, { 0, 0, 255, 255 } } } },
        DrawingCase { "multiply",
            [](GraphicsContext& c) {
                // Multiplying the channels gives 0.5 * 1 = 0.5 for red, which is 128, and 0 for
                // the others; alpha stays full as both fills are opaque.
                c.setGrayFillColor(0.5f, 1);
                c.fillRect(kAll);
                c.setBlendMode(BlendMode::Multiply);
                c.setFillColor(kRed);
                c.fillRect(kAll);
            },
            { { 20, 20, { 128, 0, 0, 255 } } } },
        DrawingCase { "copy",
            [](GraphicsContext& c) {
                // Copy replaces what is there, alpha included. Normal blending would leave an
                // opaque purple at (10, 20), not a blue with alpha 128. Outside the second
                // rectangle the red is kept.
                c.setFillColor(kRed);
                c.fillRect(kAll);
                c.setBlendMode(BlendMode::Copy);
                c.setFillColor({ 0, 0, 1, 0.5f });
                c.fillRect(Rect::make(0, 0, 20, 40));
            },
            { { 10, 20, { 0, 0, 255, 128 } }, { 30, 20, { 255, 0, 0, 255 } } } },
        // Two overlapping fills at half alpha darken where they meet...
        DrawingCase { "global alpha",
            [](GraphicsContext& c) {
                // Where the fills meet, the second covers half of what the first left open: 0.5 +
                // 0.5 * 0.5 = 0.75, or 191.
                c.setAlpha(0.5f);
                c.setFillColor(kRed);
                c.fillRect(Rect::make(0, 0, 30, 40));
                c.fillRect(Rect::make(10, 0, 30, 40));
            },
            { { 5, 20, { 255, 0, 0, 128 } }, { 20, 20, { 255, 0, 0, 191 } } } },
        // ...but not inside a transparency layer, composited once.
        DrawingCase { "transparency layer",
            [](GraphicsContext& c) {
                // The alpha set before the layer applies to the finished layer, and the fills
                // inside are opaque. Were it applied inside as well, the part with a single fill
                // would come out at a quarter, not at 128.
                c.setAlpha(0.5f);
                c.beginTransparencyLayer();
                c.setFillColor(kRed);
                c.fillRect(Rect::make(0, 0, 30, 40));
                c.fillRect(Rect::make(10, 0, 30, 40));
                c.endTransparencyLayer();
            },
            { { 5, 20, { 255, 0, 0, 128 } }, { 20, 20, { 255, 0, 0, 128 } } } },
        DrawingCase { "coloured pattern",
            [](GraphicsContext& c) {
                // The tile is 2 x 1 pixels, so column 2 begins the second tile and is red again,
                // and row 7 shows that it repeats downwards too.
                c.setFillPattern(imageOfPixels(2, 1, { 255, 0, 0, 255, 0, 0, 255, 255 }));
                c.fillRect(kAll);
            },
            { { 0, 0, { 255, 0, 0, 255 } }, { 1, 0, { 0, 0, 255, 255 } }, { 2, 7, { 255, 0, 0, 255 } } } },
        DrawingCase { "image upright",
            [](GraphicsContext& c) { c.drawImage(kAll, *imageOfPixels(1, 2, { 255, 0, 0, 255, 0, 0, 255, 255 })); },
            { { 20, 2, { 255, 0, 0, 255 } }, { 20, 37, { 0, 0, 255, 255 } } } },
        DrawingCase { "image flipped",
            [](GraphicsContext& c) {
                c.drawImage(kAll, *imageOfPixels(1, 2, { 255, 0, 0, 255, 0, 0, 255, 255 }), true);
            },
            { { 20, 2, { 0, 0, 255, 255 } }, { 20, 37, { 255, 0, 0, 255 } } } },
        // Angles grow from right to down: counter-clockwise is the lower right quarter.
        DrawingCase { "arc counter-clockwise",
            [](GraphicsContext& c) {
                // Starting at the centre and closing the path makes a wedge. Without the first
                // point it would be a segment cut off by the chord, and the centre of pixel (27,
                // 27) lies right on that chord.
                c.moveToPoint({ 20, 20 });
                c.addArc({ 20, 20 }, 15, 0, std::numbers::pi_v<float> / 2, false);
                c.closePath();
                c.setFillColor(kBlack);
                c.fillPath();
            },
            { { 27, 27, { 0, 0, 0, 255 } }, { 27, 13, kClearPixel } } },
        DrawingCase { "arc clockwise",
            [](GraphicsContext& c) {
                // The same angles the other way round sweep the remaining three quarters, so the
                // lower right is now the only one left clear.
                c.moveToPoint({ 20, 20 });
                c.addArc({ 20, 20 }, 15, 0, std::numbers::pi_v<float> / 2, true);
                c.closePath();
                c.setFillColor(kBlack);
                c.fillPath();
            },
            { { 27, 27, kClearPixel }, { 27, 13, { 0, 0, 0, 255 } }, { 13, 27, { 0, 0, 0, 255 } } } },
        DrawingCase { "transform and clear",
            [](GraphicsContext& c) {
                c.setFillColor(kGreen);
                c.fillRect(kAll);
                // The order matters: translating first gives x' = 40 - x, so the cleared strip
                // from 0 to 10 lands on pixels 30 to 40. Scaling first would move it to negative
                // x, off the canvas.
                c.translateCTM(40, 0);
                c.scaleCTM(-1, 1); // mirrored: x counts from the right
                c.clearRect(Rect::make(0, 0, 10, 40));
            },
            { { 35, 20, kClearPixel }, { 5, 20, { 0, 255, 0, 255 } } } }),
    [](const testing::TestParamInfo<DrawingCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            // Test names may hold only letters, digits and underscores, and have to differ within
            // the suite: "even-odd clip" becomes even_odd_clip. Two cases whose names differ only
            // in punctuation would clash. The cast is there because isalnum is undefined for
            // negative values.
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

// A gradient of one colour under a shaped clip takes the same pixels as that colour
// filled under the same clip: shape after shape, each cut to its own (a mask kept from
// the one before must not stand for it), alone or inside a square clip.
TEST(GraphicsContext, GradientsUnderShapedClipsAreCutToTheirOwnShape)
{
    struct Shape {
        Rect card;
        float radius;
        Rect square; // an outer square clip (empty: none)
    };
    // The order is part of the test. The second shape differs from the first in radius alone, the
    // fourth only adds a square clip that cuts the card at x 10 and 25, and the last repeats the
    // first to show that the square has left no trace.
    const Shape shapes[] = {
        { Rect::make(4, 4, 32, 30), 6, {} },
        { Rect::make(4, 4, 32, 30), 12, {} },
        { Rect::make(6.5f, 3, 20, 34), 9, {} },
        { Rect::make(4, 4, 32, 30), 6, Rect::make(10, 0, 15, 40) },
        { Rect::make(4, 4, 32, 30), 6, {} },
    };
    const Color colour { 0.2f, 0.6f, 0.9f, 1 };
    for (const Shape& shape : shapes) {
        // Used on both contexts, so the two clips are the same and a difference can only come from
        // how the colour was laid down.
        auto clipped = [&](GraphicsContext& c) {
            if (!shape.square.isEmpty())
                c.clipToRect(shape.square);
            c.addRoundedRect(shape.card, shape.radius);
            c.clip();
        };
        auto filled = GraphicsContext::bitmapContext(80, 80, 2);
        clipped(*filled);
        filled->setFillColor(colour);
        filled->fillRect(kAll);
        auto drawn = GraphicsContext::bitmapContext(80, 80, 2);
        clipped(*drawn);
        auto gradient = Gradient::gradientWithColors({ colour, colour });
        // Runs from the top to the bottom of the 40 points, so that even without extension no row
        // inside the clip is left out.
        drawn->drawLinearGradient(*gradient, { 0, 0 }, { 0, 40 }, 0);
        // The largest difference of any channel over all 80 x 80 pixels. Edge pixels count as
        // well, so the limit of 2 allows for rounding but not for a different edge.
        int worst = 0;
        for (uint32_t y = 0; y < 80; ++y) {
            for (uint32_t x = 0; x < 80; ++x) {
                Color4B a = filled->pixelAt(x, y), b = drawn->pixelAt(x, y);
                worst = std::max({ worst, std::abs(int(a.r) - int(b.r)), std::abs(int(a.g) - int(b.g)),
                    std::abs(int(a.b) - int(b.b)), std::abs(int(a.a) - int(b.a)) });
            }
        }
        EXPECT_LE(worst, 2) << "card " << shape.card.origin.x << " radius " << shape.radius;
    }
}

TEST(GraphicsContext, PathContainmentFollowsTheFillRule)
{
    auto path = Path::path();
    path->addRect(kAll);
    // Lies wholly inside the first rectangle, so (20, 20) is enclosed twice and the two rules
    // disagree there, while (5, 5) is enclosed once.
    path->addRect(Rect::make(10, 10, 20, 20));
    EXPECT_TRUE(path->containsPoint({ 20, 20 }, PathFillRule::Winding));
    EXPECT_FALSE(path->containsPoint({ 20, 20 }, PathFillRule::EvenOdd));
    EXPECT_TRUE(path->containsPoint({ 5, 5 }, PathFillRule::EvenOdd));
    EXPECT_FALSE(path->containsPoint({ 45, 5 }, PathFillRule::Winding));
}

TEST(GraphicsContext, ImageContextsStackAndGiveScaledImages)
{
    EXPECT_EQ(currentGraphicsContext(), nullptr);
    // The size is in points and the last argument is the scale: 10 x 5 points at 2 make 20 x 10
    // pixels.
    beginImageContextWithOptions({ 10, 5 }, false, 2);
    GraphicsContext* context = currentGraphicsContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->pixelWidth(), 20u);
    EXPECT_EQ(context->pixelHeight(), 10u);
    context->setFillColor({ 1, 0, 0, 0.5f });
    context->fillRect(Rect::make(0, 0, 5, 5)); // points: the left half
    Ref<Image> image = imageFromCurrentImageContext();
    // The context keeps premultiplied bytes, so red at half alpha is stored as 128; the image
    // taken from it gives 255 for the same pixel. This has to be read before the context is ended.
    EXPECT_EQ(context->premultipliedRGBA()[0], 128);
    endImageContext();
    EXPECT_EQ(currentGraphicsContext(), nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size { 10, 5 }));
    EXPECT_EQ(image->scale(), 2);
    const auto& px = image->pixels();
    EXPECT_NEAR(px[0], 255, 2); // straight colour, not premultiplied
    EXPECT_NEAR(px[3], 128, 1);
    // Row 5, column 15 of rows 20 pixels long, four bytes a pixel, byte 3 being alpha. The fill
    // ended at column 10.
    EXPECT_EQ(px[(5 * 20 + 15) * 4 + 3], 0); // the right half is untouched
}

TEST(GraphicsContext, BadDrawingInputLeavesTheContextUsable)
{
    auto context = GraphicsContext::bitmapContext(8, 8);
    context->setLineDash(0, { -1, 0 }); // refused: would break Cairo for good
    context->restoreGState(); // unbalanced: ignored
    context->endTransparencyLayer(); // none begun: ignored
    // Not a number must not become the alpha in force: the fill below is expected fully opaque.
    context->setAlpha(std::numeric_limits<float>::quiet_NaN());
    context->setFillColor({ 0, 0, 1, 1 });
    context->fillRect(Rect::make(0, 0, 8, 8));
    EXPECT_EQ(context->pixelAt(4, 4), (Color4B { 0, 0, 255, 255 }));
}

} // namespace

// The game's drawing code makes bitmap contexts as the phone does: y up from the
// bottom left, flipped by the code itself where it wants y down.
TEST(GraphicsContext, BitmapContextsCanStartAtTheBottomLeft)
{
    auto context = GraphicsContext::bitmapContext(40, 40, 2, ContextOrigin::BottomLeft);
    // The matrix reads as identity although the context has a scale of 2 and its origin at the
    // bottom, so callers see neither of them in it.
    EXPECT_TRUE(context->getCTM().isIdentity());
    context->setFillColor(kRed);
    context->fillRect(Rect::make(0, 0, 5, 5)); // 10 x 10 pixels in the bottom left
    context->addEllipseInRect(Rect::make(10, 14, 6, 6)); // a circle near the top right
    context->setFillColor(kBlue);
    context->fillPath();
    // Pixels are still counted from the top left, whatever the origin, and the match is exact, so
    // the probes keep away from the circle's soft edge.
    auto is = [&](uint32_t x, uint32_t y, Color4B expected) {
        Color4B got = context->pixelAt(x, y);
        return got.r == expected.r && got.g == expected.g && got.b == expected.b && got.a == expected.a;
    };
    const Color4B red { 255, 0, 0, 255 }, blue { 0, 0, 255, 255 }, clear { 0, 0, 0, 0 };
    EXPECT_TRUE(is(1, 38, red)) << "bottom-left pixel rows are the last ones";
    EXPECT_TRUE(is(9, 30, red));
    EXPECT_TRUE(is(1, 1, clear));
    EXPECT_TRUE(is(11, 29, clear));
    EXPECT_TRUE(is(26, 6, blue)) << "the circle's centre at (13, 17) points is 6 pixels from the top";
    // With y down the circle would be centred on pixel row 34 and cover this pixel.
    EXPECT_TRUE(is(26, 33, clear));

    // The phone code's own flip brings y down again.
    auto flipped = GraphicsContext::bitmapContext(40, 40, 1, ContextOrigin::BottomLeft);
    // Maps y to 40 - y. At scale 1 the height is 40 points, so the square from 0 to 5 ends up in
    // the top rows.
    flipped->concatCTM({ 1, 0, 0, -1, 0, 40 });
    EXPECT_TRUE(flipped->getCTM() == (AffineTransform { 1, 0, 0, -1, 0, 40 }));
    flipped->setFillColor(kRed);
    flipped->fillRect(Rect::make(0, 0, 5, 5));
    EXPECT_EQ(flipped->pixelAt(1, 1).r, 255);
    EXPECT_EQ(flipped->pixelAt(1, 38).a, 0);
}
