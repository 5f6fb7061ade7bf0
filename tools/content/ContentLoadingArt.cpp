/*
 * Paints the loading screen's dusk town and its logo from vector shapes and writes them out as
 * picture files. Two small tables, backgrounds() and bundlePictures(), pair a name and a size in
 * points with a drawing function, and both the name lists and the writers read them, so the two
 * stay in step. The drawing functions derive their measures from the w and h they are given, with
 * y growing downwards, and paint from back to front. The town's stars, windows and fireflies draw
 * on one shared Scatter, so the order of those calls is part of the picture.
 */
#include "ContentLoadingArt.h"

#include "ContentPictures.h"

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>

using namespace platform;

namespace fs = std::filesystem;

namespace loadingart {

constexpr float kPi = std::numbers::pi_v<float>;

// Channels run from 0 to 255 and are divided down, while alpha is already 0 to 1. Nothing is
// clamped here.
Color rgb(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

// The same stars and windows on every run: a small fixed-seed generator.
class Scatter {
public:
    explicit Scatter(uint32_t seed)
        : m_state(seed)
    {
    }
    float next()
    {
        // Unsigned arithmetic wraps at 32 bits, which is the generator's modulus.
        m_state = m_state * 1664525u + 1013904223u;
        // The low eight bits are dropped because they repeat soonest in such a generator. The 24
        // left fit a float exactly, so the result reaches 0 but stays below 1.
        return float(m_state >> 8) / float(1u << 24);
    }

private:
    // Moves on with each next(). Pass a Scatter by reference, since a copy would hand out the same
    // numbers again.
    uint32_t m_state;
};

// A hill line across the picture: a filled shape from the bottom edge up to a gentle wave.
void hill(GraphicsContext& c, float w, float h, float top, float swell, float phase, const Color& colour)
{
    c.setFillColor(colour);
    c.beginPath();
    c.moveToPoint({ 0, h });
    constexpr int kSteps = 48;
    // The closed range gives 49 points, so the last one lands exactly on x = w and the hill meets
    // the right edge.
    for (int i = 0; i <= kSteps; ++i) {
        float x = w * float(i) / kSteps;
        // Two sines of different length keep the ridge from looking regular. Together they move it
        // at most 1.4 times swell away from top, and a positive sum lowers the ground.
        float y = top + swell * std::sin(x / w * kPi * 2.2f + phase) + swell * 0.4f * std::sin(x / w * kPi * 5 + phase);
        c.addLineToPoint({ x, y });
    }
    c.addLineToPoint({ w, h });
    c.closePath();
    c.fillPath();
}

void glow(GraphicsContext& c, Point centre, float radius, const Color& colour)
{
    // The outer colour is the same hue at alpha 0, so the light fades without drifting towards
    // another colour.
    Color clear = colour;
    clear.alpha = 0;
    auto gradient = Gradient::gradientWithColors({ colour, clear }, { 0, 1 });
    c.drawRadialGradient(*gradient, centre, 0, centre, radius, 0);
}

// A house seen from the front: wall, pitched roof, a chimney, a door and lit windows.
void house(GraphicsContext& c, float x, float base, float width, float height, bool chimney, Scatter& scatter)
{
    const Color wall = rgb(58, 44, 78);
    const Color roof = rgb(96, 52, 72);
    const Color lit = rgb(255, 214, 120);
    c.setFillColor(wall);
    c.fillRect(Rect::make(x, base - height, width, height));
    if (chimney) {
        c.setFillColor(rgb(70, 50, 80));
        // Painted before the roof, which hides its foot. At width 100 the chimney spans 12 to 42
        // above the wall, and the roof there is about 31 high on the left and 22 on the right.
        c.fillRect(Rect::make(x + width * 0.68f, base - height - width * 0.42f, width * 0.12f, width * 0.3f));
    }
    c.setFillColor(roof);
    c.beginPath();
    c.moveToPoint({ x - width * 0.1f, base - height });
    c.addLineToPoint({ x + width / 2, base - height - width * 0.45f });
    c.addLineToPoint({ x + width * 1.1f, base - height });
    c.closePath();
    c.fillPath();
    // The door, then two windows, most of them lit.
    const float unit = width / 5;
    c.setFillColor(rgb(40, 28, 50));
    c.fillRect(Rect::make(x + unit * 2, base - height * 0.45f, unit, height * 0.45f));
    for (float at : { 0.6f, 3.4f }) {
        Rect window = Rect::make(x + unit * at, base - height * 0.75f, unit, unit);
        // One number is taken per window, lit or not, so a house uses two. Adding or moving a
        // house therefore changes the windows after it and the fireflies.
        bool on = scatter.next() < 0.8f;
        if (on)
            glow(c, { window.origin.x + unit / 2, window.origin.y + unit / 2 }, unit * 1.6f, rgb(255, 200, 110, 0.45f));
        c.setFillColor(on ? lit : rgb(36, 30, 56));
        c.fillRect(window);
        c.setFillColor(wall);
        // A bar in the wall's colour splits the pane in two, so it has to come after the pane.
        c.fillRect(Rect::make(window.origin.x + unit * 0.45f, window.origin.y, unit * 0.1f, unit));
    }
}

// The town hall's steeple with a glowing clock.
void steeple(GraphicsContext& c, float x, float base, float width, float height)
{
    c.setFillColor(rgb(64, 48, 84));
    c.fillRect(Rect::make(x, base - height, width, height));
    c.setFillColor(rgb(104, 56, 78));
    c.beginPath();
    c.moveToPoint({ x - width * 0.12f, base - height });
    c.addLineToPoint({ x + width / 2, base - height - width * 1.4f });
    c.addLineToPoint({ x + width * 1.12f, base - height });
    c.closePath();
    c.fillPath();
    const Point clock { x + width / 2, base - height * 0.72f };
    const float radius = width * 0.3f;
    // The halo goes down first so that the clock's face stays crisp on top of it.
    glow(c, clock, radius * 3, rgb(255, 220, 140, 0.5f));
    c.setFillColor(rgb(255, 236, 180));
    c.fillEllipseInRect(Rect::make(clock.x - radius, clock.y - radius, radius * 2, radius * 2));
    c.setStrokeColor(rgb(80, 50, 60));
    c.setLineWidth(radius * 0.18f);
    c.setLineCap(LineCap::Round);
    c.beginPath();
    c.moveToPoint(clock);
    c.addLineToPoint({ clock.x, clock.y - radius * 0.7f });
    c.moveToPoint(clock);
    c.addLineToPoint({ clock.x + radius * 0.5f, clock.y + radius * 0.2f });
    c.strokePath();
    c.setFillColor(rgb(255, 214, 120));
    c.fillRect(Rect::make(x + width * 0.35f, base - height * 0.35f, width * 0.3f, height * 0.35f));
}

// A round tree on a short trunk.
void tree(GraphicsContext& c, float x, float base, float size, const Color& leaves)
{
    c.setFillColor(rgb(48, 36, 40));
    c.fillRect(Rect::make(x - size * 0.08f, base - size * 0.5f, size * 0.16f, size * 0.5f));
    c.setFillColor(leaves);
    // The lower crown ends 0.4 of size above the ground and the trunk reaches 0.5, so no gap shows
    // between them.
    c.fillEllipseInRect(Rect::make(x - size * 0.4f, base - size * 1.25f, size * 0.8f, size * 0.85f));
    c.fillEllipseInRect(Rect::make(x - size * 0.28f, base - size * 1.5f, size * 0.56f, size * 0.6f));
}

void lamp(GraphicsContext& c, float x, float base, float size)
{
    c.setFillColor(rgb(40, 34, 46));
    c.fillRect(Rect::make(x - size * 0.05f, base - size, size * 0.1f, size));
    // The halo and the bulb share a centre at the top of the post, with the bulb painted last.
    glow(c, { x, base - size }, size * 0.9f, rgb(255, 210, 120, 0.6f));
    c.setFillColor(rgb(255, 232, 160));
    c.fillEllipseInRect(Rect::make(x - size * 0.12f, base - size * 1.12f, size * 0.24f, size * 0.24f));
}

// A town at dusk: the sky fading from night blue to a warm horizon, stars and a moon,
// far hills, a row of houses around a steeple with their windows lit, trees, and a lane
// with lamps winding down the near hill (dark enough for the status text and the bar).
void townAtDusk(GraphicsContext& c, float w, float h)
{
    const float horizon = h * 0.66f;
    auto sky = Gradient::gradientWithColors(
        { rgb(22, 26, 70), rgb(70, 48, 118), rgb(200, 98, 104), rgb(255, 176, 104) }, { 0, 0.45f, 0.8f, 1 });
    // The gradient ends at the horizon, and the option carries its last colour on below, where the
    // hills cover it.
    c.drawLinearGradient(*sky, { 0, 0 }, { 0, horizon }, GradientDrawsAfterEndLocation);

    Scatter scatter(20261215);
    for (int i = 0; i < 60; ++i) {
        float x = scatter.next() * w;
        // Multiplying two numbers crowds the stars towards the top of the sky.
        float y = scatter.next() * scatter.next() * horizon * 0.6f;
        float size = (0.6f + scatter.next() * 1.2f) * h / 320;
        // Stars fade as they near the horizon: alpha is 0.95 at the top and 0.35 at the lowest
        // row.
        c.setFillColor(Color { 1, 1, 0.92f, 0.35f + 0.6f * (1 - y / (horizon * 0.6f)) });
        c.fillEllipseInRect(Rect::make(x, y, size, size));
    }
    const Point moon { w * 0.86f, h * 0.15f };
    const float moonRadius = h * 0.06f;
    glow(c, moon, moonRadius * 4, rgb(255, 240, 200, 0.35f));
    c.setFillColor(rgb(255, 246, 214));
    c.fillEllipseInRect(Rect::make(moon.x - moonRadius, moon.y - moonRadius, moonRadius * 2, moonRadius * 2));
    c.setFillColor(rgb(232, 220, 190));
    c.fillEllipseInRect(
        Rect::make(moon.x - moonRadius * 0.4f, moon.y - moonRadius * 0.3f, moonRadius * 0.5f, moonRadius * 0.4f));

    hill(c, w, h, horizon - h * 0.05f, h * 0.035f, 0.8f, rgb(92, 72, 128));
    hill(c, w, h, horizon + h * 0.01f, h * 0.02f, 2.4f, rgb(62, 66, 104));

    // The town along the ridge, the steeple in the middle.
    const float street = horizon + h * 0.07f;
    // House, tree and lamp sizes are given for a picture 320 high: unit is 1 there and 2.4 at 768.
    // Positions are fractions of the width instead, so check spacing at both shapes. The house at
    // 0.77 ends at 411.6 of 480, and the next starts at 422.4.
    const float unit = h / 320;
    struct Plot {
        float at, width, height;
        bool chimney;
    };
    const Plot plots[]
        = { { 0.04f, 34, 26, true }, { 0.13f, 28, 22, false }, { 0.21f, 40, 30, true }, { 0.31f, 30, 24, false },
              { 0.58f, 36, 28, true }, { 0.68f, 28, 22, true }, { 0.77f, 42, 32, false }, { 0.88f, 32, 24, true } };
    for (const Plot& plot : plots) {
        // On the right half a tree goes in before its house, so the house stands in front of it.
        if (plot.at > 0.5f)
            tree(c, w * plot.at - 8 * unit, street + 2 * unit, 26 * unit, rgb(36, 70, 64));
        house(c, w * plot.at, street, plot.width * unit, plot.height * unit, plot.chimney, scatter);
    }
    steeple(c, w * 0.5f - 14 * unit, street, 28 * unit, 64 * unit);
    // Comes after the steeple and stands 4 units lower, so it overlaps the steeple's left edge and
    // looks nearer.
    house(c, w * 0.41f, street + 4 * unit, 34 * unit, 26 * unit, true, scatter);
    for (float at : { 0.1f, 0.37f, 0.64f, 0.95f })
        tree(c, w * at, street + 8 * unit, 30 * unit, rgb(30, 62, 56));

    // The near hill with the lane and its lamps.
    hill(c, w, h, street + 6 * unit, h * 0.015f, 4.0f, rgb(34, 58, 52));
    c.setFillColor(rgb(118, 96, 88));
    c.beginPath();
    c.moveToPoint({ w * 0.47f, street + 8 * unit });
    // The lane's left side runs down and its right side comes back up. It widens from 0.06 of the
    // width at the top to 0.2 at the bottom, which gives the depth.
    c.addCurveToPoint({ w * 0.56f, h * 0.84f }, { w * 0.30f, h * 0.9f }, { w * 0.36f, h });
    c.addLineToPoint({ w * 0.56f, h });
    c.addCurveToPoint({ w * 0.44f, h * 0.9f }, { w * 0.62f, h * 0.84f }, { w * 0.53f, street + 8 * unit });
    c.closePath();
    c.fillPath();
    for (auto [x, y, size] : { std::tuple { 0.43f, 0.86f, 26.0f }, std::tuple { 0.6f, 0.93f, 32.0f } })
        lamp(c, w * x, h * y, size * unit);
    hill(c, w, h, h * 0.94f, h * 0.02f, 1.2f, rgb(24, 44, 40));
    for (int i = 0; i < 14; ++i) {
        // Braces evaluate from left to right, so x always takes the first number and y the second.
        // With parentheses the order could differ between compilers.
        Point fly { scatter.next() * w, street + scatter.next() * (h - street) };
        glow(c, fly, 4 * unit, rgb(230, 255, 150, 0.7f));
    }
}

// The game's name in warm gold with a dark outline, a quill across the first letter.
void logo(GraphicsContext& c, float w, float h)
{
    // The quill behind the first letter: a feather on a slant, vane and shaft.
    c.saveGState();
    // Moves and turns the axes for the quill alone, by about 34 degrees. The restore below puts
    // them back before the text is laid out.
    c.translateCTM(w * 0.1f, h * 0.2f);
    c.rotateCTM(-0.6f);
    c.setFillColor(rgb(250, 250, 255));
    c.setStrokeColor(rgb(70, 36, 40));
    c.setLineWidth(h * 0.02f);
    c.beginPath();
    c.moveToPoint({ 0, h * 0.62f });
    c.addQuadCurveToPoint({ -h * 0.16f, h * 0.2f }, { 0, -h * 0.12f });
    c.addQuadCurveToPoint({ h * 0.16f, h * 0.2f }, { 0, h * 0.62f });
    c.closePath();
    c.drawPath(PathDrawingMode::FillStroke);
    c.beginPath();
    c.moveToPoint({ 0, -h * 0.06f });
    c.addLineToPoint({ 0, h * 0.76f });
    c.strokePath();
    c.restoreGState();

    Ref<Font> font = Label::boldSystemFontOfSize(h * 0.48f);
    const Rect line = Rect::make(0, h * 0.18f, w, h * 0.7f);
    c.saveGState();
    // Set inside the saved state so that the shadow ends with this pass and does not darken the
    // highlight.
    c.setShadowWithColor({ 0, h * 0.04f }, h * 0.06f, rgb(20, 10, 30, 0.7f));
    c.setTextDrawingMode(TextDrawingMode::FillStroke);
    // The outline is centred on the letters' edges, so at height 120 about 4.2 of its 8.4 lies
    // outside them.
    c.setLineWidth(h * 0.07f);
    c.setLineJoin(LineJoin::Round);
    c.setStrokeColor(rgb(70, 36, 40));
    c.setFillColor(rgb(255, 220, 120));
    c.drawText("Quillvale", *font, line, TextAlignment::Center);
    c.restoreGState();
    c.setTextDrawingMode(TextDrawingMode::Fill);
    c.setFillColor(rgb(255, 248, 214, 0.55f));
    c.saveGState();
    // The second pass repeats the text in the same rectangle, so the letters coincide, and the
    // clip lets the pale tint reach only the upper half of the picture.
    c.clipToRect(Rect::make(0, 0, w, h * 0.5f));
    c.drawText("Quillvale", *font, line, TextAlignment::Center);
    c.restoreGState();
}

std::vector<ContentPicture> backgrounds()
{
    // The order matters: writeUIAssets() picks each picture's scale by its position here, so a new
    // entry needs its own scale there.
    return { { "ui_assets-hd/LoadingScreen", 480, 320, townAtDusk },
        { "ui_assets/LoadingScreen_iPad", 1024, 768, townAtDusk } };
}

std::vector<ContentPicture> bundlePictures()
{
    return { { "LoadingScreen_LogoName", 300, 120, logo } };
}

} // namespace loadingart

namespace ContentLoadingArt {

std::vector<std::string> uiAssetNames()
{
    std::vector<std::string> names;
    for (const ContentPicture& picture : loadingart::backgrounds())
        names.push_back(std::string(picture.name) + ".png");
    return names;
}

std::vector<std::string> bundleImageNames()
{
    return contentPictureNames(loadingart::bundlePictures());
}

// Writes in table order and stops at the first failure, returning that error. Pictures already
// written stay on disk.
platform::Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    // The phone's picture lives in the retina folder at twice its size in points; the
    // tablet's in the plain folder at its size.
    const float scales[] = { 2.0f, 1.0f };
    size_t index = 0;
    for (const ContentPicture& picture : loadingart::backgrounds()) {
        std::string name = std::string(picture.name) + ".png";
        if (platform::Expected<void> done = writeContentPicture(picture, scales[index++], packDir / name); !done)
            return done.error();
        written.push_back(name);
    }
    return written;
}

platform::Expected<std::vector<std::string>> writeBundleImages(const fs::path& bundleDir)
{
    return writeBundlePictures(loadingart::bundlePictures(), bundleDir);
}

} // namespace ContentLoadingArt
