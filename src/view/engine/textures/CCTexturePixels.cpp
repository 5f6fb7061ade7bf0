/*
 * Packs 8-bit RGBA pixels into 16-bit GL formats through one shared loop, to which the converters
 * hand their own packing lambda, and premultiplies colour by alpha in place.
 */
#include "view/engine/textures/CCTexturePixels.h"

namespace {

template <typename Pack> std::vector<uint16_t> convert(std::span<const uint8_t> rgba, Pack pack)
{
    // Trailing bytes that do not fill a pixel are dropped: 10 bytes give two results.
    std::vector<uint16_t> out(rgba.size() / 4);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = &rgba[i * 4];
        out[i] = pack(uint32_t(p[0]), uint32_t(p[1]), uint32_t(p[2]), uint32_t(p[3]));
    }
    return out;
}

} // namespace

std::vector<uint16_t> ccConvertRGBA8888ToRGB565(std::span<const uint8_t> rgba)
{
    return convert(rgba, [](uint32_t r, uint32_t g, uint32_t b, uint32_t) {
        // Red 255, green 128, blue 0 pack to 0xF800 | 0x0400 = 0xFC00.
        return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    });
}

std::vector<uint16_t> ccConvertRGBA8888ToRGBA4444(std::span<const uint8_t> rgba)
{
    return convert(rgba, [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        return uint16_t((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | (a >> 4));
    });
}

std::vector<uint16_t> ccConvertRGBA8888ToRGB5A1(std::span<const uint8_t> rgba)
{
    return convert(rgba, [](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
        return uint16_t((r >> 3) << 11 | (g >> 3) << 6 | (b >> 3) << 1 | (a >> 7));
    });
}

void ccPremultiplyRGBA8888(std::span<uint8_t> rgba)
{
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        uint32_t a = rgba[i + 3];
        // Adding 127 rounds to nearest: 100 at alpha 130 gives 13127 / 255 = 51, where plain
        // division would give 50.
        for (size_t c = 0; c < 3; ++c)
            rgba[i + c] = uint8_t((rgba[i + c] * a + 127) / 255);
    }
}
