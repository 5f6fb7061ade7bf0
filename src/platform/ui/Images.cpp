/*
 * Loads images by name through a shared cache, or by path without it. imageNamed() tries the
 * cache, then finds a path in the bundle, decodes it through imageWithContentsOfFile() and stores
 * the result. Only successes are stored, so a name that failed is looked up again at the next
 * call. Mirroring builds a new image, and StretchableImage holds a capped variant ready to draw.
 */
#include "platform/ui/Images.h"

#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/LogGroups.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/graphics/ImageCache.h"
#include "platform/ui/Bundle.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace platform {

namespace {

ImageCache& namedImageCache()
{
    static SharedSlot<Ref<ImageCache>> slot;
    Ref<ImageCache>& cache = slot.value();
    if (!cache)
        cache = makeRef<ImageCache>();
    return *cache;
}

Expected<std::vector<uint8_t>> readImageFileBytes(const std::string& path)
{
    // The read is bounded by kMaxContentFileBytes. Whatever the reason for a failure, callers get
    // the Damaged code, with the path and the reader's own description.
    Expected<std::vector<uint8_t>> bytes = readFile(path, kMaxContentFileBytes);
    if (!bytes)
        return Error(ImageErrorDomain, int64_t(ImageErrorCode::Damaged),
            Value::dictionary(
                { { "path", path }, { "NSLocalizedDescription", bytes.error().localizedDescription() } }));
    return bytes;
}

} // namespace

Expected<Ref<Image>> Images::imageWithContentsOfFile(const std::string& path)
{
    Expected<std::vector<uint8_t>> bytes = readImageFileBytes(path);
    if (!bytes)
        return bytes.error();
    float scale = path.find("@2x.") != std::string::npos ? 2 : 1;
    return Image::decode(*bytes, scale);
}

Ref<Image> Images::imageNamed(const std::string& name)
{
    if (Ref<Image> cached = namedImageCache().objectForKey(name))
        return cached;
    std::string stem = name, type = "png";
    // A dot starts a type only when no slash follows it: "icons/star.jpg" splits into "icons/star"
    // and "jpg", while "icons.v2/star" stays whole and keeps the type "png".
    if (size_t dot = name.rfind('.'); dot != std::string::npos && name.find('/', dot) == std::string::npos) {
        stem = name.substr(0, dot);
        type = name.substr(dot + 1);
    }
    std::string path;
    if (Screen::mainScreen().scale() >= 2)
        path = Bundle::pathForResource_ofType(stem + "@2x", type);
    // Reached on a scale 1 screen, or when there is no "@2x" file.
    if (path.empty())
        path = Bundle::pathForResource_ofType(stem, type);
    if (path.empty())
        return nullptr;
    Expected<Ref<Image>> image = imageWithContentsOfFile(path);
    if (!image) {
        log(LogLevel::Error, LogGroup::Images, name + " refused: " + image.error().description());
        return nullptr;
    }
    // The key is the name as the caller wrote it, so "star" and "star.png" are separate entries.
    // The cost is the size of the decoded pixels in bytes.
    namedImageCache().setObject_forKey_cost(*image, name, (*image)->pixels().size());
    return *image;
}

Ref<Image> Images::mirroredImage(const Image& image)
{
    std::vector<uint8_t> pixels = image.pixels();
    size_t w = image.pixelWidth(), row = image.bytesPerRow();
    for (size_t y = 0; y < image.pixelHeight(); ++y) {
        uint8_t* line = pixels.data() + y * row;
        // Swaps four-byte pixels from both ends towards the middle. In a row of 5, pixels 0 and 4
        // then 1 and 3 change places and 2 stays. Bytes past the last pixel of a row are not
        // touched.
        for (size_t x = 0; x < w / 2; ++x)
            std::swap_ranges(line + x * 4, line + x * 4 + 4, line + (w - 1 - x) * 4);
    }
    return makeRef<Image>(
        image.pixelWidth(), image.pixelHeight(), std::move(pixels), image.scale(), image.orientation());
}

void Images::purgeNamedImages()
{
    namedImageCache().removeAllObjects();
}

size_t Images::namedImageCount()
{
    return namedImageCache().count();
}

// The caps are read back from the image just made, not taken from the arguments. This relies on
// m_image being declared, and so initialised, before them.
StretchableImage::StretchableImage(Ref<Image> image, float leftCapWidth, float topCapHeight)
    : m_image(image ? image->stretchableImageWithLeftCapWidth_topCapHeight(leftCapWidth, topCapHeight) : nullptr)
    , m_leftCapWidth(m_image ? m_image->leftCapWidth() : 0)
    , m_topCapHeight(m_image ? m_image->topCapHeight() : 0)
{
}

void StretchableImage::drawInRect(GraphicsContext& context, const Rect& rect) const
{
    if (m_image)
        context.drawImage(rect, *m_image);
}

} // namespace platform
