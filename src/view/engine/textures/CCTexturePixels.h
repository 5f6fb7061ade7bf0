#pragma once

// Pixel conversions behind image textures. Sources are tightly packed 8-bit
// red, green, blue, alpha pixels; 16-bit results are native-endian shorts as GL
// reads them with the packed 5_6_5, 4_4_4_4 and 5_5_5_1 types. Each channel
// keeps its top bits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

std::vector<uint16_t> ccConvertRGBA8888ToRGB565(std::span<const uint8_t> rgba);
std::vector<uint16_t> ccConvertRGBA8888ToRGBA4444(std::span<const uint8_t> rgba);
std::vector<uint16_t> ccConvertRGBA8888ToRGB5A1(std::span<const uint8_t> rgba);

// Colour channels scaled by alpha, rounded to nearest (in place).
void ccPremultiplyRGBA8888(std::span<uint8_t> rgba);

// The smallest power of two not below x; 0 for 0 (and for values above 2^31,
// where the sum wraps).
constexpr uint32_t ccNextPOT(uint32_t x)
{
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}
