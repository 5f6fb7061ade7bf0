/*
 * Paints a fixed set of small pictures with vector calls and saves each as a PNG in two sizes. The
 * table in pictures() ties an asset name and size to a drawing function, and both public functions
 * walk it, so a new row is listed and written with no other change. The drawing functions set
 * colours, line widths and caps on the context and do not put them back, so each sets what it
 * needs before it paints. Later paint covers earlier paint, so the order of calls is the stacking
 * order.
 */
#include "ContentSettingsArt.h"

#include "ContentPictures.h"

#include "platform/ui/GraphicsContext.h"

#include <cmath>

using namespace platform;

namespace fs = std::filesystem;

namespace settingsart {

// The casts make the division a float one; whole-number division would turn each channel below 255
// into 0. A channel of 51 becomes 0.2.
Color rgb(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

void roundedFill(GraphicsContext& c, const Rect& r, float radius, Color fill)
{
    c.setFillColor(fill);
    c.beginPath();
    c.addRoundedRect(r, radius);
    c.fillPath();
}

// A round button face: a coloured disc with a white rim.
void disc(GraphicsContext& c, float w, float h, Color colour)
{
    // The rim is stroked centred on this ellipse's edge, so half its width falls outside. At w =
    // 32 the inset is 1.92 and the rim reaches 0.96 beyond the ellipse, which keeps it inside the
    // picture.
    Rect r = Rect::make(w * 0.06f, h * 0.06f, w * 0.88f, h * 0.88f);
    c.setFillColor(colour);
    c.fillEllipseInRect(r);
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.06f);
    c.strokeEllipseInRect(r);
}

// Callers draw this last, so that the bar lies over the white symbol.
void slash(GraphicsContext& c, float w, float h)
{
    c.setStrokeColor(rgb(200, 30, 30));
    c.setLineCap(LineCap::Round);
    c.setLineWidth(w * 0.1f);
    c.beginPath();
    c.moveToPoint({ w * 0.24f, h * 0.24f });
    c.addLineToPoint({ w * 0.76f, h * 0.76f });
    c.strokePath();
}

void note(GraphicsContext& c, float w, float h, bool on)
{
    disc(c, w, h, on ? rgb(80, 170, 90) : rgb(150, 150, 150));
    c.setFillColor(rgb(255, 255, 255));
    c.fillEllipseInRect(Rect::make(w * 0.28f, h * 0.56f, w * 0.2f, h * 0.16f));
    c.fillEllipseInRect(Rect::make(w * 0.56f, h * 0.5f, w * 0.2f, h * 0.16f));
    // Each stem shares its right edge with its note head: 0.43 + 0.05 and 0.28 + 0.2 both give
    // 0.48, and the other pair gives 0.76. The beam below runs from 0.43 to 0.76 to join them, so
    // move these numbers together.
    c.fillRect(Rect::make(w * 0.43f, h * 0.28f, w * 0.05f, h * 0.36f));
    c.fillRect(Rect::make(w * 0.71f, h * 0.22f, w * 0.05f, h * 0.36f));
    c.fillRect(Rect::make(w * 0.43f, h * 0.22f, w * 0.33f, h * 0.08f));
    if (!on)
        slash(c, w, h);
}

void speaker(GraphicsContext& c, float w, float h, bool on)
{
    disc(c, w, h, on ? rgb(60, 140, 210) : rgb(150, 150, 150));
    c.setFillColor(rgb(255, 255, 255));
    // The box ends at 0.4 while the cone starts at 0.38; the overlap leaves no seam between them.
    c.fillRect(Rect::make(w * 0.26f, h * 0.4f, w * 0.14f, h * 0.2f));
    c.beginPath();
    c.moveToPoint({ w * 0.38f, h * 0.4f });
    c.addLineToPoint({ w * 0.56f, h * 0.26f });
    c.addLineToPoint({ w * 0.56f, h * 0.74f });
    c.addLineToPoint({ w * 0.38f, h * 0.6f });
    c.closePath();
    c.fillPath();
    if (on) {
        c.setStrokeColor(rgb(255, 255, 255));
        c.setLineWidth(w * 0.05f);
        c.beginPath();
        // The sound wave is centred on the cone's mouth and opens to the right, about 46 degrees
        // to either side.
        c.addArc({ w * 0.56f, h * 0.5f }, w * 0.16f, -0.8f, 0.8f, false);
        c.strokePath();
    } else {
        slash(c, w, h);
    }
}

void toggle(GraphicsContext& c, float w, float h, bool on)
{
    roundedFill(c, Rect::make(0, 0, w, h), h / 2, on ? rgb(80, 180, 80) : rgb(140, 140, 140));
    c.setFillColor(rgb(255, 255, 255));
    // The knob keeps a margin of 2 all round. In the 40 by 20 picture it is 16 wide and starts at
    // 22 when on, at 2 when off.
    const float knob = h - 4;
    c.fillEllipseInRect(Rect::make(on ? w - knob - 2 : 2, 2, knob, knob));
    // A tick on the side the knob left (the art draws no text: the texts are the game's).
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(h * 0.12f);
    c.beginPath();
    if (on) {
        c.moveToPoint({ w * 0.18f, h * 0.5f });
        c.addLineToPoint({ w * 0.28f, h * 0.66f });
        c.addLineToPoint({ w * 0.44f, h * 0.34f });
    } else {
        // 6.3 is just over a full turn (about 6.283), so the ring closes.
        c.addArc({ w * 0.72f, h * 0.5f }, h * 0.2f, 0, 6.3f, false);
    }
    c.strokePath();
}

void woodPanel(GraphicsContext& c, float w, float h)
{
    roundedFill(c, Rect::make(0, 0, w, h), 14, rgb(120, 78, 40));
    roundedFill(c, Rect::make(6, 6, w - 12, h - 12), 10, rgb(168, 112, 62));
    c.setStrokeColor(rgb(140, 92, 50));
    c.setLineWidth(2);
    // The grain lines stop short of the bottom rim: a panel 308 high gets 13 of them, the last at
    // 288, and one 282 high gets 12, the last at 266.
    for (float y = 24; y < h - 12; y += 22) {
        c.beginPath();
        c.moveToPoint({ 10, y });
        c.addLineToPoint({ w - 10, y });
        c.strokePath();
    }
}

void questFrame(GraphicsContext& c, float w, float h)
{
    roundedFill(c, Rect::make(0, 0, w, h), 8, rgb(214, 190, 150));
    roundedFill(c, Rect::make(3, 3, w - 6, h - 6), 6, rgb(252, 244, 226));
}

void socialTitle(GraphicsContext& c, float w, float h)
{
    roundedFill(c, Rect::make(0, 0, w, h), h / 2, rgb(40, 130, 200));
    // Two friends side by side.
    c.setFillColor(rgb(255, 255, 255));
    // Only the centres follow the width; heads and shoulders are sized by the height, so a wider
    // title moves the friends apart without stretching them.
    for (float x : { 0.38f, 0.62f }) {
        c.fillEllipseInRect(Rect::make(w * x - h * 0.14f, h * 0.14f, h * 0.28f, h * 0.28f));
        c.fillEllipseInRect(Rect::make(w * x - h * 0.26f, h * 0.46f, h * 0.52f, h * 0.4f));
    }
}

void gift(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(220, 60, 90));
    c.fillRect(Rect::make(w * 0.14f, h * 0.36f, w * 0.72f, h * 0.54f));
    c.setFillColor(rgb(240, 90, 120));
    c.fillRect(Rect::make(w * 0.1f, h * 0.26f, w * 0.8f, h * 0.14f));
    c.setFillColor(rgb(255, 220, 80));
    // The ribbon runs from the lid's top at 0.26 to the box's bottom at 0.9, so it must follow
    // both fills.
    c.fillRect(Rect::make(w * 0.45f, h * 0.26f, w * 0.1f, h * 0.64f));
    c.fillEllipseInRect(Rect::make(w * 0.28f, h * 0.08f, w * 0.22f, h * 0.2f));
    c.fillEllipseInRect(Rect::make(w * 0.5f, h * 0.08f, w * 0.22f, h * 0.2f));
}

void checkMark(GraphicsContext& c, float w, float h, Color colour)
{
    c.setStrokeColor(colour);
    c.setLineCap(LineCap::Round);
    c.setLineWidth(w * 0.16f);
    c.beginPath();
    c.moveToPoint({ w * 0.18f, h * 0.52f });
    c.addLineToPoint({ w * 0.42f, h * 0.76f });
    c.addLineToPoint({ w * 0.84f, h * 0.24f });
    c.strokePath();
}

// A circular arrow: an open ring with an arrowhead at its end, so that it reads as "again"
// rather than as a letter.
void refresh(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(60, 140, 210));
    const float r = w * 0.22f;
    const Point centre { w / 2, h / 2 };
    const float start = 0.5f;
    // From 0.5 to 4.9 radians the ring covers about 252 degrees, and the gap left over makes room
    // for the head.
    const float end = 4.9f;
    c.setStrokeColor(rgb(255, 255, 255));
    c.setFillColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.1f);
    c.beginPath();
    c.addArc(centre, r, start, end, false);
    c.strokePath();
    // The head points along the ring where it ends.
    const float tipAngle = end + 0.35f;
    // The tip lies 0.35 radians past the stroke's end, about 2.5 at w = 32, while the head reaches
    // about 8.4 back from it, so head and ring overlap.
    const Point tip { centre.x + r * std::cos(tipAngle), centre.y + r * std::sin(tipAngle) };
    // A quarter turn added to the tip's angle gives the ring's tangent, in the direction the arc
    // was drawn. The two back corners lie half a radian to either side of it.
    const float heading = tipAngle + 1.5708f;
    const float size = w * 0.3f;
    c.beginPath();
    c.moveToPoint(tip);
    c.addLineToPoint({ tip.x - size * std::cos(heading - 0.5f), tip.y - size * std::sin(heading - 0.5f) });
    c.addLineToPoint({ tip.x - size * std::cos(heading + 0.5f), tip.y - size * std::sin(heading + 0.5f) });
    c.closePath();
    c.fillPath();
}

void playerNetwork(GraphicsContext& c, float w, float h)
{
    disc(c, w, h, rgb(110, 80, 170));
    c.setFillColor(rgb(255, 255, 255));
    c.fillEllipseInRect(Rect::make(w * 0.38f, h * 0.22f, w * 0.24f, h * 0.24f));
    c.fillEllipseInRect(Rect::make(w * 0.26f, h * 0.5f, w * 0.48f, h * 0.3f));
}

std::vector<ContentPicture> pictures()
{
    // Functions that take just the context and the size stand in the table directly; those with a
    // further argument need a lambda to fix it.
    return {
        { "Icon_MusicOn", 32, 32, [](GraphicsContext& c, float w, float h) { note(c, w, h, true); } },
        { "Icon_MusicOff", 32, 32, [](GraphicsContext& c, float w, float h) { note(c, w, h, false); } },
        { "Icon_SoundOn", 32, 32, [](GraphicsContext& c, float w, float h) { speaker(c, w, h, true); } },
        { "Icon_SoundOff", 32, 32, [](GraphicsContext& c, float w, float h) { speaker(c, w, h, false); } },
        { "Settings_On", 40, 20, [](GraphicsContext& c, float w, float h) { toggle(c, w, h, true); } },
        { "Settings_Off", 40, 20, [](GraphicsContext& c, float w, float h) { toggle(c, w, h, false); } },
        { "Quests_WoodPanel", 400, 308, woodPanel },
        { "Gifting_WoodPanel", 400, 282, woodPanel },
        { "Quests_Frame", 360, 60, questFrame },
        { "SocialTitle", 160, 44, socialTitle },
        { "Icon_GiftMini", 20, 20, gift },
        { "Icon_CheckMark", 36, 36,
            [](GraphicsContext& c, float w, float h) { checkMark(c, w, h, rgb(60, 160, 60)); } },
        { "Icon_CheckMarkWhiteMini", 16, 16,
            [](GraphicsContext& c, float w, float h) { checkMark(c, w, h, rgb(255, 255, 255)); } },
        { "Icon_RefreshButton", 32, 32, refresh },
        { "Icon_GameCenter", 32, 32, playerNetwork },
    };
}

} // namespace settingsart

namespace ContentSettingsArt {

std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(settingsart::pictures());
}

// The first failure ends the run and returns its error without the list; files written before it
// stay on disk.
platform::Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    for (const ContentPicture& picture : settingsart::pictures()) {
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            // The name is kept relative to the pack, as in "ui_assets/Icon_GiftMini.png", and
            // joined to packDir only for writing.
            std::string name = std::string(folder) + picture.name + ".png";
            if (platform::Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentSettingsArt
