#pragma once

// Writes decoded pictures as PVR (version 2) files the engine's texture loader
// reads: a 52-byte little-endian header tagged "PVR!", then one level of pixels,
// rows top to bottom as in the picture, uncompressed or as PVRTC.

#include "platform/graphics/Image.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class PVRWriter {
public:
    // The pixel layouts the game ships; the values are the header's pixel types.
    enum class Format : uint32_t {
        RGBA8888 = 0x12,
        RGBA4444 = 0x10,
        RGB565 = 0x13,
        A8 = 0x1B,
        PVRTC4 = 0x19,
        PVRTC2 = 0x18,
    };

    // "rgba8888", "rgba4444", "rgb565", "a8", "pvrtc4" or "pvrtc2"; none for any other name.
    static std::optional<Format> formatNamed(std::string_view name);
    static uint32_t bitsPerPixel(Format format);
    // PVRTC, which needs sides that are powers of two.
    static bool isCompressed(Format format);

    // The picture's pixels in `format`, 16-bit pixels little-endian, PVRTC as its
    // blocks (empty when a side is not a power of two). With `premultiply` the
    // colours are scaled by alpha first.
    static std::vector<uint8_t> convertPixels(const platform::Image& image, Format format, bool premultiply);
    // A whole PVR file: header and one level.
    static std::vector<uint8_t> fileData(const platform::Image& image, Format format, bool premultiply);
};
