/*
 * Draws the check-in screen's pictures with vector shapes and writes each one as a PNG at two
 * scales. A single table pairs every asset name and point size with a drawing function, and both
 * public functions read that table, so a new entry reaches the name list and the written files
 * together. The drawing functions paint back to front on one graphics context, where later shapes
 * cover earlier ones. Colours and line width stay set on the context between calls, and some
 * shapes rely on what the previous one left there.
 */
#include "ContentCheckinArt.h"

#include "ContentPictures.h"

#include "platform/ui/GraphicsContext.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace fs = std::filesystem;

// A named namespace: the unity build puts this file beside the other picture files.
namespace checkinart {

constexpr float kPi = std::numbers::pi_v<float>;

// Channels run from 0 to 255 but alpha from 0 to 1, so a 70% white is rgb(255, 255, 255, 0.7f).
// Nothing is clamped here.
Color rgb(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

// Leaves its fill colour, edge colour and line width set on the context. Callers that stroke
// afterwards without setting a width draw with the one passed here.
void ellipse(GraphicsContext& c, Rect r, Color fill, Color edge, float line)
{
    c.beginPath();
    c.addEllipseInRect(r);
    c.setFillColor(fill);
    c.setStrokeColor(edge);
    c.setLineWidth(line);
    c.drawPath(PathDrawingMode::FillStroke);
}

// A meadow under a sky with a brown sign board on the left (where the subtitle sits) and
// the portal's hole in the middle.
void backdrop(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(120, 196, 240));
    c.fillRect(Rect::make(0, 0, w, h));
    c.setFillColor(rgb(255, 255, 255, 0.7f));
    // Each cloud is two overlapping ellipses, with s scaling both their size and the shift between
    // them. At 480 x 320 the first puff is 57.6 x 22.4 points at (297.6, 19.2).
    for (auto [x, y, s] : { std::tuple { 0.62f, 0.06f, 1.0f }, std::tuple { 0.82f, 0.12f, 0.7f } }) {
        c.fillEllipseInRect(Rect::make(w * x, h * y, w * 0.12f * s, h * 0.07f * s));
        c.fillEllipseInRect(Rect::make(w * (x + 0.05f * s), h * (y - 0.03f), w * 0.1f * s, h * 0.09f * s));
    }
    c.setFillColor(rgb(110, 180, 80));
    c.beginPath();
    c.moveToPoint(Point { 0, h * 0.45f });
    // The curve only reaches halfway to its control point: the hilltop lies at 0.39 of the height,
    // midway between 0.45 and 0.33.
    c.addQuadCurveToPoint(Point { w * 0.5f, h * 0.33f }, Point { w, h * 0.45f });
    c.addLineToPoint(Point { w, h });
    c.addLineToPoint(Point { 0, h });
    c.closePath();
    c.fillPath();
    c.setFillColor(rgb(90, 155, 65));
    c.fillRect(Rect::make(0, h * 0.66f, w, h * 0.34f));
    // The sign board: the screen's subtitle stands at (75, 50), 80 x 40 points, and the
    // board leaves room round it.
    c.setFillColor(rgb(110, 70, 40));
    // The post is painted before the board, whose lower edge at 98 covers the post's top at 97.
    // Both are centred on x = 115, so they have to move together.
    c.fillRect(Rect::make(112, 97, 6, 63));
    // The portal: a burrow in a mound of earth, its rim lit from above, the hole's back
    // wall in shadow and its front lip lighter, tufts of grass at its sides.
    const float holeX = w * 0.5f, holeY = h * 0.58f;
    // From here the burrow is built in fixed points around its centre, (240, 185.6) at 480 x 320.
    // Another picture size would move it but not resize it.
    ellipse(c, Rect::make(holeX - 50, holeY - 7, 100, 36), rgb(150, 104, 62), rgb(104, 70, 40), 2);
    c.setFillColor(rgb(178, 132, 84));
    c.fillEllipseInRect(Rect::make(holeX - 44, holeY - 5, 88, 16));
    ellipse(c, Rect::make(holeX - 36, holeY + 1, 72, 20), rgb(74, 48, 28), rgb(92, 62, 36), 2);
    c.setFillColor(rgb(38, 24, 14));
    // The dark hole is smaller than the ellipse under it and set towards its top: 1 point of that
    // ellipse shows behind, 5 at each side and 7 in front, which makes the front lip look thicker.
    c.fillEllipseInRect(Rect::make(holeX - 31, holeY + 2, 62, 12));
    c.setFillColor(rgb(84, 150, 58));
    for (float side : { -1.0f, 1.0f }) {
        // The tufts stand on the mound's left and right ends, 50 points from the centre, and hide
        // its tips. Both have the same shape; the sign only moves them.
        const float x = holeX + side * 50;
        c.beginPath();
        c.moveToPoint(Point { x - 7, holeY + 22 });
        c.addLineToPoint(Point { x - 4, holeY + 8 });
        c.addLineToPoint(Point { x, holeY + 19 });
        c.addLineToPoint(Point { x + 3, holeY + 6 });
        c.addLineToPoint(Point { x + 7, holeY + 22 });
        c.closePath();
        c.fillPath();
    }
    c.beginPath();
    // With the subtitle spanning 75 to 155 across and 50 to 90 down, this leaves 12 points at each
    // side, 6 above and 8 below.
    c.addRoundedRect(Rect::make(63, 44, 104, 54), 4);
    c.setFillColor(rgb(150, 100, 60));
    c.setStrokeColor(rgb(90, 55, 30));
    c.setLineWidth(2);
    c.drawPath(PathDrawingMode::FillStroke);
}

// A pin on a round blue badge.
void checkInPin(GraphicsContext& c, float w, float h, Color badge)
{
    ellipse(c, Rect::make(w * 0.05f, h * 0.05f, w * 0.9f, h * 0.9f), badge, rgb(255, 255, 255), w * 0.06f);
    c.setFillColor(rgb(230, 60, 70));
    c.beginPath();
    // The arc starts at the left end of the pin's head and finishes at the right one. The line
    // then runs down to the tip and closing the path draws the left side.
    c.addArc(Point { w * 0.5f, h * 0.4f }, w * 0.2f, kPi, 0, false);
    c.addLineToPoint(Point { w * 0.5f, h * 0.8f });
    c.closePath();
    c.fillPath();
    c.setFillColor(rgb(255, 255, 255));
    c.fillEllipseInRect(Rect::make(w * 0.42f, h * 0.32f, w * 0.16f, h * 0.16f));
}

// A bunny's head; `extra` draws on top (a letter, a flame...).
void bunny(GraphicsContext& c, float w, float h, Color fur)
{
    c.setLineWidth(w * 0.03f);
    // The ears go first so that the head covers their lower ends: they reach down to 0.48 of the
    // height and the head begins at 0.36. Their centres, 0.37 and 0.63, lie evenly about the
    // middle.
    for (float x : { 0.28f, 0.54f })
        ellipse(c, Rect::make(w * x, h * 0.04f, w * 0.18f, h * 0.44f), fur, rgb(120, 120, 130), w * 0.03f);
    ellipse(c, Rect::make(w * 0.18f, h * 0.36f, w * 0.64f, h * 0.58f), fur, rgb(120, 120, 130), w * 0.03f);
    c.setFillColor(rgb(40, 40, 50));
    c.fillEllipseInRect(Rect::make(w * 0.35f, h * 0.55f, w * 0.08f, h * 0.09f));
    c.fillEllipseInRect(Rect::make(w * 0.57f, h * 0.55f, w * 0.08f, h * 0.09f));
    c.setFillColor(rgb(240, 140, 160));
    c.fillEllipseInRect(Rect::make(w * 0.46f, h * 0.7f, w * 0.08f, h * 0.06f));
}

// The envelope sets no line width of its own: its outline and flap use the 0.03 of the width left
// by the bunny's last ellipse.
void sendBunny(GraphicsContext& c, float w, float h)
{
    bunny(c, w, h, rgb(245, 245, 245));
    // An envelope under its chin.
    c.beginPath();
    c.addRect(Rect::make(w * 0.55f, h * 0.72f, w * 0.4f, h * 0.26f));
    c.setFillColor(rgb(255, 250, 220));
    c.setStrokeColor(rgb(150, 120, 60));
    c.drawPath(PathDrawingMode::FillStroke);
    c.beginPath();
    // The flap is an open V from the two top corners to a point at the envelope's middle, 0.55 +
    // 0.2 = 0.75. It is only stroked, so the envelope's fill stays visible.
    c.moveToPoint(Point { w * 0.55f, h * 0.72f });
    c.addLineToPoint(Point { w * 0.75f, h * 0.86f });
    c.addLineToPoint(Point { w * 0.95f, h * 0.72f });
    c.strokePath();
}

// As with the envelope, the bolt's outline takes its width from the head drawn just before, so the
// bunny has to come first.
void boostBunny(GraphicsContext& c, float w, float h)
{
    bunny(c, w, h, rgb(250, 230, 170));
    // A lightning bolt beside it.
    c.setFillColor(rgb(255, 200, 30));
    c.setStrokeColor(rgb(200, 120, 20));
    c.beginPath();
    c.moveToPoint(Point { w * 0.8f, h * 0.5f });
    c.addLineToPoint(Point { w * 0.66f, h * 0.78f });
    c.addLineToPoint(Point { w * 0.78f, h * 0.78f });
    c.addLineToPoint(Point { w * 0.7f, h * 0.99f });
    c.addLineToPoint(Point { w * 0.96f, h * 0.68f });
    c.addLineToPoint(Point { w * 0.84f, h * 0.68f });
    c.addLineToPoint(Point { w * 0.94f, h * 0.5f });
    c.closePath();
    c.drawPath(PathDrawingMode::FillStroke);
}

// The other game's logo: a raven's head on a purple shield with a "2".
void logo(GraphicsContext& c, float w, float h)
{
    c.beginPath();
    c.moveToPoint(Point { w * 0.1f, h * 0.08f });
    c.addLineToPoint(Point { w * 0.9f, h * 0.08f });
    c.addLineToPoint(Point { w * 0.9f, h * 0.6f });
    // Two mirrored curves narrow the shield from its straight sides to the bottom point at 0.97 of
    // the height. Their end points must match the sides at 0.6, or the outline gets a corner
    // there.
    c.addQuadCurveToPoint(Point { w * 0.9f, h * 0.9f }, Point { w * 0.5f, h * 0.97f });
    c.addQuadCurveToPoint(Point { w * 0.1f, h * 0.9f }, Point { w * 0.1f, h * 0.6f });
    c.closePath();
    c.setFillColor(rgb(110, 60, 150));
    c.setStrokeColor(rgb(255, 220, 90));
    c.setLineWidth(w * 0.05f);
    c.drawPath(PathDrawingMode::FillStroke);
    c.setFillColor(rgb(30, 30, 40));
    c.fillEllipseInRect(Rect::make(w * 0.28f, h * 0.2f, w * 0.44f, h * 0.36f));
    c.setFillColor(rgb(255, 200, 40));
    c.beginPath();
    // The beak's base at 0.68 lies inside the head, which ends at 0.72 of the width, so no gap
    // shows between them.
    c.moveToPoint(Point { w * 0.68f, h * 0.34f });
    c.addLineToPoint(Point { w * 0.86f, h * 0.4f });
    c.addLineToPoint(Point { w * 0.68f, h * 0.46f });
    c.closePath();
    c.fillPath();
    c.setFillColor(rgb(255, 255, 255));
    c.fillEllipseInRect(Rect::make(w * 0.52f, h * 0.3f, w * 0.08f, h * 0.07f));
    c.setStrokeColor(rgb(255, 220, 90));
    c.setLineWidth(w * 0.07f);
    c.beginPath();
    // The "2" is one open stroke: a shallow bow on top, a diagonal down to the left and a flat
    // foot. Closing the path would add a line back up to its start.
    c.moveToPoint(Point { w * 0.38f, h * 0.66f });
    c.addQuadCurveToPoint(Point { w * 0.5f, h * 0.56f }, Point { w * 0.6f, h * 0.66f });
    c.addLineToPoint(Point { w * 0.38f, h * 0.84f });
    c.addLineToPoint(Point { w * 0.62f, h * 0.84f });
    c.strokePath();
}

// The welcome message's panel: a blue board with a light inner panel and a ribbon for the title.
void messagePanel(GraphicsContext& c, float w, float h)
{
    c.beginPath();
    // The 2-point inset is half the 4-point line, so a stroke centred on the path ends at the
    // picture's edge instead of being cut off.
    c.addRoundedRect(Rect::make(2, 2, w - 4, h - 4), 14);
    c.setFillColor(rgb(24, 146, 214));
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(4);
    c.drawPath(PathDrawingMode::FillStroke);
    c.beginPath();
    c.addRoundedRect(Rect::make(w * 0.06f, h * 0.26f, w * 0.88f, h * 0.66f), 10);
    c.setFillColor(rgb(4, 110, 170));
    c.fillPath();
    c.setFillColor(rgb(255, 200, 60));
    // The dots' positions follow the panel's size, but each stays 10 points wide. Subtracting 5
    // centres them, so the first is centred on (40, 33.6) at 400 x 280.
    for (auto [x, y] : { std::pair { 0.1f, 0.12f }, std::pair { 0.86f, 0.14f }, std::pair { 0.9f, 0.85f } })
        c.fillEllipseInRect(Rect::make(w * x - 5, h * y - 5, 10, 10));
}

// A place category's picture: a white-rimmed disc of the category's colour that the
// symbol stands on (the asset is named by the sprite key of the category's skin).
void categoryDisc(GraphicsContext& c, float w, float h, Color colour)
{
    ellipse(c, Rect::make(w * 0.06f, h * 0.06f, w * 0.88f, h * 0.88f), colour, rgb(255, 255, 255), w * 0.05f);
}

// Food: a loaf with three cuts.
void bakeryIcon(GraphicsContext& c, float w, float h)
{
    categoryDisc(c, w, h, rgb(240, 150, 60));
    ellipse(c, Rect::make(w * 0.2f, h * 0.32f, w * 0.6f, h * 0.38f), rgb(200, 120, 50), rgb(120, 60, 20), w * 0.03f);
    c.setStrokeColor(rgb(250, 220, 160));
    c.setLineWidth(w * 0.035f);
    for (float x : { 0.36f, 0.5f, 0.64f }) {
        c.beginPath();
        // Each cut leans right by 0.08 of the width around its x, so at 80 points the first runs
        // from (25.6, 33.6) to (32, 46.4), inside the loaf.
        c.moveToPoint(Point { w * (x - 0.04f), h * 0.42f });
        c.addLineToPoint(Point { w * (x + 0.04f), h * 0.58f });
        c.strokePath();
    }
}

// Shops: a carrot with its leaves.
void carrotStandIcon(GraphicsContext& c, float w, float h)
{
    categoryDisc(c, w, h, rgb(90, 170, 230));
    c.setFillColor(rgb(80, 170, 60));
    for (float x : { 0.38f, 0.5f, 0.62f })
        c.fillEllipseInRect(Rect::make(w * (x - 0.06f), h * 0.16f, w * 0.12f, h * 0.24f));
    // Painted over the leaves, which reach down to 0.4 of the height while the carrot starts at
    // 0.36; the overlap hides their round ends.
    c.beginPath();
    c.moveToPoint(Point { w * 0.32f, h * 0.36f });
    c.addLineToPoint(Point { w * 0.68f, h * 0.36f });
    c.addLineToPoint(Point { w * 0.5f, h * 0.86f });
    c.closePath();
    c.setFillColor(rgb(245, 130, 30));
    c.fillPath();
}

// Parks: a round tree.
void treeIcon(GraphicsContext& c, float w, float h)
{
    categoryDisc(c, w, h, rgb(150, 210, 110));
    c.setFillColor(rgb(120, 75, 35));
    c.fillRect(Rect::make(w * 0.45f, h * 0.5f, w * 0.1f, h * 0.3f));
    // The crown comes after the trunk and hides its top, from 0.5 down to about 0.62 of the
    // height.
    ellipse(c, Rect::make(w * 0.24f, h * 0.16f, w * 0.52f, h * 0.46f), rgb(50, 150, 60), rgb(30, 100, 40), w * 0.03f);
}

// Culture: a fountain's basin and its jet.
void fountainIcon(GraphicsContext& c, float w, float h)
{
    categoryDisc(c, w, h, rgb(180, 150, 220));
    ellipse(c, Rect::make(w * 0.2f, h * 0.58f, w * 0.6f, h * 0.2f), rgb(170, 170, 185), rgb(110, 110, 125), w * 0.03f);
    // The water's edge has the fill's own colour and no width, so it shows no outline against the
    // basin.
    ellipse(c, Rect::make(w * 0.28f, h * 0.6f, w * 0.44f, h * 0.1f), rgb(90, 170, 235), rgb(90, 170, 235), 0);
    c.setStrokeColor(rgb(90, 170, 235));
    c.setLineWidth(w * 0.04f);
    c.beginPath();
    // The two arcs have a radius of 0.1 of the width around 0.4 and 0.6, so they meet at 0.5,
    // where the upright jet is painted over the join.
    c.addArc(Point { w * 0.4f, h * 0.62f }, w * 0.1f, kPi, 2 * kPi, false);
    c.strokePath();
    c.beginPath();
    c.addArc(Point { w * 0.6f, h * 0.62f }, w * 0.1f, kPi, 2 * kPi, false);
    c.strokePath();
    c.setFillColor(rgb(90, 170, 235));
    c.fillRect(Rect::make(w * 0.48f, h * 0.24f, w * 0.04f, h * 0.38f));
}

// Each entry gives the asset name, the size in points and the drawing function. Functions that
// also need a colour are wrapped in a lambda that supplies it. Changing a size rescales the
// drawings made of fractions, but the backdrop's sign and burrow keep their fixed points. The list
// is built anew on each call.
std::vector<ContentPicture> pictures()
{
    return {
        { "Loot_Background", 480, 320, backdrop },
        { "Icon_CheckInMini", 24, 24, [](auto& c, float w, float h) { checkInPin(c, w, h, rgb(40, 140, 210)); } },
        { "Icon_CheckIn", 60, 60, [](auto& c, float w, float h) { checkInPin(c, w, h, rgb(40, 140, 210)); } },
        { "Icon_SendBunny", 56, 56, sendBunny },
        { "Icon_BoostBunny", 56, 56, boostBunny },
        { "Icon_Bunny", 80, 80, [](auto& c, float w, float h) { bunny(c, w, h, rgb(245, 245, 245)); } },
        { "Logo_Ravenquay2Mini", 26, 42, logo },
        { "DM_Welcome_Background", 400, 280, messagePanel },
        // The place categories' pictures in the check-in screen's cells.
        { "bakery", 80, 80, bakeryIcon },
        { "carrot_stand", 80, 80, carrotStandIcon },
        { "tree", 80, 80, treeIcon },
        { "fountain", 80, 80, fountainIcon },
    };
}

} // namespace checkinart

namespace ContentCheckinArt {

std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(checkinart::pictures());
}

// Returns the written paths relative to the pack folder, two per picture in table order. The first
// failure ends the run with its error; files written before it stay on disk and their names are
// not returned.
platform::Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    for (const ContentPicture& picture : checkinart::pictures()) {
        // The folder strings carry their own slash because they are simply joined to the name:
        // "tree" gives "ui_assets/tree.png" at scale 1 and "ui_assets-hd/tree.png" at scale 2.
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            if (platform::Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            // Added only after the write succeeded, so the list never names a file that failed.
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentCheckinArt
