/*
 * Draws the loot icons, the coin burst's spark and the celebration screens' pictures, and serves
 * them in three ways. sampleLootPainter() paints a loot frame straight into a texture,
 * writeUIAssets() writes the interface pictures at two scales, and writeBundleFiles() writes the
 * spark with the particle settings that name it. The drawing functions take only a context and a
 * size, so one coin serves the texture, the reward line and the pet book. They paint from back to
 * front, mostly in fractions of w and h, with y growing downwards.
 */
#include "ContentLootArt.h"

#include "ContentPictures.h"

#include "platform/foundation/FileUtil.h"
#include "platform/ui/GraphicsContext.h"

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <span>

using namespace platform;

namespace fs = std::filesystem;

namespace {

using LootDrawing = std::function<void(GraphicsContext&, float w, float h)>;

// Channels run from 0 to 255 and alpha from 0 to 1, opaque unless given. Nothing is clamped here.
Color lootRGB(int r, int g, int b, float a = 1)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a };
}

// Stacks a shadow, a rim and a face. The rim spans 0.06 to 0.9 of the size and the face 0.16 to
// 0.8, leaving a ring 0.1 wide and room for the shadow at the lower right. The disc's centre is
// therefore 0.48, not 0.5, and symbols placed on it should allow for that.
void lootDisc(GraphicsContext& c, float w, float h, const Color& rim, const Color& face)
{
    c.setFillColor(lootRGB(0, 0, 0, 0.25f));
    c.fillEllipseInRect(Rect::make(w * 0.1f, h * 0.14f, w * 0.84f, h * 0.84f));
    c.setFillColor(rim);
    c.fillEllipseInRect(Rect::make(w * 0.06f, h * 0.06f, w * 0.84f, h * 0.84f));
    c.setFillColor(face);
    c.fillEllipseInRect(Rect::make(w * 0.16f, h * 0.16f, w * 0.64f, h * 0.64f));
}

// A five-pointed star (no text: the town's texture is drawn without fonts).
void lootStar(GraphicsContext& c, float cx, float cy, float r, const Color& colour)
{
    c.setFillColor(colour);
    c.beginPath();
    for (int i = 0; i < 10; ++i) {
        // Corners alternate between the tips and the notches: with r = 10 the odd ones sit at 4.5.
        const float radius = i % 2 ? r * 0.45f : r;
        // Starts at minus 90 degrees, which is straight up with y growing downwards, and turns 36
        // degrees per corner.
        const float angle = -std::numbers::pi_v<float> / 2 + float(i) * std::numbers::pi_v<float> / 5;
        Point p { cx + radius * std::cos(angle), cy + radius * std::sin(angle) };
        if (i == 0)
            c.moveToPoint(p);
        else
            c.addLineToPoint(p);
    }
    c.fillPath();
}

void coin(GraphicsContext& c, float w, float h)
{
    lootDisc(c, w, h, lootRGB(196, 136, 20), lootRGB(255, 210, 60));
    c.setFillColor(lootRGB(220, 160, 30));
    // The inner ring spans 0.3 to 0.66, which centres it on the disc's 0.48.
    c.fillEllipseInRect(Rect::make(w * 0.3f, h * 0.3f, w * 0.36f, h * 0.36f));
    c.setFillColor(lootRGB(255, 245, 190));
    c.fillEllipseInRect(Rect::make(w * 0.24f, h * 0.22f, w * 0.14f, h * 0.1f));
}

void gem(GraphicsContext& c, float w, float h)
{
    // A cut diamond with a light facet: the level-up screen's ornament.
    c.setFillColor(lootRGB(0, 0, 0, 0.25f));
    c.beginPath();
    c.moveToPoint({ w * 0.54f, h * 0.96f });
    c.addLineToPoint({ w * 0.96f, h * 0.42f });
    c.addLineToPoint({ w * 0.78f, h * 0.18f });
    c.addLineToPoint({ w * 0.3f, h * 0.18f });
    c.addLineToPoint({ w * 0.12f, h * 0.42f });
    c.fillPath();
    c.setFillColor(lootRGB(235, 110, 25));
    c.beginPath();
    c.moveToPoint({ w * 0.5f, h * 0.9f });
    c.addLineToPoint({ w * 0.92f, h * 0.36f });
    c.addLineToPoint({ w * 0.74f, h * 0.1f });
    c.addLineToPoint({ w * 0.26f, h * 0.1f });
    c.addLineToPoint({ w * 0.08f, h * 0.36f });
    c.fillPath();
    c.setFillColor(lootRGB(255, 200, 140));
    c.beginPath();
    c.moveToPoint({ w * 0.26f, h * 0.1f });
    c.addLineToPoint({ w * 0.5f, h * 0.36f });
    c.addLineToPoint({ w * 0.08f, h * 0.36f });
    c.fillPath();
}

// A carrot, the hard currency, on its side like the money bar's: a shadow, the orange root
// with a light stripe and its green leaves.
void carrot(GraphicsContext& c, float w, float h)
{
    // Only lays down the path. The caller sets the colour and fills, so one outline serves for
    // both the offset shadow and the root itself.
    auto root = [&](float dx, float dy) {
        c.beginPath();
        c.moveToPoint({ w * 0.3f + dx, h * 0.22f + dy });
        c.addQuadCurveToPoint({ w * 0.62f + dx, h * 0.12f + dy }, { w * 0.8f + dx, h * 0.4f + dy });
        c.addLineToPoint({ w * 0.16f + dx, h * 0.94f + dy });
        c.closePath();
    };
    c.setFillColor(lootRGB(0, 0, 0, 0.25f));
    root(w * 0.04f, h * 0.05f);
    c.fillPath();
    c.setFillColor(lootRGB(240, 120, 20));
    root(0, 0);
    c.fillPath();
    c.setFillColor(lootRGB(255, 190, 120));
    c.beginPath();
    c.moveToPoint({ w * 0.36f, h * 0.3f });
    c.addLineToPoint({ w * 0.46f, h * 0.32f });
    c.addLineToPoint({ w * 0.24f, h * 0.74f });
    c.closePath();
    c.fillPath();
    c.setStrokeColor(lootRGB(50, 160, 40));
    c.setLineWidth(w * 0.09f);
    c.setLineCap(LineCap::Round);
    c.beginPath();
    for (float dx : { -0.14f, 0.0f, 0.14f }) {
        c.moveToPoint({ w * 0.62f, h * 0.24f });
        // The leaves share a foot and fan out to 0.66, 0.8 and 0.94 of the width. The outer tips
        // end lower, at 0.13 of the height against 0.06 for the middle one.
        c.addLineToPoint({ w * (0.8f + dx), h * (0.06f + std::abs(dx) * 0.5f) });
    }
    c.strokePath();
}

void experience(GraphicsContext& c, float w, float h)
{
    lootDisc(c, w, h, lootRGB(40, 110, 190), lootRGB(110, 190, 250));
    lootStar(c, w * 0.48f, h * 0.5f, w * 0.26f, lootRGB(255, 255, 255));
}

void pet(GraphicsContext& c, float w, float h)
{
    lootDisc(c, w, h, lootRGB(190, 60, 120), lootRGB(250, 150, 200));
    // A paw: a pad and four toes.
    c.setFillColor(lootRGB(120, 30, 70));
    c.fillEllipseInRect(Rect::make(w * 0.32f, h * 0.44f, w * 0.3f, h * 0.24f));
    // The outer two toes sit lower than the inner two. Comparing floats for equality works because
    // the loop's values come from the very same literals; a changed position must be changed in
    // the test as well.
    for (float x : { 0.24f, 0.36f, 0.5f, 0.62f })
        c.fillEllipseInRect(Rect::make(w * x, h * (x == 0.24f || x == 0.62f ? 0.32f : 0.24f), w * 0.1f, h * 0.12f));
}

void tree(GraphicsContext& c, float w, float h)
{
    lootDisc(c, w, h, lootRGB(50, 120, 40), lootRGB(170, 225, 120));
    c.setFillColor(lootRGB(110, 70, 30));
    c.fillRect(Rect::make(w * 0.43f, h * 0.5f, w * 0.1f, h * 0.22f));
    c.setFillColor(lootRGB(40, 140, 50));
    // The crown reaches down to 0.58 of the height and the trunk starts at 0.5, so the crown has
    // to be painted second to hide the trunk's top.
    c.fillEllipseInRect(Rect::make(w * 0.28f, h * 0.22f, w * 0.4f, h * 0.36f));
}

// Maps a texture frame's name to its drawing. Note that "Loot_Gem" shows the carrot, while gem()
// serves only the level-up screen's diamond. The map is built on first use and then kept, because
// the painters from sampleLootPainter() hold references to its entries.
const std::map<std::string, LootDrawing>& lootDrawings()
{
    static const std::map<std::string, LootDrawing> drawings {
        { "Loot_Coin", coin },
        { "Loot_Gem", carrot },
        { "Loot_XP", experience },
        { "Loot_Pet", pet },
        { "Loot_Tree", tree },
    };
    return drawings;
}

// A soft golden spark: bright in the middle, fading out.
void spark(GraphicsContext& c, float w, float h)
{
    auto gradient = Gradient::gradientWithColors(
        { lootRGB(255, 255, 220), lootRGB(255, 200, 40, 0.8f), lootRGB(255, 170, 0, 0) }, { 0, 0.4f, 1 });
    // The fade is complete at half the width, so a square picture keeps clear corners.
    c.drawRadialGradient(*gradient, { w / 2, h / 2 }, 0, { w / 2, h / 2 }, w / 2, 0);
}

std::string plistReal(const char* key, double value)
{
    char line[160];
    // %g drops trailing zeros, so 24 is written as 24 and 0.1 as 0.1. The key goes in without XML
    // escaping, so it must hold no markup characters, and a line longer than the buffer would be
    // cut short.
    std::snprintf(line, sizeof line, "  <key>%s</key><real>%g</real>\n", key, value);
    return line;
}

std::string coinExplosionPlist()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                       "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                       "<plist version=\"1.0\">\n<dict>\n";
    // A short burst: up to 24 particles from an emitter that runs for 0.1. One sent straight up at
    // 140 against a gravity of -320 turns after about 0.44 of its 0.6 lifespan, so it begins to
    // fall while it shrinks and fades out. The blend pair is the usual one for colours already
    // multiplied by alpha.
    const std::pair<const char*, double> values[] = {
        { "maxParticles", 24 }, { "duration", 0.1 }, { "emitterType", 0 }, { "angle", 90 }, { "angleVariance", 70 },
        { "speed", 140 }, { "speedVariance", 50 }, { "gravityx", 0 }, { "gravityy", -320 }, { "radialAcceleration", 0 },
        { "tangentialAcceleration", 0 }, { "particleLifespan", 0.6 }, { "particleLifespanVariance", 0.2 },
        { "startParticleSize", 14 }, { "startParticleSizeVariance", 4 }, { "finishParticleSize", 4 },
        { "startColorRed", 1 }, { "startColorGreen", 0.9 }, { "startColorBlue", 0.3 }, { "startColorAlpha", 1 },
        { "finishColorRed", 1 }, { "finishColorGreen", 0.7 }, { "finishColorBlue", 0.1 }, { "finishColorAlpha", 0 },
        { "sourcePositionVariancex", 4 }, { "sourcePositionVariancey", 4 }, { "blendFuncSource", 1 }, // GL_ONE
        { "blendFuncDestination", 771 }, // GL_ONE_MINUS_SRC_ALPHA
    };
    for (const auto& [key, value] : values)
        text += plistReal(key, value);
    // The texture's name has to match the "coin_spark" picture that writeBundleFiles() writes.
    text += "  <key>textureFileName</key><string>coin_spark.png</string>\n</dict>\n</plist>\n";
    return text;
}

// ---- the celebration screens

void balloon(GraphicsContext& c, float w, float h, const Color& colour)
{
    c.setStrokeColor(lootRGB(90, 90, 90));
    c.setLineWidth(1);
    c.beginPath();
    // The string starts at 0.72 of the height and the balloon, painted over it, ends at 0.74, so
    // the two join without a gap.
    c.moveToPoint({ w / 2, h * 0.72f });
    c.addLineToPoint({ w / 2 + 2, h });
    c.strokePath();
    c.setFillColor(colour);
    c.fillEllipseInRect(Rect::make(w * 0.08f, 0, w * 0.84f, h * 0.74f));
    c.setFillColor(lootRGB(255, 255, 255, 0.45f));
    c.fillEllipseInRect(Rect::make(w * 0.24f, h * 0.08f, w * 0.2f, h * 0.16f));
}

void panel(GraphicsContext& c, float w, float h, const Color& fill, const Color& rim, float radius)
{
    c.setFillColor(rim);
    c.beginPath();
    c.addRoundedRect(Rect::make(0, 0, w, h), radius);
    c.fillPath();
    c.setFillColor(fill);
    c.beginPath();
    // The rim is what shows around a fill set in by 4 points on each side: a 360 by 90 panel gets
    // a 352 by 82 fill. The inset is fixed, so a panel must be larger than 8 points each way, and
    // its radius at least 2.
    c.addRoundedRect(Rect::make(4, 4, w - 8, h - 8), radius - 2);
    c.fillPath();
}

void starRow(GraphicsContext& c, float w, float h)
{
    // Stars are as tall as the row and 1.6 heights apart. At height 14 the centres are 7, 29.4 and
    // so on, giving 16 stars in 360 points and 19 in 420. The test looks at a star's centre, not
    // its right edge, so check the last star when choosing another width.
    for (float x = h / 2; x < w; x += h * 1.6f)
        lootStar(c, x, h / 2, h / 2, lootRGB(250, 200, 40));
}

void sun(GraphicsContext& c, float w, float h)
{
    // Half the shorter side, so the rays fit a picture that is not square: 120 by 110 gives 55.
    const float cx = w / 2, cy = h / 2, r = std::min(w, h) / 2;
    c.setFillColor(lootRGB(255, 220, 90, 0.7f));
    c.beginPath();
    for (int i = 0; i < 24; ++i) {
        // 24 corners, 15 degrees apart, make 12 rays whose notches lie at 0.55 of the radius. The
        // disc painted afterwards has a radius of 0.5, so it stays just inside them.
        const float radius = i % 2 ? r * 0.55f : r;
        const float angle = float(i) * std::numbers::pi_v<float> / 12;
        Point p { cx + radius * std::cos(angle), cy + radius * std::sin(angle) };
        if (i == 0)
            c.moveToPoint(p);
        else
            c.addLineToPoint(p);
    }
    c.fillPath();
    c.setFillColor(lootRGB(255, 236, 150));
    c.fillEllipseInRect(Rect::make(cx - r * 0.5f, cy - r * 0.5f, r, r));
}

void ribbon(GraphicsContext& c, float w, float h)
{
    c.setFillColor(lootRGB(200, 60, 70));
    c.beginPath();
    c.moveToPoint({ 0, h * 0.2f });
    c.addLineToPoint({ w * 0.12f, h * 0.2f });
    c.addLineToPoint({ w * 0.12f, h });
    c.addLineToPoint({ 0, h });
    c.addLineToPoint({ w * 0.05f, h * 0.6f });
    c.fillPath();
    c.beginPath();
    c.moveToPoint({ w, h * 0.2f });
    c.addLineToPoint({ w * 0.88f, h * 0.2f });
    c.addLineToPoint({ w * 0.88f, h });
    c.addLineToPoint({ w, h });
    c.addLineToPoint({ w * 0.95f, h * 0.6f });
    c.fillPath();
    c.setFillColor(lootRGB(235, 85, 95));
    c.beginPath();
    // Covers the inner ends of both tails, which reach 0.12 in from each side while the band
    // starts at 0.08. Painted first, it would have the tails lying over it.
    c.addRoundedRect(Rect::make(w * 0.08f, 0, w * 0.84f, h * 0.8f), 6);
    c.fillPath();
    for (float x : { 0.2f, 0.5f, 0.8f })
        lootStar(c, w * x, h * 0.4f, h * 0.22f, lootRGB(255, 230, 120));
}

void hand(GraphicsContext& c, float w, float h)
{
    c.setFillColor(lootRGB(250, 215, 180));
    c.fillEllipseInRect(Rect::make(w * 0.2f, h * 0.4f, w * 0.6f, h * 0.55f));
    // The fingers reach down to 0.54 of the height and the palm begins at 0.4, so the shapes merge
    // into one hand.
    for (int i = 0; i < 4; ++i)
        c.fillEllipseInRect(Rect::make(w * (0.18f + 0.16f * float(i)), h * 0.08f, w * 0.14f, h * 0.46f));
    c.fillEllipseInRect(Rect::make(w * 0.74f, h * 0.42f, w * 0.22f, h * 0.16f));
}

void bunnyBalloons(GraphicsContext& c, float w, float h)
{
    const Color colours[] = { lootRGB(90, 190, 90), lootRGB(240, 200, 50), lootRGB(220, 70, 70) };
    for (int i = 0; i < 3; ++i) {
        c.saveGState();
        // Each balloon gets its own saved state, otherwise the shifts would add up. The middle one
        // hangs 6 points lower, and the bunny is painted afterwards, in front of the third.
        c.translateCTM(w * (0.18f + 0.22f * float(i)), float(i % 2) * 6);
        balloon(c, w * 0.24f, h * 0.6f, colours[i]);
        c.restoreGState();
    }
    c.setFillColor(lootRGB(250, 245, 235));
    c.fillEllipseInRect(Rect::make(w * 0.62f, h * 0.55f, w * 0.22f, h * 0.4f));
    c.fillEllipseInRect(Rect::make(w * 0.64f, h * 0.3f, w * 0.06f, h * 0.3f));
    c.fillEllipseInRect(Rect::make(w * 0.76f, h * 0.3f, w * 0.06f, h * 0.3f));
}

// The single list behind uiAssetNames() and writeUIAssets(). Sizes are in points, and names carry
// no folder or extension because the writer adds both.
std::vector<ContentPicture> celebrationPictures()
{
    return {
        // The reward lines' icons (the loot's own pictures, as interface images).
        { "Loot_Coin", 33, 33, coin },
        { "Loot_Gem", 33, 33, carrot },
        { "Loot_XP", 33, 33, experience },
        // A pet's all-dreams prize when it has no partner: the reward's kind of money.
        { "PetBook_Reward_SoftCurrency", 60, 60, coin },
        { "PetBook_Reward_HardCurrency", 60, 60, carrot },
        { "PetBook_Reward_Xp", 60, 60, experience },
        { "Levelup_BalloonGreen", 36, 50, [](auto& c, float w, float h) { balloon(c, w, h, lootRGB(90, 190, 90)); } },
        { "Levelup_BalloonYellow", 36, 50, [](auto& c, float w, float h) { balloon(c, w, h, lootRGB(240, 200, 50)); } },
        { "Levelup_BalloonRed", 36, 50, [](auto& c, float w, float h) { balloon(c, w, h, lootRGB(220, 70, 70)); } },
        { "Levelup_BalloonBlue", 36, 50, [](auto& c, float w, float h) { balloon(c, w, h, lootRGB(70, 140, 230)); } },
        { "Levelup_BunnyBalloons", 150, 110, bunnyBalloons },
        { "Levelup_Title", 200, 44, ribbon },
        { "Levelup_Diamond", 48, 48, gem },
        { "Levelup_Hand", 56, 56, hand },
        { "Levelup_StarRow", 360, 14, starRow },
        { "Levelup_StarRow_Long", 420, 14, starRow },
        { "Levelup_SunLarge", 120, 110, sun },
        { "Levelup_Background1", 360, 90,
            [](auto& c, float w, float h) { panel(c, w, h, lootRGB(250, 240, 215), lootRGB(200, 170, 120), 10); } },
        { "Levelup_Background2", 360, 90,
            [](auto& c, float w, float h) { panel(c, w, h, lootRGB(245, 235, 205), lootRGB(190, 160, 110), 10); } },
        { "Popup_Window", 368, 268,
            [](auto& c, float w, float h) { panel(c, w, h, lootRGB(70, 150, 210), lootRGB(30, 90, 150), 14); } },
        { "Popup_Large", 384, 276,
            [](auto& c, float w, float h) { panel(c, w, h, lootRGB(250, 245, 230), lootRGB(200, 180, 140), 16); } },
    };
}

} // namespace

namespace content {

// Returns an empty function for a name that has no loot drawing, so test the result before calling
// it.
RigPartPainter sampleLootPainter(const std::string& frameName)
{
    auto found = lootDrawings().find(frameName);
    if (found == lootDrawings().end())
        return {};
    const LootDrawing& drawing = found->second;
    // The captured reference leads to the entry in the static map, not to anything local, so the
    // painter stays valid after this function returns.
    return [&drawing](std::vector<uint8_t>& rgba, uint32_t textureWidth, uint32_t x, uint32_t y, uint32_t width,
               uint32_t height) {
        // Draws on a bitmap of the frame's own size, so a shape that runs over the edge cannot
        // spill into neighbouring frames.
        auto context = GraphicsContext::bitmapContext(width, height, 1);
        drawing(*context, float(width), float(height));
        // Copies into the frame's place, stepping by whole texture rows. With a texture 256 wide,
        // a frame at x 10, y 2 starts at byte (2 * 256 + 10) * 4 = 2088, and each row is 1024
        // bytes further. The frame must lie inside the texture, as nothing here checks it.
        context->copyPremultipliedRGBA(
            0, 0, width, height, &rgba[(size_t(y) * textureWidth + x) * 4], size_t(textureWidth) * 4);
    };
}

} // namespace content

namespace ContentLootArt {

Expected<std::vector<std::string>> writeBundleFiles(const fs::path& bundleDir)
{
    // The spark goes first, and if it fails the settings that refer to it are not written.
    Expected<std::vector<std::string>> written
        = writeBundlePictures({ ContentPicture { "coin_spark", 16, 16, spark } }, bundleDir);
    if (!written)
        return written;
    // Held in a named variable because the span below only points into its characters, which must
    // last until the write is done.
    const std::string plist = coinExplosionPlist();
    if (Expected<void> done = writeFileAtomically(bundleDir / kCoinExplosionFile,
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(plist.data()), plist.size()));
        !done)
        return done.error();
    written->push_back(kCoinExplosionFile);
    return written;
}

std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(celebrationPictures());
}

Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    for (const ContentPicture& picture : celebrationPictures()) {
        // Each picture is written twice, so "Levelup_Hand" at 56 points becomes 56 pixels wide in
        // the plain folder and 112 in the retina one. The first failure ends the run and leaves
        // the earlier files in place.
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            if (Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentLootArt
