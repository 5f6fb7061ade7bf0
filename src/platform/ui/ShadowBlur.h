#pragma once

// The blur of shadows: a gaussian of standard deviation `sigma` (pixels) on one
// byte-a-pixel plane, approximated by three box blurs in each direction, which
// costs the same at any radius.

#include <cstdint>

namespace platform {

void blurAlphaPlane(uint8_t* plane, int width, int height, int stride, float sigma);

} // namespace platform
