/*
 * Checks, decodes, describes and encodes RGBA bitmaps. Decoding picks a codec from the leading
 * bytes, not from a file name, then moves the codec's buffer into a new image. Scale and
 * orientation stay beside the pixels as plain values: they affect the reported size, but the
 * pixels are never rescaled or turned here. Failures travel as errors in one domain.
 */
#include "platform/graphics/Image.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "platform/graphics/ImageCodecs.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace detail {

Error imageError(int64_t code, std::string description)
{
    return Error(
        ImageErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", Value(std::move(description)) } }));
}

Expected<void> checkImageSize(uint32_t width, uint32_t height)
{
    if (width == 0 || height == 0)
        return imageError(
            static_cast<int64_t>(ImageErrorCode::Damaged), stringWithFormat("image of %ux%u pixels", width, height));
    // Both limits matter: 16384 x 4096 is exactly 67108864 pixels and passes, while 16384 x 4097
    // has legal sides but too many pixels.
    if (width > Image::kMaxImageSide || height > Image::kMaxImageSide
        || static_cast<uint64_t>(width) * height > Image::kMaxImagePixels)
        return imageError(static_cast<int64_t>(ImageErrorCode::TooLarge),
            stringWithFormat("image of %ux%u pixels is too large", width, height));
    return {};
}

} // namespace detail

// A scale that is zero, negative or NaN becomes 1, so size() never divides by zero.
Image::Image(
    uint32_t pixelWidth, uint32_t pixelHeight, std::vector<uint8_t> pixels, float scale, ImageOrientation orientation)
    : m_pixelWidth(pixelWidth)
    , m_pixelHeight(pixelHeight)
    , m_pixels(std::move(pixels))
    , m_scale(scale > 0 ? scale : 1)
    , m_orientation(orientation)
{
    // Reads the member because the parameter has already been moved from. A 2 x 2 image needs 16
    // bytes.
    QV_ASSERT(m_pixels.size() == static_cast<size_t>(pixelWidth) * pixelHeight * kBytesPerPixel,
        "%zu bytes for an image of %ux%u pixels", m_pixels.size(), pixelWidth, pixelHeight);
}

Ref<Image> Image::stretchableImageWithLeftCapWidth_topCapHeight(float leftCapWidth, float topCapHeight) const
{
    // Copies the pixels into a separate image, whose caps are set before anyone else can see it;
    // this image stays unchanged.
    auto image = makeRef<Image>(m_pixelWidth, m_pixelHeight, m_pixels, m_scale, m_orientation);
    // Caps out of range (negative, not finite) stretch that axis whole.
    image->m_leftCapWidth = std::isfinite(leftCapWidth) ? std::max(leftCapWidth, 0.0f) : 0;
    image->m_topCapHeight = std::isfinite(topCapHeight) ? std::max(topCapHeight, 0.0f) : 0;
    return image;
}

ImageFormat Image::formatOfData(std::span<const uint8_t> data)
{
    static constexpr uint8_t png[] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    static constexpr uint8_t jpeg[] = { 0xFF, 0xD8, 0xFF };
    // The length test comes first so that std::equal never reads past the end of short or empty
    // data.
    if (data.size() >= sizeof png && std::equal(std::begin(png), std::end(png), data.begin()))
        return ImageFormat::PNG;
    if (data.size() >= sizeof jpeg && std::equal(std::begin(jpeg), std::end(jpeg), data.begin()))
        return ImageFormat::JPEG;
    return ImageFormat::Unknown;
}

Expected<Ref<Image>> Image::decode(std::span<const uint8_t> data, float scale, ImageOrientation orientation)
{
    // Starts out as the error, which the Unknown case leaves in place; the other cases overwrite
    // it with the codec's result.
    Expected<detail::DecodedPixels> decoded = detail::imageError(
        static_cast<int64_t>(ImageErrorCode::UnknownFormat), "data is neither a PNG nor a JPEG image");
    switch (formatOfData(data)) {
    case ImageFormat::PNG:
        decoded = detail::decodePNG(data);
        break;
    case ImageFormat::JPEG:
        decoded = detail::decodeJPEG(data);
        break;
    case ImageFormat::Unknown:
        break;
    }
    if (!decoded)
        return decoded.error();
    return makeRef<Image>(decoded->width, decoded->height, std::move(decoded->rgba), scale, orientation);
}

Size Image::size() const
{
    const float width = static_cast<float>(m_pixelWidth) / m_scale;
    const float height = static_cast<float>(m_pixelHeight) / m_scale;
    // Quarter turns swap the sides: 960 x 640 pixels at scale 2 are 480 x 320 points upright, but
    // 320 x 480 for Left. Mirroring alone changes nothing.
    switch (m_orientation) {
    case ImageOrientation::Left:
    case ImageOrientation::Right:
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
        return { height, width };
    default:
        return { width, height };
    }
}

Expected<std::vector<uint8_t>> Image::pngData() const
{
    return detail::encodePNG(m_pixelWidth, m_pixelHeight, m_pixels);
}

Expected<std::vector<uint8_t>> Image::jpegData(float quality) const
{
    // Clamps first, then rounds to a percentage: 0.5 gives 50. A quality of 0.004 rounds to 0 and
    // is raised to 1 below, the lowest value passed to the encoder.
    const int percent = static_cast<int>(std::lround(std::clamp(quality, 0.0f, 1.0f) * 100.0f));
    return detail::encodeJPEG(m_pixelWidth, m_pixelHeight, m_pixels, std::max(percent, 1));
}

std::string Image::description() const
{
    return stringWithFormat("<Image %ux%u @%gx>", m_pixelWidth, m_pixelHeight, m_scale);
}

} // namespace platform
