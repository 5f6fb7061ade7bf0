#pragma once

// The PNG and JPEG readers and writers behind Image (internal to the graphics library).

#include "platform/foundation/Error.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::detail {

struct DecodedPixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

Expected<DecodedPixels> decodePNG(std::span<const uint8_t> data);
Expected<DecodedPixels> decodeJPEG(std::span<const uint8_t> data);
Expected<std::vector<uint8_t>> encodePNG(uint32_t width, uint32_t height, std::span<const uint8_t> rgba);
Expected<std::vector<uint8_t>> encodeJPEG(uint32_t width, uint32_t height, std::span<const uint8_t> rgba, int quality);

// An error of ImageErrorDomain with the description.
Error imageError(int64_t code, std::string description);
// Refuses sizes an image may not have, before anything is allocated for them.
Expected<void> checkImageSize(uint32_t width, uint32_t height);

} // namespace platform::detail
