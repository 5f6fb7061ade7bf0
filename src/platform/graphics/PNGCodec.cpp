// PNG through libpng's simplified interface, which reports failures by return value
// (its own longjmp stays inside libpng).

#include "platform/foundation/Format.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodecs.h"

#include <png.h>

namespace platform::detail {

namespace {

// Converts between PNG data and tightly packed RGBA rows. Both directions check the size through
// checkImageSize before they allocate pixels or output, and both describe the job to libpng in a
// png_image whose version is set first. When a libpng call fails, pngError joins the caller's
// words with the message libpng left in that struct and reports it as Damaged.
Error pngError(const png_image& image, const char* what)
{
    return imageError(static_cast<int64_t>(ImageErrorCode::Damaged), stringWithFormat("%s: %s", what, image.message));
}

} // namespace

Expected<DecodedPixels> decodePNG(std::span<const uint8_t> data)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
        return pngError(image, "cannot read the PNG header");
    // After a successful header read the image holds libpng state that finish_read would release,
    // so refusing the size here has to free it.
    if (Expected<void> size = checkImageSize(image.width, image.height); !size) {
        png_image_free(&image);
        return size.error();
    }
    image.format = PNG_FORMAT_RGBA;
    DecodedPixels pixels;
    pixels.width = image.width;
    pixels.height = image.height;
    // PNG_IMAGE_SIZE works from the format just set: a 3 by 2 image in RGBA takes 24 bytes.
    pixels.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr))
        return pngError(image, "cannot decode the PNG image"); // finish_read frees the image on failure
    return pixels;
}

Expected<std::vector<uint8_t>> encodePNG(uint32_t width, uint32_t height, std::span<const uint8_t> rgba)
{
    if (Expected<void> size = checkImageSize(width, height); !size)
        return size.error();
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t length = 0;
    // With no memory given, this call only reports the length needed; the second one writes.
    if (!png_image_write_to_memory(&image, nullptr, &length, 0, rgba.data(), 0, nullptr))
        return pngError(image, "cannot encode the PNG image");
    std::vector<uint8_t> bytes(length);
    if (!png_image_write_to_memory(&image, bytes.data(), &length, 0, rgba.data(), 0, nullptr))
        return pngError(image, "cannot encode the PNG image");
    bytes.resize(length);
    return bytes;
}

} // namespace platform::detail
