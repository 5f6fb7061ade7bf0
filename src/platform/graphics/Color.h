#pragma once

// Colour records, plain structs every library shares: a colour as four channels
// from 0 to 1 (alpha not premultiplied), and the byte forms GL vertex data and
// content files use. The engine's names (ccColor3B, ccColor4B, ccColor4F) are these.
// A colour also names the model it was made in: a grey level (monochrome, the three
// channels equal), RGB, or a pattern (an image fill, whose channels mean nothing;
// the image travels beside the colour, as GraphicsContext::setFillPattern takes it).

#include <cstdint>

namespace platform {

enum class ColorSpaceModel : int32_t { Unknown = -1, Monochrome = 0, RGB = 1, Pattern = 6 };

struct Color {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
    ColorSpaceModel model = ColorSpaceModel::RGB;
    bool operator==(const Color&) const = default;

    static constexpr Color gray(float level, float alpha = 1)
    {
        return Color { level, level, level, alpha, ColorSpaceModel::Monochrome };
    }
    static constexpr Color pattern() { return Color { 0, 0, 0, 1, ColorSpaceModel::Pattern }; }
    // Whether red, green and blue mean something (RGB and grey colours).
    constexpr bool canProvideRGBComponents() const
    {
        return model == ColorSpaceModel::RGB || model == ColorSpaceModel::Monochrome;
    }
};

struct Color3B {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color3B&) const = default;
};

struct Color4B {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color4B&) const = default;
};

} // namespace platform
