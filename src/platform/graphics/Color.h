#pragma once

// Colour records, plain structs every library shares: a colour as four channels
// from 0 to 1 (alpha not premultiplied), and the byte forms GL vertex data and
// content files use. The engine's names (ccColor3B, ccColor4B, ccColor4F) are these.

#include <cstdint>

namespace platform {

struct Color {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
    bool operator==(const Color&) const = default;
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
