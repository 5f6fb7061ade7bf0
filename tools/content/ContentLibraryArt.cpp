#include "ContentLibraryArt.h"

#include "ContentPictures.h"

#include "platform/foundation/FileUtil.h"
#include "platform/ui/GraphicsContext.h"

#include <cmath>
#include <functional>
#include <numbers>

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

std::vector<ContentPicture> pictures()
{
    return { { "Lock", 24, 24, lock }, { "dotgradient", 320, 120, fade } };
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
    return writeBundlePictures(pictures(), bundleDir);
}

} // namespace ContentLibraryArt
