/*
 * Paints the placeholder pictures of the train screen, the pet book and two store icons, and
 * writes each as a PNG at single and double scale. Small helpers for rounded boxes, colour bands,
 * wavy hills, discs and stars do most of the drawing, and each painter layers them from back to
 * front with y growing downwards. pictures() binds painters to file names and sizes, with lambdas
 * fixing the extra argument where one painter serves several pictures. The writer walks that table
 * and stops at the first error.
 */
#include "ContentTrainScreenArt.h"

#include "ContentPictures.h"

#include "platform/ui/GraphicsContext.h"

#include <cmath>
#include <utility>

using namespace platform;

namespace fs = std::filesystem;

namespace trainscreenart {

// Alpha is passed through as a 0..1 value, unlike the 0 to 255 channels, and is opaque when left
// out.
Color rgb(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

// The rim is stroked along the rectangle's edge, so half its width falls outside r. Callers inset
// r to make room: an inset of 2 with a rim of 3 leaves half a point clear. A rimWidth of 0 draws
// the fill alone.
void roundedBox(GraphicsContext& c, const Rect& r, float radius, Color fill, Color rim, float rimWidth)
{
    c.beginPath();
    c.addRoundedRect(r, radius);
    c.setFillColor(fill);
    c.fillPath();
    if (rimWidth > 0) {
        // The shape is laid down again for the stroke, so the rim does not depend on fillPath
        // keeping the path.
        c.beginPath();
        c.addRoundedRect(r, radius);
        c.setStrokeColor(rim);
        c.setLineWidth(rimWidth);
        c.strokePath();
    }
}

// Approximates a vertical gradient with flat opaque strips. It needs at least 2 steps, because the
// blend divides by steps - 1. That divisor also makes the first strip exactly the top colour and
// the last exactly the bottom one. The alpha of both colours is ignored.
void verticalBands(GraphicsContext& c, float w, float h, Color top, Color bottom, int steps)
{
    for (int i = 0; i < steps; ++i) {
        float t = float(i) / float(steps - 1);
        c.setFillColor(Color { top.red + (bottom.red - top.red) * t, top.green + (bottom.green - top.green) * t,
            top.blue + (bottom.blue - top.blue) * t, 1 });
        // Each strip is one point taller than its share, and the next one paints over the excess,
        // so no gap shows where strip edges fall between pixels. At 320 high with 16 steps, strips
        // start every 20 points and are 21 tall.
        c.fillRect(Rect::make(0, h * float(i) / float(steps), w, h / float(steps) + 1));
    }
}

// Fills everything from a sine line down to h. The outline starts at the bottom left, follows 65
// samples across the width and returns at the bottom right. A whole number of waves brings the
// line back to baseY at the right edge, which is what lets a repeated tile join up.
void hillLine(GraphicsContext& c, float w, float baseY, float amplitude, float waves, Color fill, float h)
{
    c.beginPath();
    c.moveToPoint({ 0, h });
    for (int x = 0; x <= 64; ++x) {
        float px = w * float(x) / 64;
        // Subtracting makes each wave begin with a crest, since smaller y is higher. In the 60
        // high tunnel row the base is 33 and the amplitude 7.2, so the line swings between 25.8
        // and 40.2.
        c.addLineToPoint({ px, baseY - amplitude * std::sin(px / w * waves * 6.2831853f) });
    }
    c.addLineToPoint({ w, h });
    c.closePath();
    c.setFillColor(fill);
    c.fillPath();
}

// ---- the train screen

void screenBackground(GraphicsContext& c, float w, float h)
{
    verticalBands(c, w, h, rgb(120, 190, 240), rgb(200, 235, 250), 16);
    hillLine(c, w, h * 0.78f, h * 0.05f, 2, rgb(120, 180, 90), h);
    // The nearer hills go last and cover the foot of the farther ones. At 320 high they swing
    // around 288, the farther ones around 249.6.
    hillLine(c, w, h * 0.9f, h * 0.04f, 3, rgb(90, 160, 70), h);
}

void tunnelRow(GraphicsContext& c, float w, float h)
{
    verticalBands(c, w, h, rgb(150, 205, 245), rgb(215, 240, 250), 8);
    hillLine(c, w, h * 0.55f, h * 0.12f, 3, rgb(170, 190, 210), h); // far mountains
}

void endCap(GraphicsContext& c, float w, float h, bool front)
{
    // The two variants differ in this stone colour alone, so both pieces keep the same outline.
    Color stone = front ? rgb(120, 105, 95) : rgb(95, 85, 80);
    c.setFillColor(stone);
    c.fillRect(Rect::make(0, 0, w, h));
    c.setFillColor(rgb(40, 30, 30));
    c.beginPath();
    // In the 30 x 60 piece the opening runs from 18 to 63, past the foot, so its bottom edge never
    // shows. The radius of 8.4 is close to half its width of 18, which makes the top nearly a full
    // arch.
    c.addRoundedRect(Rect::make(w * 0.2f, h * 0.3f, w * 0.6f, h * 0.75f), w * 0.28f);
    c.fillPath();
    c.setStrokeColor(rgb(160, 145, 130));
    c.setLineWidth(1.5f);
    for (float y : { 0.15f, 0.5f, 0.85f }) {
        c.beginPath();
        c.moveToPoint({ 0, h * y });
        c.addLineToPoint({ w, h * y });
        c.strokePath();
    }
}

void hillsTile(GraphicsContext& c, float w, float h)
{
    // A single whole wave starts and ends at the same height, so copies of the tile laid side by
    // side form one line. The bush below lies wholly inside the tile for the same reason: nothing
    // is cut at a joint.
    hillLine(c, w, h * 0.45f, h * 0.18f, 1, rgb(110, 175, 80), h);
    c.setFillColor(rgb(90, 150, 65));
    c.fillEllipseInRect(Rect::make(w * 0.6f, h * 0.35f, w * 0.12f, h * 0.25f));
}

void trackTile(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(160, 130, 90));
    c.fillRect(Rect::make(0, h * 0.45f, w, h * 0.55f));
    c.setFillColor(rgb(110, 75, 45));
    // The two sleepers start half a tile apart, at 3.2 and 19.2 of 32 points, so the next tile's
    // first one, at 35.2, keeps the 16 point spacing. The rail is painted last, over them and
    // across the full width.
    c.fillRect(Rect::make(w * 0.1f, h * 0.4f, w * 0.25f, h * 0.6f));
    c.fillRect(Rect::make(w * 0.6f, h * 0.4f, w * 0.25f, h * 0.6f));
    c.setFillColor(rgb(120, 120, 130));
    c.fillRect(Rect::make(0, h * 0.38f, w, h * 0.12f));
}

// The wooden plank along the strip between the header and the tracks (the panel the screen
// lays there, aligned left), the page badge standing on it: drawn as a board of 80 points it
// was an empty sign beside the badge.
void panel(GraphicsContext& c, float w, float h)
{
    roundedBox(c, Rect::make(2, 2, w - 4, h - 4), 8, rgb(150, 105, 60), rgb(95, 60, 30), 3);
    c.setStrokeColor(rgb(125, 85, 45));
    c.setLineWidth(1);
    // Grain lines come every 14 points and stop 8 short of the bottom. At the table's height of 33
    // that leaves just one, at 14, because 28 is past the limit of 25.
    for (float y = 14; y < h - 8; y += 14) {
        c.beginPath();
        c.moveToPoint({ 8, y });
        c.addLineToPoint({ w - 8, y });
        c.strokePath();
    }
}

// The title pane at the header's left edge: a red tab with a small locomotive, the
// header's own title beside it.
void titleBanner(GraphicsContext& c, float w, float h)
{
    roundedBox(c, Rect::make(2, 3, w - 4, h - 6), h * 0.25f, rgb(220, 70, 60), rgb(255, 255, 255), 2.5f);
    c.setFillColor(rgb(255, 240, 200));
    c.fillRect(Rect::make(w * 0.22f, h * 0.36f, w * 0.42f, h * 0.26f));
    c.fillRect(Rect::make(w * 0.52f, h * 0.2f, w * 0.14f, h * 0.2f));
    // Both sides of each wheel are measured from h, so the wheels stay round whatever the pane's
    // width.
    c.fillEllipseInRect(Rect::make(w * 0.24f, h * 0.58f, h * 0.2f, h * 0.2f));
    c.fillEllipseInRect(Rect::make(w * 0.48f, h * 0.58f, h * 0.2f, h * 0.2f));
}

void disc(GraphicsContext& c, float w, float h, Color colour)
{
    Rect r = Rect::make(w * 0.06f, h * 0.06f, w * 0.88f, h * 0.88f);
    c.setFillColor(colour);
    c.fillEllipseInRect(r);
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.06f);
    c.strokeEllipseInRect(r);
}

void journeys(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(60, 140, 220));
    c.setFillColor(rgb(255, 255, 255));
    // Body, cab, chimney and wheels overlap or touch in the same white, so they merge into one
    // silhouette. The wheels start at 0.6, just above the body's lower edge at 0.62.
    c.fillRect(Rect::make(w * 0.25f, h * 0.42f, w * 0.4f, h * 0.2f));
    c.fillRect(Rect::make(w * 0.55f, h * 0.3f, w * 0.14f, h * 0.32f));
    c.fillRect(Rect::make(w * 0.3f, h * 0.3f, w * 0.07f, h * 0.14f));
    c.fillEllipseInRect(Rect::make(w * 0.27f, h * 0.6f, w * 0.13f, h * 0.13f));
    c.fillEllipseInRect(Rect::make(w * 0.5f, h * 0.6f, w * 0.13f, h * 0.13f));
}

void arrow(GraphicsContext& c, float w, float h, bool up)
{
    c.setFillColor(rgb(255, 255, 255));
    c.beginPath();
    if (up) {
        c.moveToPoint({ w * 0.5f, h * 0.18f });
        c.addLineToPoint({ w * 0.85f, h * 0.72f });
        c.addLineToPoint({ w * 0.15f, h * 0.72f });
    } else {
        c.moveToPoint({ w * 0.5f, h * 0.82f });
        c.addLineToPoint({ w * 0.85f, h * 0.28f });
        c.addLineToPoint({ w * 0.15f, h * 0.28f });
    }
    c.closePath();
    c.fillPath();
}

void star(GraphicsContext& c, float cx, float cy, float r, Color fill)
{
    c.beginPath();
    for (int i = 0; i < 10; ++i) {
        // Ten corners alternate between the full radius and 0.45 of it, giving five points.
        float radius = i % 2 == 0 ? r : r * 0.45f;
        // The first corner is at -90 degrees, straight up, and each next one is 36 degrees further
        // on.
        float angle = -1.5707963f + float(i) * 0.6283185f;
        Point p { cx + radius * std::cos(angle), cy + radius * std::sin(angle) };
        i == 0 ? c.moveToPoint(p) : c.addLineToPoint(p);
    }
    c.closePath();
    c.setFillColor(fill);
    c.fillPath();
}

void missionComplete(GraphicsContext& c, float w, float h)
{
    roundedBox(c, Rect::make(4, h * 0.25f, w - 8, h * 0.55f), h * 0.2f, rgb(250, 190, 40), rgb(255, 255, 255), 3);
    // At 70 high this star has a radius of 22.4 around y = 24.5, so its tip is at 2.1, just inside
    // the canvas and well above the ribbon's top at 17.5.
    star(c, w * 0.5f, h * 0.35f, h * 0.32f, rgb(255, 235, 90));
    star(c, w * 0.15f, h * 0.52f, h * 0.16f, rgb(255, 255, 255));
    star(c, w * 0.85f, h * 0.52f, h * 0.16f, rgb(255, 255, 255));
}

void missionIcon(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(70, 170, 120));
    c.setFillColor(rgb(255, 255, 255));
    c.beginPath();
    c.moveToPoint({ w * 0.5f, h * 0.22f });
    c.addLineToPoint({ w * 0.7f, h * 0.55f });
    c.addLineToPoint({ w * 0.5f, h * 0.8f });
    c.addLineToPoint({ w * 0.3f, h * 0.55f });
    c.closePath();
    c.fillPath();
}

// The page count's tag (dark brown text centred at (17.5, 15)) and the pet book's "Tap!"
// bubble (white text centred at (21, 12)), pointing left at the dream's check box.
void pageBadge(GraphicsContext& c, float w, float h)
{
    // At 28 high the box spans 4 to 26, so its middle is at 15, the height the page count's text
    // is centred on.
    roundedBox(c, Rect::make(1, 4, w - 2, h - 6), 8, rgb(255, 244, 214), rgb(140, 95, 50), 2);
}

void tapBadge(GraphicsContext& c, float w, float h)
{
    Color orange = rgb(240, 120, 40);
    c.beginPath();
    // The tail is painted before the bubble, whose left end at x = 5 then covers the two corners
    // at 8 and 10. What stays visible is the tip reaching out to 0. Filling closes the open
    // outline by itself.
    c.moveToPoint({ 8, h * 0.5f - 4 });
    c.addLineToPoint({ 0, h * 0.5f + 5 });
    c.addLineToPoint({ 10, h * 0.5f + 3 });
    c.setFillColor(orange);
    c.fillPath();
    // A radius of half the box's height makes both ends full half circles.
    roundedBox(c, Rect::make(5, 1, w - 6, h - 2), (h - 2) / 2, orange, rgb(255, 255, 255), 1.5f);
}

// The card a train stands on in the add-train popup: light paper in a wooden rim, so that the
// train's black name and its price tag read on it.
void postFrame(GraphicsContext& c, float w, float h)
{
    roundedBox(c, Rect::make(2, 2, w - 4, h - 4), 10, rgb(250, 244, 226), rgb(150, 105, 60), 3);
    c.setStrokeColor(rgb(215, 195, 160));
    c.setLineWidth(1);
    c.beginPath();
    c.addRoundedRect(Rect::make(8, 8, w - 16, h - 16), 6);
    c.strokePath();
}

void clock(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(255, 255, 255));
    c.fillEllipseInRect(Rect::make(0, 0, w, h));
    c.setStrokeColor(rgb(40, 40, 40));
    c.setLineWidth(w * 0.1f);
    c.beginPath();
    c.moveToPoint({ w * 0.5f, h * 0.5f });
    c.addLineToPoint({ w * 0.5f, h * 0.2f });
    c.moveToPoint({ w * 0.5f, h * 0.5f });
    c.addLineToPoint({ w * 0.72f, h * 0.55f });
    c.strokePath();
}

void checkMark(GraphicsContext& c, float w, float h, Color colour)
{
    c.setLineCap(LineCap::Round);
    // The same mark is stroked twice: a wide white pass first, then a narrower coloured one on
    // top. The difference, (0.2 - 0.12) / 2 of the width, leaves a white border of about 3.3
    // points at 83 wide. Reversing the order would hide the colour.
    for (auto [stroke, width] : { std::pair { rgb(255, 255, 255), 0.2f }, std::pair { colour, 0.12f } }) {
        c.setStrokeColor(stroke);
        c.setLineWidth(w * width);
        c.beginPath();
        c.moveToPoint({ w * 0.2f, h * 0.55f });
        c.addLineToPoint({ w * 0.42f, h * 0.78f });
        c.addLineToPoint({ w * 0.82f, h * 0.22f });
        c.strokePath();
    }
}

// ---- the pet book

void cork(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(190, 140, 90));
    c.fillRect(Rect::make(0, 0, w, h));
    c.setFillColor(rgb(165, 115, 70));
    for (int i = 0; i < 24; ++i) {
        // Positions come from the index and not from a random source, so each run draws the same
        // specks. The remainder wraps them into the tile, and the i * i term bends what would be
        // regular rows. On the 64 x 64 tile, i = 2 gives x = 74 - 64 = 10 and y = 50. A speck at
        // the edge is cut, not continued on the other side: i = 19 starts at x = 63.
        float x = std::fmod(float(i) * 37.0f, w), y = std::fmod(float(i) * 23.0f + float(i * i), h);
        c.fillEllipseInRect(Rect::make(x, y, 3, 2.5f));
    }
}

void bluePage(GraphicsContext& c, float w, float h)
{
    // The alpha of 0.92 lets a little of what lies behind the page show through, while the rim is
    // opaque.
    roundedBox(c, Rect::make(2, 2, w - 4, h - 4), 14, rgb(90, 160, 210, 0.92f), rgb(255, 255, 255), 3);
}

void banner(GraphicsContext& c, float w, float h)
{
    roundedBox(c, Rect::make(2, 2, w - 4, h - 4), h * 0.3f, rgb(138, 203, 229), rgb(255, 255, 255), 2.5f);
}

void woodPanel(GraphicsContext& c, float w, float h, bool light)
{
    roundedBox(
        c, Rect::make(1, 1, w - 2, h - 2), 8, light ? rgb(205, 160, 105) : rgb(170, 120, 70), rgb(110, 70, 35), 2);
}

void headBox(GraphicsContext& c, float w, float h, bool selected)
{
    // The selected rim of 4 points reaches 2 outside the box, exactly to the canvas edge, so a
    // thicker one would be cut. The box itself is the same in both states, so swapping the
    // pictures does not shift the frame.
    roundedBox(c, Rect::make(2, 2, w - 4, h - 4), 10, selected ? rgb(255, 230, 120) : rgb(245, 240, 225),
        selected ? rgb(250, 150, 40) : rgb(120, 90, 60), selected ? 4.0f : 2.0f);
}

void petWindow(GraphicsContext& c, float w, float h)
{
    roundedBox(c, Rect::make(2, 2, w - 4, h - 4), 12, rgb(250, 248, 240), rgb(150, 120, 90), 3);
}

void dreamWindow(GraphicsContext& c, float w, float h)
{
    // Light paper, so that the dream titles' dark blue reads on it, in a rim 2 points deep.
    roundedBox(c, Rect::make(1, 1, w - 2, h - 2), 10, rgb(250, 246, 232), rgb(48, 102, 149), 2);
}

// A box waiting for its tick: a sunken light-blue well in a blue rim, shaded along its top and
// left edges, so that an unticked dream reads as a box to tick rather than a missing picture.
void checkBox(GraphicsContext& c, float w, float h)
{
    const Rect box = Rect::make(w * 0.15f, h * 0.15f, w * 0.7f, h * 0.7f);
    roundedBox(c, box, 6, rgb(226, 240, 250), rgb(48, 102, 149), 3);
    c.setStrokeColor(rgb(150, 185, 210));
    c.setLineWidth(3);
    c.beginPath();
    // One open stroke runs up the left side and along the top. It covers 2.5 to 5.5 points inside
    // the box, while the rim takes the first 1.5, so a thin line of the well's colour stays
    // between them.
    c.moveToPoint({ box.origin.x + 4, box.origin.y + box.size.height - 6 });
    c.addLineToPoint({ box.origin.x + 4, box.origin.y + 4 });
    c.addLineToPoint({ box.origin.x + box.size.width - 6, box.origin.y + 4 });
    c.strokePath();
}

void bioCard(GraphicsContext& c, float w, float h)
{
    roundedBox(c, Rect::make(2, 2, w - 4, h - 4), 8, rgb(255, 250, 230), rgb(200, 180, 140), 2);
    c.setStrokeColor(rgb(190, 215, 235));
    c.setLineWidth(1);
    // Writing lines stop 6 points before the bottom. A card 142 high gets seven, from 36 to 132.
    // They end at 0.62 of the width, leaving the right part of the card blank.
    for (float y = 36; y < h - 6; y += 16) {
        c.beginPath();
        c.moveToPoint({ 30, y });
        c.addLineToPoint({ w * 0.62f, y });
        c.strokePath();
    }
    c.setFillColor(rgb(220, 80, 80));
    c.fillEllipseInRect(Rect::make(w * 0.5f - 5, 4, 10, 10));
}

void rewardWindow(GraphicsContext& c, float w, float h)
{
    roundedBox(c, Rect::make(2, 2, w - 4, h - 4), 12, rgb(120, 80, 170, 0.92f), rgb(255, 215, 80), 3);
}

void beach(GraphicsContext& c, float w, float h)
{
    verticalBands(c, w, h, rgb(100, 190, 240), rgb(170, 225, 250), 8);
    hillLine(c, w, h * 0.62f, h * 0.04f, 4, rgb(60, 150, 210), h);
    // The sand is painted over the sea, which until then fills the picture down to its foot, so
    // the shore is simply the sand's wavy top.
    hillLine(c, w, h * 0.8f, h * 0.03f, 2, rgb(240, 220, 160), h);
    c.setFillColor(rgb(255, 220, 80));
    // Width and height both come from h to keep the sun round. At 96 high it ends near 34, clear
    // of the sea's highest crest near 56.
    c.fillEllipseInRect(Rect::make(w * 0.8f, h * 0.1f, h * 0.25f, h * 0.25f));
}

void mountain(GraphicsContext& c, float w, float h)
{
    verticalBands(c, w, h, rgb(120, 170, 220), rgb(200, 225, 245), 8);
    c.setFillColor(rgb(120, 120, 140));
    c.beginPath();
    c.moveToPoint({ w * 0.1f, h });
    c.addLineToPoint({ w * 0.45f, h * 0.2f });
    c.addLineToPoint({ w * 0.8f, h });
    c.closePath();
    c.fillPath();
    c.setFillColor(rgb(255, 255, 255));
    c.beginPath();
    // The cap's lower corners are picked to lie on the two slopes: at 0.38 of the height the
    // rock's edges are at about 0.371 and 0.529 of the width. Moving the peak or the rock's feet
    // means working these out again.
    c.moveToPoint({ w * 0.37f, h * 0.38f });
    c.addLineToPoint({ w * 0.45f, h * 0.2f });
    c.addLineToPoint({ w * 0.53f, h * 0.38f });
    c.closePath();
    c.fillPath();
    // Painted last so the green hills hide the straight foot of the rock.
    hillLine(c, w, h * 0.88f, h * 0.04f, 2, rgb(100, 170, 80), h);
}

// A locomotive side on: boiler, cab, chimney and wheels in the train's colours.
void locomotive(GraphicsContext& c, float w, float h, Color body, Color trim)
{
    // The boiler and the cab both end at 0.68 of the height, and the wheels painted after them
    // start at 0.6, so they overlap the body's lower edge.
    roundedBox(c, Rect::make(w * 0.12f, h * 0.38f, w * 0.52f, h * 0.3f), h * 0.1f, body, trim, 2);
    roundedBox(c, Rect::make(w * 0.6f, h * 0.18f, w * 0.28f, h * 0.5f), 4, body, trim, 2);
    c.setFillColor(rgb(250, 245, 220));
    c.fillRect(Rect::make(w * 0.66f, h * 0.26f, w * 0.16f, h * 0.16f));
    c.setFillColor(trim);
    c.fillRect(Rect::make(w * 0.2f, h * 0.14f, w * 0.09f, h * 0.26f));
    for (float x : { 0.18f, 0.4f, 0.66f }) {
        c.setFillColor(rgb(50, 50, 55));
        c.fillEllipseInRect(Rect::make(w * x, h * 0.6f, h * 0.28f, h * 0.28f));
        c.setFillColor(rgb(200, 200, 205));
        // The hub is centred by an offset of half the difference in size, (0.28 - 0.1) / 2 = 0.09
        // of h. The wheel's size and this offset go together.
        c.fillEllipseInRect(Rect::make(w * x + h * 0.09f, h * 0.69f, h * 0.1f, h * 0.1f));
    }
}

// Rows give the name, the single-scale width and height, and the painter. Several painters use
// fixed point distances for insets and line spacing, so changing a size here can alter how many
// lines fit or where a pointer sits, not just the scale.
std::vector<ContentPicture> pictures()
{
    return {
        { "Trains_Background", 480, 320, screenBackground },
        { "Trains_Tunnel", 480, 60, tunnelRow },
        { "Trains_TunnelPiece", 30, 60, [](GraphicsContext& c, float w, float h) { endCap(c, w, h, true); } },
        { "Trains_TunnelPiece2", 30, 60, [](GraphicsContext& c, float w, float h) { endCap(c, w, h, false); } },
        { "Trains_RollingHillsTile", 64, 32, hillsTile },
        { "Trains_TrackTile", 32, 16, trackTile },
        { "Trains_Base", 480, 33, panel },
        { "Trains_Title", 40, 40, titleBanner },
        { "Trains_Journeys", 60, 60, journeys },
        { "Icon_ArrowUp", 32, 32, [](GraphicsContext& c, float w, float h) { arrow(c, w, h, true); } },
        { "Icon_ArrowDown", 32, 32, [](GraphicsContext& c, float w, float h) { arrow(c, w, h, false); } },
        { "MissionComplete", 200, 70, missionComplete },
        { "PostFrame", 112, 196, postFrame },
        { "Icon_Mission", 40, 40, missionIcon },
        { "Icon_TimeMini", 16, 16, clock },
        { "Badge_Page", 48, 28, pageBadge },
        { "Badge_PetBookDream", 42, 24, tapBadge },
        { "Icon_CheckMarkLarge", 83, 83,
            [](GraphicsContext& c, float w, float h) { checkMark(c, w, h, rgb(70, 180, 80)); } },
        { "Icon_CheckMarkYellow", 83, 83,
            [](GraphicsContext& c, float w, float h) { checkMark(c, w, h, rgb(250, 200, 40)); } },
        { "PetBook_Corkboard", 64, 64, cork },
        { "PetBook_Blue", 464, 272, bluePage },
        { "PetBook_Banner", 300, 36, banner },
        { "PetBook_WoodPanel_1", 150, 70, [](GraphicsContext& c, float w, float h) { woodPanel(c, w, h, true); } },
        { "PetBook_WoodPanel_2", 150, 70, [](GraphicsContext& c, float w, float h) { woodPanel(c, w, h, false); } },
        { "PetBook_PetHead_Box", 56, 56, [](GraphicsContext& c, float w, float h) { headBox(c, w, h, false); } },
        { "PetBook_PetHead_Box_Selected", 56, 56,
            [](GraphicsContext& c, float w, float h) { headBox(c, w, h, true); } },
        { "PetBook_Pet_Window", 92, 92, petWindow },
        { "PetBook_Pet_Window_2", 300, 96, dreamWindow },
        { "PetBook_CheckBox", 56, 56, checkBox },
        { "PetBook_BioCard", 300, 142, bioCard },
        { "PetBook_DreamReward_Window", 300, 131, rewardWindow },
        { "PetBook_Backdrop_Beach", 300, 96, beach },
        { "PetBook_Backdrop_Mountain", 300, 96, mountain },
        { "Store_Icon_train_steam", 110, 80,
            [](GraphicsContext& c, float w, float h) { locomotive(c, w, h, rgb(60, 130, 80), rgb(30, 60, 40)); } },
        { "Store_Icon_train_express", 110, 80,
            [](GraphicsContext& c, float w, float h) { locomotive(c, w, h, rgb(210, 60, 60), rgb(110, 30, 30)); } },
    };
}

} // namespace trainscreenart

namespace ContentTrainScreenArt {

// Taking the names from the table that writeUIAssets walks means the two cannot drift apart when a
// row is added or renamed.
std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(trainscreenart::pictures());
}

platform::Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    for (const ContentPicture& picture : trainscreenart::pictures()) {
        // Both sizes of one picture are written before the next begins, so the returned list
        // alternates between the two folders. The paths in it are relative to packDir.
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            // An error leaves at once, without the names gathered so far, and files already
            // written remain on disk.
            if (platform::Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentTrainScreenArt
