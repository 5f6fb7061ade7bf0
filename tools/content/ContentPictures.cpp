/*
 * Renders pictures that are drawn in code into bitmaps and stores them as PNG files.
 * writeBundlePictures calls writeContentPicture twice for each picture, at scale 1 and scale 2,
 * and stops at the first error.
 */
#include "ContentPictures.h"

#include "platform/foundation/FileUtil.h"
#include "platform/ui/GraphicsContext.h"

#include <cmath>

using namespace platform;

namespace fs = std::filesystem;

std::vector<std::string> contentPictureNames(const std::vector<ContentPicture>& pictures)
{
    std::vector<std::string> names;
    for (const ContentPicture& p : pictures)
        names.push_back(p.name);
    return names;
}

Expected<void> writeContentPicture(const ContentPicture& picture, float scale, const fs::path& path)
{
    // The bitmap's size is in whole pixels, rounded to nearest: a width of 25.5 points at scale 2
    // gives 51 pixels. The context also gets the scale, while draw receives the unscaled size, so
    // one drawing serves both scales.
    auto context = GraphicsContext::bitmapContext(
        uint32_t(std::lround(picture.width * scale)), uint32_t(std::lround(picture.height * scale)), scale);
    picture.draw(*context, picture.width, picture.height);
    Expected<std::vector<uint8_t>> png = context->makeImage()->pngData();
    if (!png)
        return png.error();
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    return writeFileAtomically(path, std::span<const uint8_t>(*png));
}

Expected<std::vector<std::string>> writeBundlePictures(
    const std::vector<ContentPicture>& pictures, const fs::path& bundleDir)
{
    std::vector<std::string> written;
    for (const ContentPicture& picture : pictures) {
        for (float scale : { 1.0f, 2.0f }) {
            std::string name = std::string(picture.name) + (scale == 2 ? "@2x.png" : ".png");
            if (Expected<void> done = writeContentPicture(picture, scale, bundleDir / name); !done)
                return done.error();
            written.push_back(name);
        }
    }
    return written;
}
