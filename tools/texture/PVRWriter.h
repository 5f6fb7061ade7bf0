#pragma once

// Writes decoded pictures as uncompressed PVR (version 2) files the engine's
// texture loader reads: a 52-byte little-endian header tagged "PVR!", then one
// level of pixels, rows top to bottom as in the picture.

#include "platform/graphics/Image.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class PVRWriter {
public:
    // The pixel layouts the game ships; the values are the header's pixel types.
    enum class Format : uint32_t { RGBA8888 = 0x12, RGBA4444 = 0x10, RGB565 = 0x13, A8 = 0x1B };

    // "rgba8888", "rgba4444", "rgb565" or "a8"; none for any other name.
    static std::optional<Format> formatNamed(std::string_view name);
    static uint32_t bitsPerPixel(Format format);

    // The picture's pixels in `format`, 16-bit pixels little-endian. With
    // `premultiply` the colours are scaled by alpha first.
    static std::vector<uint8_t> convertPixels(const platform::Image& image, Format format, bool premultiply);
    // A whole PVR file: header and one level.
    static std::vector<uint8_t> fileData(const platform::Image& image, Format format, bool premultiply);
};
