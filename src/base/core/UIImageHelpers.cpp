/*
 * Turns encoded image data into decoded images and puts images into a cache with their pixel
 * memory as the cost. A failed decode is logged and answered with an empty reference, so callers
 * test the result before using it.
 */
#include "base/core/UIImageHelpers.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/LogGroups.h"

namespace UIImage {

Ref<platform::Image> imageWithData_scale_orientation_cached(
    std::span<const uint8_t> data, float scale, platform::ImageOrientation orientation, bool)
{
    platform::Expected<Ref<platform::Image>> image = platform::Image::decode(data, scale, orientation);
    if (!image) {
        LLOG_ERROR(
            LogGroup::Image, "No image in %zu bytes of data: %@", data.size(), image.error().localizedDescription());
        return {};
    }
    return *image;
}

Ref<platform::Image> initWithData_scale_orientation_cached(
    std::span<const uint8_t> data, float scale, platform::ImageOrientation orientation, bool cached)
{
    return imageWithData_scale_orientation_cached(data, scale, orientation, cached);
}

} // namespace UIImage

size_t UIImageCacheCost(const platform::Image& image)
{
    // Uses the row size in bytes, not the width: 100 rows of 400 bytes cost 40000.
    return image.bytesPerRow() * image.pixelHeight();
}

namespace NSCache {

void setImage_forKey(platform::ImageCache& cache, platform::Image& image, std::string_view key)
{
    // The cost is worked out once, at storing.
    cache.setObject_forKey_cost(Ref<platform::Image>(image), key, UIImageCacheCost(image));
}

} // namespace NSCache
