#pragma once

// Images made from encoded data (PNG or JPEG), their cost in a cache, and storing
// them in a cache at that cost.

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCache.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace UIImage {

// The image the data holds, with the given scale and orientation; none (logged in the
// "Image" group) when the data holds no image or a damaged one. Decoding is done at
// once and the pixels kept, so `cached` changes nothing here.
Ref<platform::Image> imageWithData_scale_orientation_cached(
    std::span<const uint8_t> data, float scale, platform::ImageOrientation orientation, bool cached);
Ref<platform::Image> initWithData_scale_orientation_cached(
    std::span<const uint8_t> data, float scale, platform::ImageOrientation orientation, bool cached);

} // namespace UIImage

// Bytes per row times the height in pixels.
size_t UIImageCacheCost(const platform::Image& image);

namespace NSCache {

// Stores the image under the key at UIImageCacheCost.
void setImage_forKey(platform::ImageCache& cache, platform::Image& image, std::string_view key);

} // namespace NSCache
