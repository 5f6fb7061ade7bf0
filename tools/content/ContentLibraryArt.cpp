#include "ContentLibraryArt.h"

#include "ContentPictures.h"

#include "platform/foundation/FileUtil.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>

using namespace platform;

namespace fs = std::filesystem;

namespace libraryart {

constexpr float kLibraryPi = std::numbers::pi_v<float>;

// A padlock silhouette: shackle and body in one opaque colour, a keyhole cut out.
void lock(GraphicsContext& c, float w, float h)
{
    c.setStrokeColor(Color { 0, 0, 0, 1 });
    c.setLineWidth(w * 0.14f);
    c.beginPath();
    c.addArc({ w / 2, h * 0.36f }, w * 0.24f, kLibraryPi, 2 * kLibraryPi, false);
    c.addLineToPoint({ w * 0.74f, h * 0.5f });
    c.moveToPoint({ w * 0.26f, h * 0.36f });
    c.addLineToPoint({ w * 0.26f, h * 0.5f });
    c.strokePath();
    c.setFillColor(Color { 0, 0, 0, 1 });
    c.beginPath();
    c.addRoundedRect(Rect::make(w * 0.12f, h * 0.46f, w * 0.76f, h * 0.5f), w * 0.08f);
    c.fillPath();
    c.setBlendMode(BlendMode::Clear);
    c.fillEllipseInRect(Rect::make(w * 0.42f, h * 0.58f, w * 0.16f, w * 0.16f));
    c.fillRect(Rect::make(w * 0.46f, h * 0.64f, w * 0.08f, h * 0.2f));
}

// Full at the top, nothing at the bottom, in alpha and in grey level alike.
void fade(GraphicsContext& c, float w, float h)
{
    auto gradient = Gradient::gradientWithColors({ Color { 1, 1, 1, 1 }, Color { 1, 1, 1, 0 } }, { 0, 1 });
    c.clipToRect(Rect::make(0, 0, w, h));
    c.drawLinearGradient(*gradient, { 0, 0 }, { 0, h }, 0);
}

Color rgb(int r, int g, int b, float a = 1)
{
    return Color { r / 255.0f, g / 255.0f, b / 255.0f, a };
}

// The alert panel: a rounded green board with a light rim; it is stretched across and
// about its middle row, so its look is the same at every height.
void dialogBox(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(148, 148, 148));
    c.beginPath();
    c.addRoundedRect(Rect::make(0, 0, w, h), 12);
    c.fillPath();
    c.saveGState();
    c.beginPath();
    c.addRoundedRect(Rect::make(3, 3, w - 6, h - 6), 10);
    c.clip();
    auto gradient = Gradient::gradientWithColors({ rgb(124, 219, 179), rgb(15, 100, 50) }, { 0, 1 });
    c.drawLinearGradient(*gradient, { 0, 0 }, { 0, h }, 0);
    c.restoreGState();
    c.setFillColor(rgb(6, 50, 25, 0.35f));
    c.beginPath();
    c.addRoundedRect(Rect::make(10, 34, w - 20, h - 44), 6);
    c.fillPath();
}

// The round close button: a red disc with a white cross; pressed, darker.
void closeButton(GraphicsContext& c, float w, float h, const Color& disc)
{
    c.setFillColor(Color { 1, 1, 1, 1 });
    c.fillEllipseInRect(Rect::make(1, 1, w - 2, h - 2));
    c.setFillColor(disc);
    c.fillEllipseInRect(Rect::make(3, 3, w - 6, h - 6));
    c.setStrokeColor(Color { 1, 1, 1, 1 });
    c.setLineWidth(w * 0.12f);
    c.setLineCap(LineCap::Round);
    c.beginPath();
    c.moveToPoint({ w * 0.33f, h * 0.33f });
    c.addLineToPoint({ w * 0.67f, h * 0.67f });
    c.moveToPoint({ w * 0.67f, h * 0.33f });
    c.addLineToPoint({ w * 0.33f, h * 0.67f });
    c.strokePath();
}

// The glow under a finger: white fading out from the centre.
void fingerGlow(GraphicsContext& c, float w, float h)
{
    auto gradient = Gradient::gradientWithColors(
        { Color { 1, 1, 1, 1 }, Color { 1, 1, 0.8f, 0.6f }, Color { 1, 1, 0.6f, 0 } }, { 0, 0.4f, 1 });
    c.drawRadialGradient(*gradient, { w / 2, h / 2 }, 0, { w / 2, h / 2 }, w / 2, 0);
}

// The notice cells' pictures: a board with a sign above the message area at (40, 124),
// 169 by 77 points, which the cell's label covers.
void noticeBoard(GraphicsContext& c, float w, float h, const Color& sign, const char* mark)
{
    c.setFillColor(rgb(120, 84, 48));
    c.fillRect(Rect::make(w / 2 - 6, h - 12, 12, 12));
    c.setFillColor(rgb(214, 178, 120));
    c.beginPath();
    c.addRoundedRect(Rect::make(20, 10, w - 40, h - 24), 14);
    c.fillPath();
    c.setFillColor(sign);
    c.fillEllipseInRect(Rect::make(w / 2 - 48, 22, 96, 96));
    c.setFillColor(Color { 1, 1, 1, 1 });
    Ref<Font> font = Label::boldSystemFontOfSize(64);
    c.drawText(mark, *font, Rect::make(w / 2 - 48, 30, 96, 80), TextAlignment::Center);
}

void dontPanic(GraphicsContext& c, float w, float h)
{
    noticeBoard(c, w, h, rgb(70, 160, 90), "!");
}

void errorBoard(GraphicsContext& c, float w, float h)
{
    noticeBoard(c, w, h, rgb(200, 60, 50), "?");
}

// The social service's icon and its connect button: white "f" on its blue.
void socialIcon(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(59, 89, 152));
    c.beginPath();
    c.addRoundedRect(Rect::make(0, 0, w, h), w * 0.18f);
    c.fillPath();
    c.setFillColor(Color { 1, 1, 1, 1 });
    Ref<Font> font = Label::boldSystemFontOfSize(h * 0.75f);
    c.drawText("f", *font, Rect::make(0, h * 0.08f, w, h), TextAlignment::Center);
}

void connectButton(GraphicsContext& c, float w, float h)
{
    c.setFillColor(rgb(41, 66, 120));
    c.beginPath();
    c.addRoundedRect(Rect::make(0, 0, w, h), 5);
    c.fillPath();
    c.saveGState();
    c.beginPath();
    c.addRoundedRect(Rect::make(1, 1, w - 2, h - 2), 4);
    c.clip();
    auto gradient = Gradient::gradientWithColors({ rgb(110, 140, 200), rgb(59, 89, 152) }, { 0, 1 });
    c.drawLinearGradient(*gradient, { 0, 0 }, { 0, h }, 0);
    c.restoreGState();
    c.setFillColor(Color { 1, 1, 1, 1 });
    Ref<Font> font = Label::boldSystemFontOfSize(13);
    c.drawText("Connect", *font, Rect::make(0, (h - 16) / 2, w, 18), TextAlignment::Center);
}

// The director's frame-rate label: twelve cells of 16 x 24 from "." on (". / 0 1 ... 9").
void frameRateDigits(GraphicsContext& c, float w, float h)
{
    constexpr int kCells = 12;
    float cell = w / kCells;
    c.setFillColor(Color { 0.6f, 1.0f, 0.6f, 1 });
    Ref<Font> font = Label::boldSystemFontOfSize(h * 0.75f);
    for (int i = 0; i < kCells; ++i)
        c.drawText(std::string(1, char('.' + i)), *font, Rect::make(float(i) * cell, h * 0.04f, cell, h),
            TextAlignment::Center);
}

std::vector<ContentPicture> pictures()
{
    return { { "Lock", 24, 24, lock }, { "dotgradient", 320, 120, fade }, { "dialogbox", 300, 200, dialogBox },
        { "exit_x", 30, 30, [](GraphicsContext& c, float w, float h) { closeButton(c, w, h, rgb(200, 50, 40)); } },
        { "exit_x_pressed", 30, 30,
            [](GraphicsContext& c, float w, float h) { closeButton(c, w, h, rgb(120, 25, 20)); } },
        { "FingerGlow", 60, 60, fingerGlow }, { "DontPanic", 250, 220, dontPanic }, { "Error", 250, 220, errorBoard },
        { "FacebookCellIcon", 50, 50, socialIcon }, { "Connect_with_facebook_iphone", 158, 30, connectButton } };
}

} // namespace libraryart

namespace ContentLibraryArt {

using namespace libraryart;

std::vector<std::string> bundleImageNames()
{
    return contentPictureNames(pictures());
}

Expected<std::vector<std::string>> writeBundleImages(const fs::path& bundleDir)
{
    Expected<std::vector<std::string>> written = writeBundlePictures(pictures(), bundleDir);
    if (!written)
        return written;
    // The engine's images take "-hd" for their large size, not "@2x".
    const ContentPicture digits { "fps_images", 192, 24, frameRateDigits };
    for (auto [scale, name] : { std::pair { 1.0f, "fps_images.png" }, std::pair { 2.0f, "fps_images-hd.png" } }) {
        if (Expected<void> done = writeContentPicture(digits, scale, bundleDir / name); !done)
            return done.error();
        written->push_back(name);
    }
    return written;
}

} // namespace ContentLibraryArt
