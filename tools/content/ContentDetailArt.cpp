/*
 * Draws small pictures with GraphicsContext calls and saves each one as a PNG at two scales.
 * pictures() is the fixed table that pairs a name and a size with a drawing function, and
 * petHeads() makes further entries of the same type from the definition records. writeUIAssets()
 * joins the two lists and hands each entry to writeContentPicture() once per scale. The drawing
 * functions keep no state between calls and place their shapes from the width and height they are
 * given, largely as fractions of them.
 */
#include "ContentDetailArt.h"

#include "ContentPictures.h"

#include "platform/ui/GraphicsContext.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace fs = std::filesystem;

// A named namespace: the unity build puts this file beside the other picture files.
namespace detailart {

// Channels run from 0 to 255 but alpha from 0 to 1: shade(255, 220, 60) gives about (1, 0.86,
// 0.24, 1). Nothing is clamped here.
Color shade(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

// The stroke is centred on the edge of `r`, so half of `line` falls outside it. Callers leave at
// least that much room, or the picture's border would cut the rim: wood() insets by 1.5 for a line
// of 3.
void box(GraphicsContext& c, Rect r, float radius, Color fill, Color edge, float line)
{
    c.beginPath();
    c.addRoundedRect(r, radius);
    c.setFillColor(fill);
    c.setStrokeColor(edge);
    c.setLineWidth(line);
    c.drawPath(PathDrawingMode::FillStroke);
}

// Planks with a darker rim.
void wood(GraphicsContext& c, float w, float h)
{
    box(c, Rect::make(1.5f, 1.5f, w - 3, h - 3), 8, shade(176, 120, 70), shade(96, 58, 28), 3);
    c.setStrokeColor(shade(140, 92, 50));
    c.setLineWidth(1.5f);
    // At the table's height of 73 the seams fall at about 24.3 and 48.7; the next, at 73, fails
    // the test against 69, so none runs over the bottom rim.
    for (float y = h / 3; y < h - 4; y += h / 3) {
        c.beginPath();
        c.moveToPoint({ 6, y });
        c.addLineToPoint({ w - 6, y });
        c.strokePath();
    }
}

void progressWell(GraphicsContext& c, float w, float h)
{
    // The radius is half the inset box's height, which makes both ends half circles: for a height
    // of 28 the box is 26 high and the radius 13.
    box(c, Rect::make(1, 1, w - 2, h - 2), h / 2 - 1, shade(40, 60, 90), shade(20, 30, 50), 2);
}

void meter(GraphicsContext& c, float w, float h)
{
    box(c, Rect::make(1, 1, w - 2, h - 2), h / 2 - 1, shade(70, 40, 90, 0.9f), shade(40, 20, 50), 2);
}

void light(GraphicsContext& c, float w, float h, bool on)
{
    c.beginPath();
    c.addEllipseInRect(Rect::make(1, 1, w - 2, h - 2));
    c.setFillColor(on ? shade(255, 220, 60) : shade(110, 100, 110));
    c.setStrokeColor(on ? shade(200, 120, 20) : shade(60, 55, 60));
    c.setLineWidth(1.5f);
    c.drawPath(PathDrawingMode::FillStroke);
    if (on) {
        c.setFillColor(Color { 1, 1, 1, 0.7f });
        c.fillEllipseInRect(Rect::make(w * 0.28f, h * 0.2f, w * 0.25f, h * 0.2f));
    }
}

void cloud(GraphicsContext& c, float w, float h)
{
    c.setFillColor(shade(255, 255, 255, 0.95f));
    c.setStrokeColor(shade(150, 160, 190));
    c.setLineWidth(2);
    // Each puff is filled and outlined before the next, so a later one hides the outlines it
    // overlaps. Reordering them changes which inner curves show.
    for (Rect r :
        { Rect::make(w * 0.08f, h * 0.2f, w * 0.5f, h * 0.55f), Rect::make(w * 0.38f, h * 0.08f, w * 0.52f, h * 0.62f),
            Rect::make(w * 0.22f, h * 0.35f, w * 0.6f, h * 0.45f) }) {
        c.beginPath();
        c.addEllipseInRect(r);
        c.drawPath(PathDrawingMode::FillStroke);
    }
    for (Rect r : { Rect::make(w * 0.72f, h * 0.8f, w * 0.1f, h * 0.1f),
             Rect::make(w * 0.84f, h * 0.9f, w * 0.06f, h * 0.07f) }) {
        c.beginPath();
        c.addEllipseInRect(r);
        c.drawPath(PathDrawingMode::FillStroke);
    }
}

void placard(GraphicsContext& c, float w, float h)
{
    box(c, Rect::make(2, 2, w - 4, h - 4), 10, shade(250, 240, 210), shade(150, 100, 50), 3);
}

// A patch of land with a sign post.
void expansions(GraphicsContext& c, float w, float h)
{
    c.beginPath();
    c.moveToPoint({ w * 0.5f, h * 0.3f });
    c.addLineToPoint({ w * 0.95f, h * 0.6f });
    c.addLineToPoint({ w * 0.5f, h * 0.92f });
    c.addLineToPoint({ w * 0.05f, h * 0.6f });
    c.closePath();
    c.setFillColor(shade(120, 190, 90));
    c.setStrokeColor(shade(60, 110, 40));
    c.setLineWidth(2);
    c.drawPath(PathDrawingMode::FillStroke);
    // The post goes over the land and under the board, which hides its top end.
    c.setFillColor(shade(130, 80, 40));
    c.fillRect(Rect::make(w * 0.48f, h * 0.12f, w * 0.04f, h * 0.5f));
    box(c, Rect::make(w * 0.32f, h * 0.08f, w * 0.36f, h * 0.18f), 3, shade(230, 190, 120), shade(130, 80, 40), 1.5f);
}

void glow(GraphicsContext& c, float w, float h)
{
    // The ellipses overlap, so opacity builds up towards the middle: one layer of 0.14 at the rim,
    // all five, about 0.89 together, at the centre. The inset comes from the width alone, which
    // keeps the rings even on a square picture such as the 56 by 56 one in the table.
    for (int ring = 0; ring < 5; ++ring) {
        const float inset = float(ring) * w * 0.06f;
        c.setFillColor(Color { 1, 0.9f, 0.3f, 0.14f + 0.1f * float(ring) });
        c.fillEllipseInRect(Rect::make(inset, inset, w - 2 * inset, h - 2 * inset));
    }
}

void arrow(GraphicsContext& c, float w, float h, bool left)
{
    c.beginPath();
    c.moveToPoint({ left ? w * 0.85f : w * 0.15f, h * 0.1f });
    c.addLineToPoint({ left ? w * 0.15f : w * 0.85f, h * 0.5f });
    c.addLineToPoint({ left ? w * 0.85f : w * 0.15f, h * 0.9f });
    c.closePath();
    c.setFillColor(shade(255, 255, 255));
    c.setStrokeColor(shade(90, 60, 30));
    c.setLineWidth(1.5f);
    c.drawPath(PathDrawingMode::FillStroke);
}

// A ribbon that a badge text sits on: rounded, white-edged, a lighter band along its top.
void ribbon(GraphicsContext& c, float w, float h, Color fill)
{
    box(c, Rect::make(1, 1, w - 2, h - 2), (h - 2) / 2, fill, shade(255, 255, 255), 1.5f);
    c.setFillColor(Color { 1, 1, 1, 0.25f });
    // The band starts and stops where the round ends meet the straight part, so its square corners
    // stay inside the ribbon: at 64 by 18 it runs from x 9 to 55.
    c.fillRect(Rect::make(h / 2, 3, w - h, (h - 6) / 2));
}

// A colour with no entries gives `fallback`; otherwise the three channels are read as 0 to 255 and
// the result is opaque.
Color tone(const platform::Value& colour, Color fallback)
{
    if (colour.dictionaryEntries().empty())
        return fallback;
    return shade(colour["red"].intValue(), colour["green"].intValue(), colour["blue"].intValue());
}

// Scales the three channels and leaves alpha alone, so a see-through colour stays as see-through
// as it was.
Color darker(Color c, float by)
{
    return Color { c.red * by, c.green * by, c.blue * by, c.alpha };
}

// Paints the path the caller has just built, so beginPath() and the shape's points must come
// before the call.
void filledShape(GraphicsContext& c, Color fill, Color edge, float line)
{
    c.setFillColor(fill);
    c.setStrokeColor(edge);
    c.setLineWidth(line);
    c.drawPath(PathDrawingMode::FillStroke);
}

// A pet's head, looking right (the panels mirror it): its species' ears or beak in the
// second colour, the face in the first, an eye and a nose.
void petHead(GraphicsContext& c, float w, float h, const std::string& species, Color face, Color accent)
{
    const Color edge = darker(face, 0.45f);
    const float line = w * 0.04f;
    // Ears and crest are drawn before the face, which then covers their lower ends.
    if (species == "bunny") {
        for (float x : { 0.26f, 0.5f }) {
            c.beginPath();
            c.addEllipseInRect(Rect::make(w * x, h * 0.02f, w * 0.2f, h * 0.5f));
            filledShape(c, face, edge, line);
            c.setFillColor(accent);
            c.fillEllipseInRect(Rect::make(w * (x + 0.05f), h * 0.08f, w * 0.1f, h * 0.36f));
        }
    } else if (species == "cat") {
        for (float x : { 0.16f, 0.56f }) {
            c.beginPath();
            c.moveToPoint({ w * x, h * 0.5f });
            c.addLineToPoint({ w * (x + 0.1f), h * 0.08f });
            c.addLineToPoint({ w * (x + 0.28f), h * 0.42f });
            c.closePath();
            filledShape(c, face, edge, line);
        }
    } else {
        // Birds land here, and so does any species name not tested above; such a pet gets the
        // crest but, failing the "bird" test below, a nose instead of a beak.
        c.beginPath();
        c.addEllipseInRect(Rect::make(w * 0.36f, h * 0.06f, w * 0.14f, h * 0.26f));
        filledShape(c, accent, edge, line);
    }
    c.beginPath();
    c.addEllipseInRect(Rect::make(w * 0.14f, h * 0.3f, w * 0.68f, h * 0.64f));
    filledShape(c, face, edge, line);
    // The beak's base at 0.76 of the width lies inside the face, whose right edge is at 0.82, so
    // no gap shows between them.
    if (species == "bird") {
        c.beginPath();
        c.moveToPoint({ w * 0.76f, h * 0.52f });
        c.addLineToPoint({ w * 0.96f, h * 0.62f });
        c.addLineToPoint({ w * 0.76f, h * 0.72f });
        c.closePath();
        filledShape(c, shade(240, 150, 40), shade(150, 80, 20), line);
    } else {
        c.setFillColor(shade(230, 120, 140));
        c.fillEllipseInRect(Rect::make(w * 0.72f, h * 0.58f, w * 0.1f, h * 0.08f));
    }
    c.setFillColor(shade(30, 25, 30));
    c.fillEllipseInRect(Rect::make(w * 0.56f, h * 0.46f, w * 0.1f, h * 0.12f));
    c.setFillColor(Color { 1, 1, 1, 0.9f });
    c.fillEllipseInRect(Rect::make(w * 0.59f, h * 0.48f, w * 0.035f, h * 0.04f));
}

// The head icon of every pet definition that names one.
std::vector<ContentPicture> petHeads(const platform::Value& definitions, std::vector<std::string>& names)
{
    std::vector<const platform::Value*> pets;
    for (const platform::Value& record : definitions.arrayItems()) {
        // Matching records are gathered first so that their number is known before any name is
        // stored.
        if (record["def_type"].stringValue() == "PetDef" && !record["head_icon"].stringValue().empty())
            pets.push_back(&record);
    }
    names.clear();
    // Each head is built with a c_str() pointer into `names`. Without the reserve, a push_back
    // that reallocates would move the strings and leave the earlier pointers dangling. For the
    // same reason the caller must keep `names` alive and unchanged while it uses the pictures.
    names.reserve(pets.size());
    std::vector<ContentPicture> heads;
    for (const platform::Value* pet : pets) {
        names.push_back((*pet)["head_icon"].stringValue());
        const Color face = tone((*pet)["color_one"], shade(240, 240, 240));
        // Without a second colour the accent follows the face: the default face of 240 gives an
        // accent of 180.
        const Color accent = tone((*pet)["color_two"], darker(face, 0.75f));
        const std::string species = (*pet)["species"].stringValue();
        // The lambda runs after this loop has moved on, so it captures the species and both
        // colours by value.
        heads.push_back({ names.back().c_str(), 56, 56,
            [=](GraphicsContext& c, float w, float h) { petHead(c, w, h, species, face, accent); } });
    }
    return heads;
}

// Each entry holds a name without folder or extension, a width, a height and a drawing function.
// Lambdas fix the extra argument where one function serves several pictures, as light() does for
// two sizes, lit and unlit.
std::vector<ContentPicture> pictures()
{
    return {
        { "HUD_BusinessSelectPanel", 428, 73, wood },
        { "HUD_Detail_Progress_Bar", 190, 28, progressWell },
        { "HUD_DelightMeter", 256, 24, meter },
        { "Light_On", 18, 18, [](auto& c, float w, float h) { light(c, w, h, true); } },
        { "Light_Off", 18, 18, [](auto& c, float w, float h) { light(c, w, h, false); } },
        { "LightMini_On", 12, 12, [](auto& c, float w, float h) { light(c, w, h, true); } },
        { "LightMini_Off", 12, 12, [](auto& c, float w, float h) { light(c, w, h, false); } },
        { "DreamCloud", 96, 72, cloud },
        { "Profile_Frame", 64, 64, placard },
        { "Expansions", 140, 110, expansions },
        { "PetHead_Focus", 56, 56, glow },
        { "Icon_ArrowLeft", 14, 24, [](auto& c, float w, float h) { arrow(c, w, h, true); } },
        { "Icon_ArrowRight", 14, 24, [](auto& c, float w, float h) { arrow(c, w, h, false); } },
        { "Badge_Hurry", 64, 18, [](auto& c, float w, float h) { ribbon(c, w, h, shade(226, 72, 52)); } },
        { "Badge_Dream", 64, 18, [](auto& c, float w, float h) { ribbon(c, w, h, shade(160, 84, 206)); } },
    };
}

} // namespace detailart

namespace ContentDetailArt {

// Lists the fixed table only; the pet heads depend on the definitions, which this function doesn't
// receive.
std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(detailart::pictures());
}

platform::Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir, const platform::Value& definitions)
{
    std::vector<std::string> written;
    // Declared outside the loops because the head pictures point into these strings until the last
    // file is written.
    std::vector<std::string> headNames;
    std::vector<ContentPicture> all = detailart::pictures();
    for (ContentPicture& head : detailart::petHeads(definitions, headNames))
        all.push_back(std::move(head));
    for (const ContentPicture& picture : all) {
        // Light_On, 18 by 18, goes to "ui_assets/Light_On.png" at scale 1 and to
        // "ui_assets-hd/Light_On.png" at scale 2, 36 pixels a side.
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            // The first failure ends the run; files written before it are left in place.
            if (platform::Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentDetailArt
