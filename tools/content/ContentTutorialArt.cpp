/*
 * Draws one golden arrow and writes it into a pack as a PNG at normal and double scale. The
 * picture table feeds both the name list and the writing loop, so an entry added there reaches
 * both. Writing ends at the first failure and returns that error; files already written stay on
 * disk.
 */
#include "ContentTutorialArt.h"

#include "ContentPictures.h"

#include "platform/ui/GraphicsContext.h"

using namespace platform;

namespace fs = std::filesystem;

namespace {

// A fat golden arrow pointing left with a white rim and a dark outline, so it reads over
// the dimmed town and over grass alike.
void arrowLeft(GraphicsContext& c, float w, float h)
{
    // Traces the outline pulled inwards by `inset`, so filling it at 1, 3 and 6, largest first,
    // leaves each earlier colour showing as a border. The tip moves in by 1.6 times the inset
    // because its slanted sides would otherwise thin the border there.
    auto shape = [&](float inset) {
        c.beginPath();
        c.moveToPoint({ inset * 1.6f, h / 2 });
        c.addLineToPoint({ w * 0.45f, inset });
        c.addLineToPoint({ w * 0.45f, h * 0.3f + inset * 0.4f });
        c.addLineToPoint({ w - inset, h * 0.3f + inset * 0.4f });
        c.addLineToPoint({ w - inset, h * 0.7f - inset * 0.4f });
        c.addLineToPoint({ w * 0.45f, h * 0.7f - inset * 0.4f });
        c.addLineToPoint({ w * 0.45f, h - inset });
        c.closePath();
    };
    c.setFillColor(Color { 0.25f, 0.16f, 0.05f, 1 });
    shape(1);
    c.fillPath();
    c.setFillColor(Color { 1, 1, 1, 1 });
    shape(3);
    c.fillPath();
    c.setFillColor(Color { 1, 0.78f, 0.1f, 1 });
    shape(6);
    c.fillPath();
    c.setFillColor(Color { 1, 0.93f, 0.55f, 1 });
    // At height 40 the highlight starts at 14.4, the top edge of the gold shaft.
    c.fillRect(Rect::make(w * 0.47f, h * 0.36f, w * 0.45f, h * 0.08f));
}

std::vector<ContentPicture> pictures()
{
    return { { "Tutorial_Arrow", 52, 40, arrowLeft } };
}

} // namespace

namespace ContentTutorialArt {

std::vector<std::string> uiAssetNames()
{
    return contentPictureNames(pictures());
}

platform::Expected<std::vector<std::string>> writeUIAssets(const fs::path& packDir)
{
    std::vector<std::string> written;
    for (const ContentPicture& picture : pictures()) {
        for (auto [folder, scale] : { std::pair { "ui_assets/", 1.0f }, std::pair { "ui_assets-hd/", 2.0f } }) {
            std::string name = std::string(folder) + picture.name + ".png";
            if (platform::Expected<void> done = writeContentPicture(picture, scale, packDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}

} // namespace ContentTutorialArt
