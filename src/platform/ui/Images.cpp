#include "platform/ui/Images.h"

#include "platform/foundation/Log.h"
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
    static Ref<ImageCache> s_cache = makeRef<ImageCache>();
    return *s_cache;
}

Expected<std::vector<uint8_t>> readImageFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Error(ImageErrorDomain, int64_t(ImageErrorCode::Damaged), Value::dictionary({ { "path", path } }));
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The pixels of a part of an image (whole pixels), so that filtering at its edges
// repeats its own edge instead of blending in its neighbours.
Ref<Image> cropImagePixels(const Image& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    x1 = std::min(x1, image.pixelWidth());
    y1 = std::min(y1, image.pixelHeight());
    if (x1 <= x0 || y1 <= y0)
        return nullptr;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(x1 - x0) * (y1 - y0) * 4);
    for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* row = image.pixels().data() + size_t(y) * image.bytesPerRow();
        pixels.insert(pixels.end(), row + size_t(x0) * 4, row + size_t(x1) * 4);
    }
    return makeRef<Image>(x1 - x0, y1 - y0, std::move(pixels), image.scale());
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
    if (size_t dot = name.rfind('.'); dot != std::string::npos && name.find('/', dot) == std::string::npos) {
        stem = name.substr(0, dot);
        type = name.substr(dot + 1);
    }
    std::string path;
    if (Screen::mainScreen().scale() >= 2)
        path = Bundle::pathForResource_ofType(stem + "@2x", type);
    if (path.empty())
        path = Bundle::pathForResource_ofType(stem, type);
    if (path.empty())
        return nullptr;
    Expected<Ref<Image>> image = imageWithContentsOfFile(path);
    if (!image) {
        log(LogLevel::Error, "Images", name + " refused: " + image.error().description());
        return nullptr;
    }
    namedImageCache().setObject_forKey_cost(*image, name, (*image)->pixels().size());
    return *image;
}

Ref<Image> Images::mirroredImage(const Image& image)
{
    std::vector<uint8_t> pixels = image.pixels();
    size_t w = image.pixelWidth(), row = image.bytesPerRow();
    for (size_t y = 0; y < image.pixelHeight(); ++y) {
        uint8_t* line = pixels.data() + y * row;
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

StretchableImage::StretchableImage(Ref<Image> image, float leftCapWidth, float topCapHeight)
    : m_image(std::move(image))
    , m_leftCapWidth(std::max(leftCapWidth, 0.0f))
    , m_topCapHeight(std::max(topCapHeight, 0.0f))
{
}

void StretchableImage::drawInRect(GraphicsContext& context, const Rect& rect) const
{
    if (!m_image)
        return;
    Size size = { float(m_image->pixelWidth()) / m_image->scale(), float(m_image->pixelHeight()) / m_image->scale() };
    // Source and destination edges along one axis: cap, one stretched point, cap.
    auto edges = [](float cap, float source, float dest, float out[2][4]) {
        if (cap <= 0 || cap + 1 > source) {
            float s[4] = { 0, 0, source, source }, d[4] = { 0, 0, dest, dest };
            std::copy(s, s + 4, out[0]);
            std::copy(d, d + 4, out[1]);
            return;
        }
        float trailing = std::min(source - cap - 1, std::max(dest - cap, 0.0f));
        float s[4] = { 0, cap, cap + 1, source }, d[4] = { 0, std::min(cap, dest), dest - trailing, dest };
        std::copy(s, s + 4, out[0]);
        std::copy(d, d + 4, out[1]);
    };
    float xs[2][4], ys[2][4];
    edges(m_leftCapWidth, size.width, rect.size.width, xs);
    edges(m_topCapHeight, size.height, rect.size.height, ys);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float sx0 = xs[0][i], sx1 = xs[0][i + 1], dx0 = xs[1][i], dx1 = xs[1][i + 1];
            float sy0 = ys[0][j], sy1 = ys[0][j + 1], dy0 = ys[1][j], dy1 = ys[1][j + 1];
            if (sx1 <= sx0 || sy1 <= sy0 || dx1 <= dx0 || dy1 <= dy0)
                continue;
            float scale = m_image->scale();
            Ref<Image> part
                = cropImagePixels(*m_image, uint32_t(std::lround(sx0 * scale)), uint32_t(std::lround(sy0 * scale)),
                    uint32_t(std::lround(sx1 * scale)), uint32_t(std::lround(sy1 * scale)));
            if (!part)
                continue;
            context.saveGState();
            context.clipToRect(Rect::make(rect.origin.x + dx0, rect.origin.y + dy0, dx1 - dx0, dy1 - dy0));
            context.drawImage(Rect::make(rect.origin.x + dx0, rect.origin.y + dy0, dx1 - dx0, dy1 - dy0), *part);
            context.restoreGState();
        }
    }
}

} // namespace platform
