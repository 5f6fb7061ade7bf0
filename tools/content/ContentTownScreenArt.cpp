/*
 * Draws the town screen's placeholder pictures in code and writes each one as two PNG files, at
 * single and at double scale. The table returned by pictures() ties a file name and a size to a
 * painter that takes the context, the width and the height. Painters place shapes mostly as
 * fractions of that size, with y growing downwards, and paint from back to front, so the order of
 * calls decides what covers what. Both public functions build the same table again, so a new
 * picture needs a painter and one row.
 */
#include "ContentTownScreenArt.h"

#include "ContentPictures.h"

#include "platform/ui/GraphicsContext.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace platform;

namespace fs = std::filesystem;

namespace townscreenart {

constexpr float kPi = std::numbers::pi_v<float>;

// The channels run from 0 to 255 and are divided down to 0..1, while the alpha is already 0..1.
// The float casts matter: integer division would turn every channel below 255 into 0. Nothing is
// clamped, so callers keep to the ranges.
Color rgb(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

// A puffy cloud filling the rectangle: overlapping circles over a flat base.
void cloudShape(GraphicsContext& c, const Rect& r, Color fill)
{
    c.setFillColor(fill);
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    c.fillEllipseInRect(Rect::make(x, y + h * 0.35f, w * 0.45f, h * 0.6f));
    c.fillEllipseInRect(Rect::make(x + w * 0.2f, y, w * 0.5f, h * 0.8f));
    c.fillEllipseInRect(Rect::make(x + w * 0.5f, y + h * 0.2f, w * 0.5f, h * 0.75f));
    // The base ends at 0.95 of the height (0.6 + 0.35), level with the two outer puffs (0.35 + 0.6
    // and 0.2 + 0.75), so the cloud gets a flat foot. Moving one of the three means moving the
    // others.
    c.fillRect(Rect::make(x + w * 0.15f, y + h * 0.6f, w * 0.7f, h * 0.35f));
}

// The pet book's corner cloud stands on the screen's bottom edge: its outer shape runs past
// the picture's foot, so its base and lower puffs are cut off by that edge instead of
// ending a few points above it with the town showing underneath.
void clouds(GraphicsContext& c, float w, float h)
{
    // With the foot at 0.95 of the shape, this one ends at 0.06 + 1.06 * 0.95, about 1.07 of the
    // picture's height, which is past its lower edge. The inner shape ends at about 0.86.
    cloudShape(c, Rect::make(0, h * 0.06f, w, h * 1.06f), rgb(255, 255, 255, 0.92f));
    cloudShape(c, Rect::make(w * 0.08f, h * 0.18f, w * 0.84f, h * 0.72f), rgb(236, 246, 255, 1));
}

// The menu's long cloud: the opened tool bar's options and their labels stand on it, so
// its lower band is solid from end to end and puffs run along its whole top.
void longCloudShape(GraphicsContext& c, const Rect& r, Color fill)
{
    c.setFillColor(fill);
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    c.beginPath();
    c.addRoundedRect(Rect::make(x, y + h * 0.4f, w, h * 0.6f), h * 0.25f);
    c.fillPath();
    // Wider clouds get more puffs, and the minimum of 3 also keeps the division by puffs - 1 below
    // from reaching zero. The menu's 270 x 76 picture gives 5 puffs for the outer shape (270 /
    // 71.44 * 1.4 = 5.29) and 6 for the inner one (5.87).
    const int puffs = std::max(3, int(std::lround(w / h * 1.4f)));
    for (int i = 0; i < puffs; ++i) {
        const float size = h * (i % 2 ? 0.7f : 0.85f);
        // Centres are spread evenly from 0.4 h inside the left end to 0.4 h inside the right end,
        // so the end puffs, up to 0.425 h in radius, stay almost within the rectangle.
        const float centre = x + h * 0.4f + (w - h * 0.8f) * float(i) / float(puffs - 1);
        // Large and small puffs all stand on the line at 0.85 h, which lies inside the band that
        // starts at 0.4 h, so their undersides are hidden and just their tops vary, at 0 and 0.15
        // h.
        c.fillEllipseInRect(Rect::make(centre - size * 0.5f, y + h * 0.85f - size, size, size));
    }
}

void menuClouds(GraphicsContext& c, float w, float h)
{
    longCloudShape(c, Rect::make(0, h * 0.06f, w, h * 0.94f), rgb(255, 255, 255, 0.92f));
    longCloudShape(c, Rect::make(h * 0.1f, h * 0.2f, w - h * 0.2f, h * 0.8f), rgb(236, 246, 255, 1));
}

// A round badge button: a coloured disc with a white rim and a soft shine.
void disc(GraphicsContext& c, float w, float h, Color colour)
{
    // The rim is stroked centred on this edge. Its width of 0.06 w puts half outside, so it ends
    // 0.03 w from the canvas edge and is not cut.
    Rect r = Rect::make(w * 0.06f, h * 0.06f, w * 0.88f, h * 0.88f);
    c.setFillColor(colour);
    c.fillEllipseInRect(r);
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.06f);
    c.strokeEllipseInRect(r);
    c.setFillColor(Color { 1, 1, 1, 0.25f });
    c.fillEllipseInRect(Rect::make(w * 0.22f, h * 0.14f, w * 0.56f, h * 0.3f));
}

void menuLines(GraphicsContext& c, float w, float h, bool open)
{
    disc(c, w, h, rgb(80, 170, 90));
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineCap(LineCap::Round);
    c.setLineWidth(w * 0.08f);
    c.beginPath();
    // Either branch only adds separate lines to one path, which the single stroke after them
    // draws: a cross when open, three bars when not.
    if (open) {
        c.moveToPoint({ w * 0.33f, h * 0.33f });
        c.addLineToPoint({ w * 0.67f, h * 0.67f });
        c.moveToPoint({ w * 0.67f, h * 0.33f });
        c.addLineToPoint({ w * 0.33f, h * 0.67f });
    } else {
        for (float y : { 0.34f, 0.5f, 0.66f }) {
            c.moveToPoint({ w * 0.3f, h * y });
            c.addLineToPoint({ w * 0.7f, h * y });
        }
    }
    c.strokePath();
}

void petBook(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(240, 150, 60));
    c.setFillColor(rgb(255, 250, 235));
    // The pages end at 0.49 and begin again at 0.51, and the strip of disc left between them
    // serves as the spine.
    c.fillRect(Rect::make(w * 0.26f, h * 0.3f, w * 0.23f, h * 0.4f));
    c.fillRect(Rect::make(w * 0.51f, h * 0.3f, w * 0.23f, h * 0.4f));
    // a paw on the right page
    c.setFillColor(rgb(170, 90, 40));
    c.fillEllipseInRect(Rect::make(w * 0.56f, h * 0.5f, w * 0.13f, h * 0.11f));
    for (float x : { 0.55f, 0.61f, 0.67f })
        c.fillEllipseInRect(Rect::make(w * x, h * 0.41f, w * 0.05f, h * 0.06f));
}

void shop(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(60, 140, 210));
    c.setFillColor(rgb(255, 255, 255));
    c.fillRect(Rect::make(w * 0.3f, h * 0.42f, w * 0.4f, h * 0.3f));
    c.setFillColor(rgb(230, 70, 70));
    // Four pieces of 0.12 laid side by side cover 0.26 to 0.74, so the awning overhangs the 0.3 to
    // 0.7 wall by 0.04 on each side.
    for (int i = 0; i < 4; ++i)
        c.fillRect(Rect::make(w * (0.26f + 0.12f * float(i)), h * 0.3f, w * 0.12f, h * 0.12f));
    c.setFillColor(rgb(120, 70, 30));
    c.fillRect(Rect::make(w * 0.45f, h * 0.55f, w * 0.1f, h * 0.17f));
}

void gift(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(200, 80, 170));
    c.setFillColor(rgb(255, 220, 90));
    c.fillRect(Rect::make(w * 0.28f, h * 0.42f, w * 0.44f, h * 0.3f));
    c.fillRect(Rect::make(w * 0.25f, h * 0.34f, w * 0.5f, h * 0.1f));
    c.setFillColor(rgb(220, 50, 60));
    c.fillRect(Rect::make(w * 0.46f, h * 0.34f, w * 0.08f, h * 0.38f));
    c.fillEllipseInRect(Rect::make(w * 0.36f, h * 0.24f, w * 0.13f, h * 0.12f));
    c.fillEllipseInRect(Rect::make(w * 0.51f, h * 0.24f, w * 0.13f, h * 0.12f));
}

void hammer(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(230, 180, 40));
    c.setStrokeColor(rgb(130, 80, 30));
    c.setLineCap(LineCap::Round);
    c.setLineWidth(w * 0.09f);
    c.beginPath();
    c.moveToPoint({ w * 0.34f, h * 0.7f });
    c.addLineToPoint({ w * 0.58f, h * 0.42f });
    c.strokePath();
    c.setFillColor(rgb(110, 110, 120));
    c.saveGState();
    // The origin moves to the head's centre first, so the rotation turns the head in place. The
    // rectangle is therefore given around (0, 0), and the saved state is restored afterwards.
    c.translateCTM(w * 0.6f, h * 0.38f);
    c.rotateCTM(-kPi / 4);
    c.fillRect(Rect::make(-w * 0.16f, -h * 0.07f, w * 0.32f, h * 0.14f));
    c.restoreGState();
}

void gear(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(130, 130, 150));
    c.setFillColor(rgb(255, 255, 255));
    const Point centre { w / 2, h / 2 };
    for (int i = 0; i < 8; ++i) {
        float angle = float(i) * kPi / 4;
        // Saving and restoring around each tooth keeps the 45 degree turns from adding up, since
        // each angle is counted from zero.
        c.saveGState();
        c.translateCTM(centre.x, centre.y);
        c.rotateCTM(angle);
        c.fillRect(Rect::make(-w * 0.05f, -h * 0.3f, w * 0.1f, h * 0.12f));
        c.restoreGState();
    }
    // The hub has a radius of 0.22 and the teeth reach from 0.18 to 0.3, so they are rooted in it
    // and stick out by 0.08.
    c.fillEllipseInRect(Rect::make(w * 0.28f, h * 0.28f, w * 0.44f, h * 0.44f));
    // The hole is not cut out but painted in the disc's own colour, so the two colours have to
    // change together.
    c.setFillColor(rgb(130, 130, 150));
    c.fillEllipseInRect(Rect::make(w * 0.42f, h * 0.42f, w * 0.16f, h * 0.16f));
}

void sell(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(240, 190, 40));
    c.setFillColor(rgb(255, 240, 150));
    c.fillEllipseInRect(Rect::make(w * 0.3f, h * 0.3f, w * 0.4f, h * 0.4f));
    c.setStrokeColor(rgb(170, 120, 10));
    c.setLineWidth(w * 0.06f);
    c.beginPath();
    c.moveToPoint({ w * 0.5f, h * 0.36f });
    c.addLineToPoint({ w * 0.5f, h * 0.64f });
    c.strokePath();
}

void rotate(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(70, 150, 220));
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.08f);
    c.setLineCap(LineCap::Round);
    c.beginPath();
    // The arc's ends are at 36 and 288 degrees, about (0.66, 0.62) and (0.56, 0.31) of the
    // picture. The arrowhead filled below stands on the right, between those ends.
    c.addArc({ w / 2, h / 2 }, w * 0.2f, kPi * 0.2f, kPi * 1.6f, false);
    c.strokePath();
    c.setFillColor(rgb(255, 255, 255));
    c.beginPath();
    c.moveToPoint({ w * 0.66f, h * 0.36f });
    c.addLineToPoint({ w * 0.78f, h * 0.5f });
    c.addLineToPoint({ w * 0.56f, h * 0.52f });
    c.closePath();
    c.fillPath();
}

void tick(GraphicsContext& c, float w, float h, Color colour)
{
    disc(c, w, h, colour);
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.1f);
    c.setLineCap(LineCap::Round);
    c.setLineJoin(LineJoin::Round);
    c.beginPath();
    c.moveToPoint({ w * 0.3f, h * 0.52f });
    c.addLineToPoint({ w * 0.45f, h * 0.66f });
    c.addLineToPoint({ w * 0.7f, h * 0.36f });
    c.strokePath();
}

void cancel(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(220, 70, 60));
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.1f);
    c.setLineCap(LineCap::Round);
    c.beginPath();
    c.moveToPoint({ w * 0.34f, h * 0.34f });
    c.addLineToPoint({ w * 0.66f, h * 0.66f });
    c.moveToPoint({ w * 0.66f, h * 0.34f });
    c.addLineToPoint({ w * 0.34f, h * 0.66f });
    c.strokePath();
}

// A Hoplin: a round bunny face with long ears.
void bunny(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(250, 245, 240));
    c.setStrokeColor(rgb(120, 100, 90));
    c.setLineWidth(w * 0.03f);
    // Ears come before the face because they reach down to 0.5 while the face starts at 0.36: the
    // face then covers their lower ends and outlines.
    for (float x : { 0.28f, 0.56f }) {
        Rect ear = Rect::make(w * x, h * 0.04f, w * 0.16f, h * 0.46f);
        c.fillEllipseInRect(ear);
        c.strokeEllipseInRect(ear);
    }
    Rect face = Rect::make(w * 0.16f, h * 0.36f, w * 0.68f, h * 0.58f);
    c.fillEllipseInRect(face);
    c.strokeEllipseInRect(face);
    c.setFillColor(rgb(240, 160, 170));
    for (float x : { 0.32f, 0.6f })
        c.fillEllipseInRect(Rect::make(w * x, h * 0.1f, w * 0.08f, h * 0.3f));
    c.setFillColor(rgb(40, 30, 30));
    c.fillEllipseInRect(Rect::make(w * 0.34f, h * 0.55f, w * 0.08f, h * 0.1f));
    c.fillEllipseInRect(Rect::make(w * 0.58f, h * 0.55f, w * 0.08f, h * 0.1f));
    c.setFillColor(rgb(240, 130, 150));
    c.fillEllipseInRect(Rect::make(w * 0.46f, h * 0.68f, w * 0.08f, h * 0.06f));
}

// The tool bar's button frames are shadowed: they draw their image only inside the bounds
// inset by 4.5 points on each side and clip the rest, so a disc reaching the canvas edge
// would lose its sides and keep its white rim in the corners. These icons leave that margin
// clear.
template <typename Draw> auto toolBarIcon(Draw draw)
{
    // The painter is captured by value because the returned function is stored in the table and
    // called long after toolBarIcon has returned.
    return [draw](GraphicsContext& c, float w, float h) {
        // On a 56 point icon this is 5 points a side, just over the 4.5 that get clipped. The
        // painter still receives the full size, and the transform shrinks its output to 46 / 56.
        constexpr float kMargin = 5.0f / 56;
        c.saveGState();
        c.translateCTM(w * kMargin, h * kMargin);
        c.scaleCTM(1 - 2 * kMargin, 1 - 2 * kMargin);
        draw(c, w, h);
        c.restoreGState();
    };
}

// Each row holds the file name without its extension, the width and height at single scale, and
// the painter. The row order is also the order in which files are written and their names
// returned.
std::vector<ContentPicture> pictures()
{
    return {
        { "HUD_Clouds_BottomLeft", 130, 92, clouds },
        { "HUD_Clouds_Menu", 270, 76, menuClouds },
        { "Icon_Menu_1", 54, 54, [](GraphicsContext& c, float w, float h) { menuLines(c, w, h, false); } },
        { "Icon_Menu_2", 54, 54, [](GraphicsContext& c, float w, float h) { menuLines(c, w, h, true); } },
        { "Icon_PetBook", 60, 60, petBook },
        { "Icon_Shop", 56, 56, toolBarIcon(shop) },
        { "Icon_Gift", 56, 56, toolBarIcon(gift) },
        { "Icon_Edit", 56, 56, toolBarIcon(hammer) },
        { "Icon_Settings", 56, 56, toolBarIcon(gear) },
        { "Icon_SellButton", 40, 40, sell },
        { "Icon_RotateButton", 40, 40, rotate },
        { "Icon_CheckButtonLarge", 56, 56,
            [](GraphicsContext& c, float w, float h) { tick(c, w, h, rgb(70, 180, 80)); } },
        { "UI_EditMode_OK", 40, 40, [](GraphicsContext& c, float w, float h) { tick(c, w, h, rgb(70, 180, 80)); } },
        { "UI_EditMode_Cancel", 40, 40, cancel },
        { "Icon_PopupBunny", 58, 58, bunny },
    };
}

} // namespace townscreenart

namespace ContentTownScreenArt {

std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(townscreenart::pictures());
}

platform::Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    // The table is a temporary that the loop itself keeps alive, so the reference to each row
    // stays valid for the whole body.
    for (const ContentPicture& picture : townscreenart::pictures()) {
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            // The first failure ends the run and its error replaces the list of names. Files
            // written before it stay in the folder, as nothing here removes them.
            if (platform::Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentTownScreenArt
