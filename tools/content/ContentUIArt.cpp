/*
 * Draws small interface pictures from paths and writes them as PNG files. The drawing functions
 * take a context and a size and place their shapes mostly as fractions of it, with y growing
 * downwards. Two tables pair names and sizes with these functions, and each table feeds both its
 * name list and its writer, so the two agree. One table goes to an application bundle through
 * `writeBundlePictures`; the other is written here into two pack folders, one per scale.
 */
#include "ContentUIArt.h"

#include "ContentPictures.h"

#include "platform/foundation/FileUtil.h"
#include "platform/ui/GraphicsContext.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace platform;

namespace fs = std::filesystem;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

using Picture = ContentPicture;

// Colour channels run from 0 to 255, but alpha stays between 0 and 1.
Color rgb(int r, int g, int b, float a = 1)
{
    return Color { float(r) / 255, float(g) / 255, float(b) / 255, a };
}

void dot(GraphicsContext& c, float w, float h, Color light, Color dark)
{
    // The half-unit inset leaves room for the rim: at width 13 the line is 1 wide and centred on
    // this edge, so it just reaches the picture's border.
    Rect r = Rect::make(0.5f, 0.5f, w - 1, h - 1);
    auto gradient = Gradient::gradientWithColors({ light, dark }, { 0, 1 });
    c.saveGState();
    c.beginPath();
    c.addEllipseInRect(r);
    c.clip();
    // The gradient starts up and left of the middle, which makes the disc look like a lit ball. At
    // 13 by 13 its end radius is 7.8, more than the ellipse's 6, so the shading covers the whole
    // clip.
    c.drawRadialGradient(
        *gradient, { w * 0.38f, h * 0.35f }, 0, { w / 2, h / 2 }, w * 0.6f, GradientDrawsAfterEndLocation);
    // The clip has to be lifted before the rim is stroked, or the outer half of the line would be
    // cut off.
    c.restoreGState();
    c.setStrokeColor(rgb(40, 40, 40, 0.6f));
    c.setLineWidth(w / 13);
    c.strokeEllipseInRect(r);
    c.setFillColor(Color { 1, 1, 1, 0.7f });
    c.fillEllipseInRect(Rect::make(w * 0.25f, h * 0.2f, w * 0.25f, h * 0.2f));
}

void cross(GraphicsContext& c, float w, float h)
{
    c.setLineCap(LineCap::Round);
    // Strokes the same cross twice, wide and dark first, then narrower and white. The difference
    // leaves a dark edge of 0.05 of the width on each side, 1.2 at width 24. Both bars share one
    // path, so neither bar's dark edge cuts through the other's white.
    for (auto [width, colour] :
        { std::pair { w * 0.26f, rgb(18, 64, 98) }, std::pair { w * 0.16f, rgb(255, 255, 255) } }) {
        c.setLineWidth(width);
        c.setStrokeColor(colour);
        c.beginPath();
        c.moveToPoint({ w * 0.25f, h * 0.25f });
        c.addLineToPoint({ w * 0.75f, h * 0.75f });
        c.moveToPoint({ w * 0.75f, h * 0.25f });
        c.addLineToPoint({ w * 0.25f, h * 0.75f });
        c.strokePath();
    }
}

void house(GraphicsContext& c, float w, float h)
{
    c.setLineJoin(LineJoin::Round);
    c.beginPath();
    c.moveToPoint({ w * 0.5f, h * 0.08f });
    c.addLineToPoint({ w * 0.95f, h * 0.5f });
    c.addLineToPoint({ w * 0.05f, h * 0.5f });
    c.closePath();
    c.setFillColor(rgb(200, 60, 50));
    c.setStrokeColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.06f);
    c.drawPath(PathDrawingMode::FillStroke);
    c.setFillColor(rgb(250, 240, 220));
    // The walls are painted after the roof, so they cover the lower half of the roof's bottom
    // outline.
    c.fillRect(Rect::make(w * 0.18f, h * 0.5f, w * 0.64f, h * 0.42f));
    c.setStrokeColor(rgb(255, 255, 255));
    c.strokeRect(Rect::make(w * 0.18f, h * 0.5f, w * 0.64f, h * 0.42f));
    c.setFillColor(rgb(120, 70, 30));
    // The door ends at 0.92 of the height, exactly where the walls do, and hides the inner half of
    // their white outline there.
    c.fillRect(Rect::make(w * 0.42f, h * 0.64f, w * 0.16f, h * 0.28f));
}

void padlock(GraphicsContext& c, float w, float h)
{
    c.setLineWidth(w * 0.14f);
    c.setStrokeColor(rgb(150, 150, 160));
    c.beginPath();
    // With y pointing down, the sweep from pi to 2 pi passes over the top. It ends at 0.76 of the
    // width, where the right leg goes down; the left leg is a separate piece starting at 0.24.
    c.addArc({ w / 2, h * 0.38f }, w * 0.26f, kPi, 2 * kPi, false);
    c.addLineToPoint({ w * 0.76f, h * 0.5f });
    c.moveToPoint({ w * 0.24f, h * 0.38f });
    c.addLineToPoint({ w * 0.24f, h * 0.5f });
    c.strokePath();
    c.setFillColor(rgb(230, 180, 40));
    c.setStrokeColor(rgb(140, 95, 10));
    c.setLineWidth(w * 0.06f);
    c.beginPath();
    // The body begins at 0.46 of the height and the legs end at 0.5, so drawing it last hides
    // their ends.
    c.addRoundedRect(Rect::make(w * 0.1f, h * 0.46f, w * 0.8f, h * 0.5f), w * 0.1f);
    c.drawPath(PathDrawingMode::FillStroke);
    c.setFillColor(rgb(60, 40, 10));
    // Both sides of the keyhole's box use the width, which keeps it round although the picture is
    // 20 by 24.
    c.fillEllipseInRect(Rect::make(w * 0.42f, h * 0.6f, w * 0.16f, w * 0.16f));
    c.fillRect(Rect::make(w * 0.46f, h * 0.66f, w * 0.08f, h * 0.18f));
}

void arrowHead(GraphicsContext& c, Point tip, float angle, float size)
{
    c.beginPath();
    c.moveToPoint(tip);
    c.addLineToPoint({ tip.x - size * std::cos(angle - 0.5f), tip.y - size * std::sin(angle - 0.5f) });
    c.addLineToPoint({ tip.x - size * std::cos(angle + 0.5f), tip.y - size * std::sin(angle + 0.5f) });
    c.closePath();
    c.fillPath();
}

void refresh(GraphicsContext& c, float w, float h)
{
    float r = w * 0.32f;
    Point centre { w / 2, h / 2 };
    c.setStrokeColor(rgb(255, 255, 255));
    c.setFillColor(rgb(255, 255, 255));
    c.setLineWidth(w * 0.1f);
    c.setLineCap(LineCap::Round);
    c.beginPath();
    // Sweeps 1.7 pi and leaves a gap centred on the top, from 1.35 pi to 1.65 pi, for the arrow
    // head.
    c.addArc(centre, r, -kPi * 0.35f, kPi * 1.35f, false);
    c.strokePath();
    Point tip { centre.x + r * std::cos(kPi * 1.45f), centre.y + r * std::sin(kPi * 1.45f) };
    // The tip sits on the circle at 1.45 pi, and the head points a quarter turn further on, at
    // 1.95 pi, which is the circle's tangent there. Moving the tip means changing both angles
    // together.
    arrowHead(c, tip, kPi * 1.95f, w * 0.26f);
}

void roundArrow(GraphicsContext& c, float w, float h, bool back)
{
    c.setStrokeColor(rgb(255, 255, 255));
    c.setFillColor(rgb(255, 255, 255));
    c.setLineWidth(h * 0.14f);
    c.setLineCap(LineCap::Round);
    // The shaft stops well short of the tip, at 0.65 against 0.86 of the width when pointing
    // right, so its round cap stays hidden inside the head.
    float from = back ? w * 0.8f : w * 0.2f, to = back ? w * 0.35f : w * 0.65f;
    c.beginPath();
    c.moveToPoint({ from, h / 2 });
    c.addLineToPoint({ to, h / 2 });
    c.strokePath();
    arrowHead(c, { back ? w * 0.14f : w * 0.86f, h / 2 }, back ? kPi : 0, w * 0.4f);
}

void thumb(GraphicsContext& c, float w, float h, bool up)
{
    c.saveGState();
    // Thumbs down is the same drawing given a half turn about its centre, not a mirror image, so
    // the cuff moves from the left side to the right as well. The saved state undoes the turn for
    // whatever is drawn next.
    if (!up) {
        c.translateCTM(w / 2, h / 2);
        c.rotateCTM(kPi);
        c.translateCTM(-w / 2, -h / 2);
    }
    c.setFillColor(rgb(255, 255, 255));
    c.setStrokeColor(rgb(60, 60, 60));
    c.setLineWidth(w * 0.04f);
    c.setLineJoin(LineJoin::Round);
    // The fist and the raised thumb.
    c.beginPath();
    c.addRoundedRect(Rect::make(w * 0.32f, h * 0.42f, w * 0.5f, h * 0.46f), w * 0.1f);
    c.drawPath(PathDrawingMode::FillStroke);
    c.beginPath();
    c.moveToPoint({ w * 0.36f, h * 0.46f });
    c.addLineToPoint({ w * 0.48f, h * 0.1f });
    c.addQuadCurveToPoint({ w * 0.62f, h * 0.1f }, { w * 0.6f, h * 0.26f });
    c.addLineToPoint({ w * 0.56f, h * 0.44f });
    c.closePath();
    c.drawPath(PathDrawingMode::FillStroke);
    c.setFillColor(rgb(60, 60, 60));
    c.fillRect(Rect::make(w * 0.14f, h * 0.44f, w * 0.16f, h * 0.44f));
    c.restoreGState();
}

void greyButton(GraphicsContext& c, float w, float h)
{
    Rect r = Rect::make(1, 1, w - 2, h - 2);
    auto gradient = Gradient::gradientWithColors({ rgb(190, 190, 190), rgb(110, 110, 110) }, { 0, 1 });
    c.saveGState();
    c.beginPath();
    c.addRoundedRect(r, h * 0.25f);
    c.clip();
    c.drawLinearGradient(*gradient, { 0, 0 }, { 0, h }, 0);
    c.restoreGState();
    c.setStrokeColor(rgb(70, 70, 70));
    c.setLineWidth(1);
    c.beginPath();
    // The outline needs its own path after the clip is lifted; stroked inside the clip, it would
    // lose its outer half.
    c.addRoundedRect(r, h * 0.25f);
    c.strokePath();
}

void costCoin(GraphicsContext& c, float w, float h)
{
    Rect r = Rect::make(w * 0.06f, h * 0.06f, w * 0.88f, h * 0.88f);
    c.setFillColor(rgb(180, 120, 10));
    c.fillEllipseInRect(r);
    auto gradient = Gradient::gradientWithColors({ rgb(255, 236, 120), rgb(230, 170, 20) }, { 0, 1 });
    c.saveGState();
    c.beginPath();
    // The bright face is inset by a further 0.08 of the width, so the darker disc beneath remains
    // visible as a rim, 1.44 wide at size 18.
    c.addEllipseInRect(Rect::make(w * 0.14f, h * 0.14f, w * 0.72f, h * 0.72f));
    c.clip();
    c.drawLinearGradient(*gradient, { 0, 0 }, { 0, h }, 0);
    c.restoreGState();
    c.setStrokeColor(rgb(180, 120, 10));
    c.setLineWidth(w * 0.08f);
    c.beginPath();
    c.moveToPoint({ w / 2, h * 0.3f });
    c.addLineToPoint({ w / 2, h * 0.7f });
    c.strokePath();
}

// The hard currency's cost icon: a carrot, as the money bar shows it.
void costCarrot(GraphicsContext& c, float w, float h)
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
    c.setStrokeColor(rgb(60, 170, 50));
    c.setLineWidth(w * 0.09f);
    c.setLineCap(LineCap::Round);
    c.beginPath();
    // Three leaves fan out from one foot, with tips at 0.60, 0.72 and 0.84 of the width. They are
    // stroked after the body, so the foot lies over the carrot's top.
    for (float dx : { -0.12f, 0.0f, 0.12f }) {
        c.moveToPoint({ w * 0.55f, h * 0.3f });
        c.addLineToPoint({ w * (0.72f + dx), h * 0.06f });
    }
    c.strokePath();
}

// Each entry gives a name, a width, a height and a drawing function. The lambdas fix the extra
// arguments, a colour pair or a direction, so that shared functions fit the common signature.
std::vector<Picture> bundlePictures()
{
    return {
        { "GreenDot", 13, 13, [](auto& c, float w, float h) { dot(c, w, h, rgb(170, 255, 150), rgb(20, 150, 40)); } },
        { "GreyDot", 13, 13, [](auto& c, float w, float h) { dot(c, w, h, rgb(235, 235, 235), rgb(130, 130, 130)); } },
        { "CancelIcon", 24, 24, cross },
        { "HomeIcon", 24, 24, house },
        { "store_lockicon", 20, 24, padlock },
        { "genericGreyButton", 60, 30, greyButton },
        { "refreshbutton", 30, 30, refresh },
        { "RoundBackButton", 24, 24, [](auto& c, float w, float h) { roundArrow(c, w, h, true); } },
        { "RoundContinueButton", 30, 30, [](auto& c, float w, float h) { roundArrow(c, w, h, false); } },
        { "thumbsup_social", 30, 30, [](auto& c, float w, float h) { thumb(c, w, h, true); } },
        { "thumbsdown_social", 30, 30, [](auto& c, float w, float h) { thumb(c, w, h, false); } },
    };
}

std::vector<Picture> assetPictures()
{
    return { { "Store_SoftCurrencyCost", 18, 18, costCoin }, { "Store_HardCurrencyCost", 18, 18, costCarrot } };
}

} // namespace

namespace ContentUIArt {

std::vector<std::string> bundleImageNames()
{
    return contentPictureNames(bundlePictures());
}

std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(assetPictures());
}

Expected<std::vector<std::string>> writeBundleImages(const fs::path& bundleDir)
{
    return writeBundlePictures(bundlePictures(), bundleDir);
}

Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    for (const Picture& picture : assetPictures()) {
        // Both scales use the same file name in different folders:
        // "ui_assets/Store_SoftCurrencyCost.png" and "ui_assets-hd/Store_SoftCurrencyCost.png".
        // The first failure drops the list of names, but not the files already written.
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            if (Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentUIArt
