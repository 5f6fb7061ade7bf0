#pragma once

// A colour as four channels from 0 to 1, alpha not premultiplied. A plain record.

namespace platform {

struct Color {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
    bool operator==(const Color&) const = default;
};

} // namespace platform
