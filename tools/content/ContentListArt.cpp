/*
 * Draws the frames of a hopping bunny and a twinkling star with vector calls, and builds the list
 * that says which frames each named animation shows and for how long. The frame table binds every
 * picture name to one of two parametrised painters, so a pose is just a pair of numbers. The
 * writer renders that table once per scale, then serialises and compresses the list. Frames and
 * list are tied together only by the name strings, so a rename has to be made in both.
 */
#include "ContentListArt.h"

#include "ContentPictures.h"

#include "base/core/LZip.h"
#include "platform/foundation/FileUtil.h"
#include "platform/ui/GraphicsContext.h"

#include <cmath>
#include <numbers>

using namespace platform;

namespace fs = std::filesystem;

namespace {

constexpr float kListArtPi = std::numbers::pi_v<float>;

// A white bunny seen from the side, its body `lift` (0 to 1) of the way up the picture,
// squashed on landing and stretched in the air.
void bunny(GraphicsContext& c, float w, float h, float lift, float stretch)
{
    float ground = h * 0.92f;
    // Height is multiplied by `stretch` and width divided by it, so the body keeps its area: at
    // 0.85 in a 64 by 64 picture it is about 18.5 high and 37.6 wide.
    float bodyH = h * 0.34f * stretch;
    float bodyW = w * 0.5f / stretch;
    float bodyY = ground - bodyH - lift * h * 0.35f;
    float bodyX = (w - bodyW) / 2;
    // The shadow stays on the ground and narrows as the bunny rises, from 0.5 of the width to
    // 0.34. Its left edge moves in by half the loss, which keeps it centred.
    c.setFillColor(Color { 0, 0, 0, 0.18f });
    c.fillEllipseInRect(
        Rect::make(w * 0.25f + lift * w * 0.08f, ground - h * 0.04f, w * 0.5f - lift * w * 0.16f, h * 0.06f));
    Color fur { 0.98f, 0.97f, 0.95f, 1 };
    Color line { 0.35f, 0.3f, 0.3f, 1 };
    c.setLineWidth(w * 0.025f);
    c.setStrokeColor(line);
    c.setFillColor(fur);
    // Ears, head, body, tail.
    for (float dx : { 0.0f, w * 0.07f }) {
        // The ears are drawn first because the head, filled later, has to cover their lower ends.
        Rect ear = Rect::make(bodyX + bodyW * 0.78f + dx, bodyY - h * 0.3f, w * 0.08f, h * 0.26f);
        c.fillEllipseInRect(ear);
        c.strokeEllipseInRect(ear);
    }
    Rect head = Rect::make(bodyX + bodyW * 0.62f, bodyY - h * 0.1f, w * 0.3f, h * 0.26f);
    Rect body = Rect::make(bodyX, bodyY, bodyW, bodyH);
    Rect tail = Rect::make(bodyX - w * 0.06f, bodyY + bodyH * 0.2f, w * 0.12f, w * 0.12f);
    // The order matters: each fill hides the outline of the part before it where they overlap, so
    // the head ends up in front.
    for (Rect r : { tail, body, head }) {
        c.fillEllipseInRect(r);
        c.strokeEllipseInRect(r);
    }
    c.setFillColor(line);
    c.fillEllipseInRect(Rect::make(
        head.origin.x + head.size.width * 0.62f, head.origin.y + head.size.height * 0.32f, w * 0.04f, w * 0.04f));
    c.setFillColor(Color { 0.95f, 0.55f, 0.65f, 1 });
    c.fillEllipseInRect(
        Rect::make(head.maxX() - w * 0.035f, head.origin.y + head.size.height * 0.55f, w * 0.04f, w * 0.03f));
}

// A four-pointed golden star growing and turning.
void sparkle(GraphicsContext& c, float w, float h, float size, float turn)
{
    // Moving the origin to the centre before rotating makes the star turn about its own middle.
    // The transform is not restored here, so anything drawn afterwards in this context would be
    // shifted and turned too.
    c.translateCTM(w / 2, h / 2);
    c.rotateCTM(turn);
    float outer = std::min(w, h) * 0.48f * size;
    float inner = outer * 0.28f;
    c.beginPath();
    // Eight corners 45 degrees apart alternate between the radii, giving four points. In a 32 by
    // 32 picture at size 0.4, the even corners lie about 6.1 from the centre and the odd ones
    // about 1.7.
    for (int i = 0; i < 8; ++i) {
        float r = i % 2 == 0 ? outer : inner;
        float a = static_cast<float>(i) * kListArtPi / 4;
        Point p { r * std::cos(a), r * std::sin(a) };
        if (i == 0)
            c.moveToPoint(p);
        else
            c.addLineToPoint(p);
    }
    c.closePath();
    c.setFillColor(Color { 1, 0.85f, 0.2f, 1 });
    c.setStrokeColor(Color { 0.8f, 0.5f, 0.05f, 1 });
    c.setLineWidth(std::min(w, h) * 0.03f);
    c.drawPath(PathDrawingMode::FillStroke);
}

std::vector<ContentPicture> listArtFrames()
{
    return {
        { "Hoplin_01", 64, 64, [](GraphicsContext& c, float w, float h) { bunny(c, w, h, 0, 0.85f); } },
        { "Hoplin_02", 64, 64, [](GraphicsContext& c, float w, float h) { bunny(c, w, h, 0.45f, 1.12f); } },
        { "Hoplin_03", 64, 64, [](GraphicsContext& c, float w, float h) { bunny(c, w, h, 1, 1.05f); } },
        { "Hoplin_04", 64, 64, [](GraphicsContext& c, float w, float h) { bunny(c, w, h, 0.4f, 1); } },
        { "Sparkle_01", 32, 32, [](GraphicsContext& c, float w, float h) { sparkle(c, w, h, 0.4f, 0); } },
        { "Sparkle_02", 32, 32, [](GraphicsContext& c, float w, float h) { sparkle(c, w, h, 1, 0.3f); } },
        { "Sparkle_03", 32, 32, [](GraphicsContext& c, float w, float h) { sparkle(c, w, h, 0.6f, 0.6f); } },
    };
}

// `ticks` counts steps of the animation's own frameRate, not seconds; the "hoplin" hop adds up to
// 12 ticks at a rate of 10.
Value listArtFrame(const char* name, int64_t ticks)
{
    return Value::dictionary({ { "name", Value(name) }, { "duration", Value(ticks) } });
}

} // namespace

namespace ContentListArt {

Value uikitAnimations()
{
    return Value::array({
        Value::dictionary({ { "name", Value("hoplin") }, { "frameRate", Value(int64_t(10)) },
            { "frames",
                Value::array({ listArtFrame("Hoplin_01", 3), listArtFrame("Hoplin_02", 2), listArtFrame("Hoplin_03", 3),
                    listArtFrame("Hoplin_04", 2), listArtFrame("Hoplin_01", 2) }) } }),
        // The check-in screen's Hoplin coming out of its pipe and going back in.
        Value::dictionary({ { "name", Value("pipehoplin_anim_enter") }, { "frameRate", Value(int64_t(10)) },
            { "frames",
                Value::array({ listArtFrame("Hoplin_04", 2), listArtFrame("Hoplin_03", 2), listArtFrame("Hoplin_02", 2),
                    listArtFrame("Hoplin_01", 2) }) } }),
        Value::dictionary({ { "name", Value("pipehoplin_anim_exit") }, { "frameRate", Value(int64_t(10)) },
            { "frames",
                Value::array({ listArtFrame("Hoplin_01", 2), listArtFrame("Hoplin_02", 2), listArtFrame("Hoplin_03", 2),
                    listArtFrame("Hoplin_04", 2) }) } }),
        Value::dictionary({ { "name", Value("sparkle") }, { "frameRate", Value(int64_t(12)) },
            { "frames",
                Value::array({ listArtFrame("Sparkle_01", 2), listArtFrame("Sparkle_02", 3),
                    listArtFrame("Sparkle_03", 2), listArtFrame("Sparkle_01", 0) }) } }),
    });
}

// Stops at the first failure and returns its error; files already written stay on disk. Success
// yields 15 names: seven pictures in two folders, plus the list.
Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    for (const ContentPicture& picture : listArtFrames()) {
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            if (Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    std::string text = toJSON(uikitAnimations());
    Expected<std::vector<uint8_t>> packed
        = NSData::deflate(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!packed)
        return packed.error();
    fs::create_directories((packDir / kAnimationsFile).parent_path());
    // The list goes last, after every frame it names. ContentLoadSet::write puts its own list at
    // this path only if no file exists there, so one written here beforehand is kept.
    if (Expected<void> done = writeFileAtomically(packDir / kAnimationsFile, *packed); !done)
        return done.error();
    written.push_back(kAnimationsFile);
    return written;
}

} // namespace ContentListArt
