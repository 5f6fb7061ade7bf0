#pragma once

// An RGBA image read back from GL, rows from top to bottom, 8 bits per channel.

#include "platform/foundation/Error.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct GLPixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const GLPixel&) const = default;
};

struct GLImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // width * height * 4 bytes

    // (0, 0) is the top left pixel.
    GLPixel pixelAt(uint32_t x, uint32_t y) const;

    // Writes a PNG (RGBA, 8 bits) through a temporary file renamed into place.
    Expected<void> writePNG(const std::string& path) const;
};

// Reads a PNG written by writePNG back (tests and tools compare frames with it).
Expected<GLImage> readPNG(const std::string& path);

inline constexpr const char* GLImageErrorDomain = "GLImageErrorDomain";
enum GLImageError : int64_t { GLImageErrorWriteFailed = 1, GLImageErrorReadFailed = 2 };

} // namespace platform
