#pragma once

// Opacities and colour channels computed by fades and tints: truncated toward
// zero and held to 0...255, so an easing that overshoots saturates instead of
// wrapping round to the other end.

#include <cstdint>

inline uint8_t ccActionByte(float value)
{
    if (!(value > 0)) // also catches NaN
        return 0;
    if (value >= 255)
        return 255;
    return static_cast<uint8_t>(value);
}
