/*
 * Builds colours from float channels where 1 is full; all but packedRGBA is constexpr, so
 * constants can be made at compile time. The RGB constructors store values as given, and clamping
 * waits for packedRGBA.
 */
#pragma once

// Colour constructors and the named colours the interface code uses, over the
// graphics layer's Color record.

#include "platform/graphics/Color.h"

#include <array>
#include <cstdint>

namespace platform {

constexpr Color colorWithRed_green_blue_alpha(float r, float g, float b, float a)
{
    return { r, g, b, a };
}
// A grey level: a monochrome colour.
constexpr Color colorWithWhite_alpha(float white, float alpha)
{
    return Color::gray(white, alpha);
}
// Packed 0xRRGGBBAA.
constexpr Color colorWithRGBA(uint32_t packed)
{
    // Dividing by 255 makes 0x80 about 0.502, which packedRGBA turns back into 0x80.
    return { float((packed >> 24) & 0xff) / 255, float((packed >> 16) & 0xff) / 255, float((packed >> 8) & 0xff) / 255,
        float(packed & 0xff) / 255 };
}
constexpr Color colorWithAlphaComponent(Color c, float alpha)
{
    // The alpha is replaced, not multiplied, and the model is carried over with the channels.
    return { c.red, c.green, c.blue, alpha, c.model };
}
// Red, green, blue and alpha.
constexpr std::array<float, 4> colorComponents(Color c)
{
    // The model is dropped: colours differing only in it give equal arrays.
    return { c.red, c.green, c.blue, c.alpha };
}
uint32_t packedRGBA(Color c);

constexpr Color blackColor()
{
    return { 0, 0, 0, 1 };
}
constexpr Color darkGrayColor()
{
    return colorWithWhite_alpha(1.0f / 3, 1);
}
constexpr Color grayColor()
{
    return colorWithWhite_alpha(0.5f, 1);
}
constexpr Color lightGrayColor()
{
    return colorWithWhite_alpha(2.0f / 3, 1);
}
constexpr Color whiteColor()
{
    // Built from channels, unlike the greys above, so the model is left to Color's default.
    return { 1, 1, 1, 1 };
}
constexpr Color clearColor()
{
    // Transparent black: raising its alpha with colorWithAlphaComponent gives black.
    return { 0, 0, 0, 0 };
}
constexpr Color redColor()
{
    return { 1, 0, 0, 1 };
}
constexpr Color greenColor()
{
    return { 0, 1, 0, 1 };
}
constexpr Color blueColor()
{
    return { 0, 0, 1, 1 };
}
constexpr Color cyanColor()
{
    return { 0, 1, 1, 1 };
}
constexpr Color yellowColor()
{
    return { 1, 1, 0, 1 };
}
constexpr Color magentaColor()
{
    return { 1, 0, 1, 1 };
}
constexpr Color orangeColor()
{
    return { 1, 0.5f, 0, 1 };
}
constexpr Color purpleColor()
{
    return { 0.5f, 0, 0.5f, 1 };
}
constexpr Color brownColor()
{
    return { 0.6f, 0.4f, 0.2f, 1 };
}

} // namespace platform
