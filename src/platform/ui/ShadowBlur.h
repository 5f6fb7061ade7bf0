#pragma once

// The blur of shadows: a gaussian of standard deviation `sigma` (pixels) on one
// byte-a-pixel plane, approximated by three box blurs in each direction, which
// costs the same at any radius.

#include <cstdint>

namespace platform {

void blurAlphaPlane(uint8_t* plane, int width, int height, int stride, float sigma);

// The same, remembering the last few planes blurred on this thread: a plane equal to
// one of them (the same shape's shadow drawn again, as a list of alike badges does)
// takes its blur without blurring again.
void blurAlphaPlaneRemembered(uint8_t* plane, int width, int height, int stride, float sigma);

} // namespace platform
