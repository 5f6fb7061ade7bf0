/*
 * Draws the widgets' pictures with vector shapes and writes each as a PNG at two sizes. The table
 * in pictures() is the single source: it pairs a file name and a base size with a painter, and
 * both uiAssetNames and writeUIAssets read it, so the names reported and the files written come
 * from the same rows. Painters are given the width and height to fill and paint in order, later
 * shapes covering earlier ones.
 */
#include "ContentWidgetArt.h"

#include "ContentPictures.h"

#include "platform/graphics/Font.h"
#include "platform/ui/GraphicsContext.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace fs = std::filesystem;

// A named namespace: the unity build puts this file beside the other picture files.
namespace widgetart {

constexpr float kPi = std::numbers::pi_v<float>;

// Takes channels as 0 to 255 and alpha as 0 to 1; the cast to float keeps the division from being
// an integer one.
Color rgb(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

// Fills and strokes one path, so fill and edge share the same outline. A stroke centred on the
// outline reaches half of `line` outside `r`, which is why callers inset the rect: bar by 1 for a
// line of 2, board by 2 for a line of 3.
void roundedBox(GraphicsContext& c, Rect r, float radius, Color fill, Color edge, float line)
{
    c.beginPath();
    c.addRoundedRect(r, radius);
    c.setFillColor(fill);
    c.setStrokeColor(edge);
    c.setLineWidth(line);
    c.drawPath(PathDrawingMode::FillStroke);
}

// All sizes are fractions, so the same painter serves the 24 and the 14 point icons. The rim's
// line is 0.07 w, and its outer half fits in the 0.06 margin.
void coin(GraphicsContext& c, float w, float h)
{
    Rect r = Rect::make(w * 0.06f, h * 0.06f, w * 0.88f, h * 0.88f);
    c.setFillColor(rgb(250, 200, 40));
    c.fillEllipseInRect(r);
    c.setStrokeColor(rgb(150, 100, 10));
    c.setLineWidth(w * 0.07f);
    c.strokeEllipseInRect(r);
    c.setStrokeColor(rgb(200, 140, 20));
    c.setLineWidth(w * 0.05f);
    c.strokeEllipseInRect(Rect::make(w * 0.25f, h * 0.25f, w * 0.5f, h * 0.5f));
    c.setFillColor(Color { 1, 1, 1, 0.7f });
    c.fillEllipseInRect(Rect::make(w * 0.25f, h * 0.18f, w * 0.2f, h * 0.14f));
}

// The hard currency is a carrot.
void carrot(GraphicsContext& c, float w, float h)
{
    c.setLineJoin(LineJoin::Round);
    c.beginPath();
    c.moveToPoint({ w * 0.3f, h * 0.3f });
    c.addQuadCurveToPoint({ w * 0.55f, h * 0.2f }, { w * 0.75f, h * 0.38f });
    c.addLineToPoint({ w * 0.2f, h * 0.95f });
    c.closePath();
    c.setFillColor(rgb(250, 130, 20));
    c.setStrokeColor(rgb(160, 70, 10));
    c.setLineWidth(w * 0.06f);
    c.drawPath(PathDrawingMode::FillStroke);
    // The leaves come after the body and start just inside it, at 0.3 h, so no gap shows at the
    // joint; their tips fan out to 0.6, 0.72 and 0.84 of the width.
    c.setStrokeColor(rgb(60, 170, 50));
    c.setLineWidth(w * 0.09f);
    c.setLineCap(LineCap::Round);
    c.beginPath();
    for (float dx : { -0.12f, 0.0f, 0.12f }) {
        c.moveToPoint({ w * 0.55f, h * 0.3f });
        c.addLineToPoint({ w * (0.72f + dx), h * 0.06f });
    }
    c.strokePath();
}

// A price tag: a rounded label with a hole at the left, in the currency's colour.
void tag(GraphicsContext& c, float w, float h, Color fill, Color edge, bool locked)
{
    c.beginPath();
    // Corners and point are sized from the height, so a wider tag only grows in the middle. For 90
    // by 30 the corner radius is 9, the point is at (1, 15) and the slanted edges meet the
    // straight ones at x 10.5.
    float r = h * 0.3f;
    c.moveToPoint({ h * 0.35f, 1 });
    c.addLineToPoint({ w - r, 1 });
    c.addArc({ w - r - 1, r + 1 }, r, -kPi / 2, 0, false);
    c.addLineToPoint({ w - 1, h - r - 1 });
    c.addArc({ w - r - 1, h - r - 1 }, r, 0, kPi / 2, false);
    c.addLineToPoint({ h * 0.35f, h - 1 });
    c.addLineToPoint({ 1, h / 2 });
    c.closePath();
    c.setFillColor(fill);
    c.setStrokeColor(edge);
    c.setLineWidth(1.5f);
    c.drawPath(PathDrawingMode::FillStroke);
    c.setFillColor(Color { 1, 1, 1, 0.9f });
    // The hole is a near-white dot, not a cut through the label.
    c.fillEllipseInRect(Rect::make(h * 0.25f, h / 2 - 2.5f, 5, 5));
    // For 90 by 30 the lock is 12 wide and starts at x 74.4, which leaves 3.6 to the right edge.
    if (locked) {
        // A small padlock tucked into the right end, clear of a centred word as wide as
        // "Unlock" in the tag's text.
        float s = h * 0.4f, x = w - s - h * 0.12f, y = h * 0.5f - s * 0.55f;
        c.setStrokeColor(rgb(60, 60, 60));
        c.setLineWidth(s * 0.16f);
        c.beginPath();
        c.addArc({ x + s / 2, y + s * 0.2f }, s * 0.28f, kPi, 0, false);
        c.strokePath();
        c.setFillColor(rgb(90, 90, 90));
        c.fillRect(Rect::make(x, y + s * 0.2f, s, s * 0.8f));
    }
}

void bar(GraphicsContext& c, float w, float h, Color fill)
{
    roundedBox(c, Rect::make(1, 1, w - 2, h - 2), h * 0.45f, fill, rgb(255, 255, 255), 2);
    c.setFillColor(Color { 1, 1, 1, 0.35f });
    // A pale strip along the top, cut short by 0.4 h at each end to stay within the round corners:
    // for 250 by 30 it runs from x 12 to 238.
    c.fillRect(Rect::make(h * 0.4f, 3, w - h * 0.8f, h * 0.25f));
}

void star(GraphicsContext& c, float w, float h, Color fill)
{
    c.beginPath();
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, the first straight up; even ones are tips and odd ones the
        // notches between them.
        float a = -kPi / 2 + kPi * float(i) / 5;
        // Plump, so that two digits stand inside it, and centred where the level's digits
        // stand in the frame.
        float r = (i % 2 ? 0.3f : 0.47f) * w;
        // Both radii come from the width, so the star needs a square picture: at 40 the tips reach
        // 18.8 from the centre and half the outline adds 1, just inside 20.
        Point p { w / 2 + std::cos(a) * r, h * 0.5f + std::sin(a) * r };
        i ? c.addLineToPoint(p) : c.moveToPoint(p);
    }
    c.closePath();
    c.setFillColor(fill);
    c.setStrokeColor(rgb(150, 90, 10));
    c.setLineWidth(w * 0.05f);
    c.drawPath(PathDrawingMode::FillStroke);
}

void bunny(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(245, 245, 245));
    c.setStrokeColor(rgb(120, 120, 130));
    c.setLineWidth(w * 0.03f);
    // Ears first: they reach down to 0.5 h and the head, starting at 0.38 h, covers their lower
    // ends.
    for (float x : { 0.3f, 0.52f }) {
        c.beginPath();
        c.addEllipseInRect(Rect::make(w * x, h * 0.05f, w * 0.18f, h * 0.45f));
        c.drawPath(PathDrawingMode::FillStroke);
    }
    c.beginPath();
    c.addEllipseInRect(Rect::make(w * 0.2f, h * 0.38f, w * 0.6f, h * 0.55f));
    c.drawPath(PathDrawingMode::FillStroke);
    c.setFillColor(rgb(40, 40, 50));
    c.fillEllipseInRect(Rect::make(w * 0.36f, h * 0.55f, w * 0.07f, h * 0.08f));
    c.fillEllipseInRect(Rect::make(w * 0.57f, h * 0.55f, w * 0.07f, h * 0.08f));
    c.setFillColor(rgb(240, 140, 160));
    c.fillEllipseInRect(Rect::make(w * 0.46f, h * 0.68f, w * 0.08f, h * 0.06f));
}

// A board behind popups: a wooden frame around a light panel.
void board(GraphicsContext& c, float w, float h)
{
    roundedBox(c, Rect::make(2, 2, w - 4, h - 4), 14, rgb(170, 110, 60), rgb(90, 55, 25), 3);
    roundedBox(c, Rect::make(12, 12, w - 24, h - 24), 9, rgb(250, 240, 215), rgb(140, 95, 50), 2);
}

void closeCross(GraphicsContext& c, float w, float h)
{
    c.setLineCap(LineCap::Round);
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.18f);
    c.beginPath();
    c.moveToPoint({ w * 0.25f, h * 0.25f });
    c.addLineToPoint({ w * 0.75f, h * 0.75f });
    c.moveToPoint({ w * 0.75f, h * 0.25f });
    c.addLineToPoint({ w * 0.25f, h * 0.75f });
    c.strokePath();
}

void arrow(GraphicsContext& c, float w, float h, bool down)
{
    c.beginPath();
    if (down) {
        c.moveToPoint({ w * 0.15f, h * 0.3f });
        c.addLineToPoint({ w * 0.85f, h * 0.3f });
        c.addLineToPoint({ w * 0.5f, h * 0.75f });
    } else {
        c.moveToPoint({ w * 0.7f, h * 0.15f });
        c.addLineToPoint({ w * 0.7f, h * 0.85f });
        c.addLineToPoint({ w * 0.2f, h * 0.5f });
    }
    c.closePath();
    c.setFillColor(rgb(40, 90, 150));
    c.fillPath();
}

void checkIn(GraphicsContext& c, float w, float h)
{
    // A map pin on a round plate.
    c.setFillColor(rgb(60, 150, 220));
    c.fillEllipseInRect(Rect::make(2, 2, w - 4, h - 4));
    c.setFillColor(rgb(230, 60, 60));
    c.beginPath();
    // Runs from 153 degrees over the top to 27 degrees, leaving the bottom open; the line to 0.82
    // h and the close turn it into the pin's point.
    c.addArc({ w / 2, h * 0.4f }, w * 0.2f, kPi * 0.85f, kPi * 0.15f, false);
    c.addLineToPoint({ w / 2, h * 0.82f });
    c.closePath();
    c.fillPath();
    c.setFillColor(rgb(255, 255, 255));
    c.fillEllipseInRect(Rect::make(w * 0.43f, h * 0.33f, w * 0.14f, h * 0.14f));
}

void collections(GraphicsContext& c, float w, float h)
{
    // A book with a paw on its cover.
    roundedBox(c, Rect::make(w * 0.18f, h * 0.12f, w * 0.64f, h * 0.76f), 4, rgb(200, 70, 60), rgb(110, 30, 25), 2);
    c.setFillColor(rgb(255, 235, 200));
    c.fillEllipseInRect(Rect::make(w * 0.38f, h * 0.45f, w * 0.24f, h * 0.2f));
    for (float x : { 0.34f, 0.45f, 0.56f })
        c.fillEllipseInRect(Rect::make(w * x, h * 0.32f, w * 0.1f, h * 0.1f));
}

void badge(GraphicsContext& c, float w, float h, Color fill)
{
    c.beginPath();
    // The inset of 1.5 holds the outer half of the 2.5 line.
    c.addEllipseInRect(Rect::make(1.5f, 1.5f, w - 3, h - 3));
    c.setFillColor(fill);
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(2.5f);
    c.drawPath(PathDrawingMode::FillStroke);
}

// A badge wide enough for a short word ("Free") as well as a count.
void pill(GraphicsContext& c, float w, float h, Color fill)
{
    c.beginPath();
    // A radius of half the height makes the ends semicircles: 13.5 for a picture 30 high.
    c.addRoundedRect(Rect::make(1.5f, 1.5f, w - 3, h - 3), (h - 3) / 2);
    c.setFillColor(fill);
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(2.5f);
    c.drawPath(PathDrawingMode::FillStroke);
}

// Rows are picture name, width, height and painter. The name becomes the file name in
// writeUIAssets, so a repeated name would overwrite the earlier row's files.
std::vector<ContentPicture> pictures()
{
    // Captures by value: the painters are called after this function's colours are gone.
    auto tagOf = [](Color fill, Color edge, bool locked) {
        return [=](GraphicsContext& c, float w, float h) { tag(c, w, h, fill, edge, locked); };
    };
    Color softFill = rgb(255, 214, 64), softEdge = rgb(170, 120, 10);
    Color hardFill = rgb(255, 150, 60), hardEdge = rgb(170, 80, 10);
    Color realFill = rgb(120, 200, 90), realEdge = rgb(40, 110, 30);
    Color greyFill = rgb(190, 190, 190), greyEdge = rgb(120, 120, 120);
    return {
        { "Icon_SoftCurrency", 24, 24, coin },
        { "Icon_HardCurrency", 24, 24, carrot },
        { "Icon_SoftCurrencyMini", 14, 14, coin },
        { "Icon_HardCurrencyMini", 14, 14, carrot },
        { "Store_SoftCurrencyPriceTag", 90, 30, tagOf(softFill, softEdge, false) },
        { "Store_HardCurrencyPriceTag", 90, 30, tagOf(hardFill, hardEdge, false) },
        { "Store_RealCurrencyPriceTag", 90, 30, tagOf(realFill, realEdge, false) },
        { "Store_SoftCurrencyPriceTag_Grayed", 90, 30, tagOf(greyFill, softEdge, false) },
        { "Store_HardCurrencyPriceTag_Grayed", 90, 30, tagOf(greyFill, hardEdge, false) },
        { "Store_SoftCurrencyPriceTag_Locked", 90, 30, tagOf(softFill, softEdge, true) },
        { "Store_HardCurrencyPriceTag_Locked", 90, 30, tagOf(hardFill, hardEdge, true) },
        { "Store_LockedPriceTag", 90, 30, tagOf(greyFill, greyEdge, true) },
        // The HUD's bars are solid: the town scrolling under them shows through nowhere.
        { "Store_Bar_Currency", 250, 30, [](auto& c, float w, float h) { bar(c, w, h, rgb(40, 110, 170)); } },
        { "HUD_Bar_Level", 170, 30, [](auto& c, float w, float h) { bar(c, w, h, rgb(40, 110, 170)); } },
        { "Icon_Xp", 40, 40, [](auto& c, float w, float h) { star(c, w, h, rgb(255, 210, 60)); } },
        { "HUD_CheckIn", 44, 44, checkIn },
        { "UI_Collections", 44, 44, collections },
        { "Quests_CompleteFrame", 420, 90, board },
        { "Quest_CompleteFrame", 300, 90, board },
        { "UI_General_CancelClose", 23, 23, closeCross },
        { "UI_BackButton", 30, 30, [](auto& c, float w, float h) { arrow(c, w, h, false); } },
        { "BusinessStore_DownArrow", 16, 16, [](auto& c, float w, float h) { arrow(c, w, h, true); } },
        { "UI_Tutorial_Avatar", 60, 60, bunny },
        { "Badge_Inventory", 46, 30, [](auto& c, float w, float h) { pill(c, w, h, rgb(60, 150, 220)); } },
        { "Badge_ArrivingPet", 34, 30, [](auto& c, float w, float h) { badge(c, w, h, rgb(230, 90, 120)); } },
    };
}

} // namespace widgetart

namespace ContentWidgetArt {

std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(widgetart::pictures());
}

platform::Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    for (const ContentPicture& picture : widgetart::pictures()) {
        // Each picture is written twice, for example ui_assets/Icon_Xp.png at scale 1 and
        // ui_assets-hd/Icon_Xp.png at scale 2.
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            // The first failure ends the run and returns only the error; files written until then
            // are not removed here.
            if (platform::Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentWidgetArt
