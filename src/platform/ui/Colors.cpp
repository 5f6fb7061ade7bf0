/*
 * Packs a colour into 0xRRGGBBAA, the reverse of colorWithRGBA.
 */
#include "platform/ui/Colors.h"

#include <algorithm>
#include <cmath>

namespace platform {

uint32_t packedRGBA(Color c)
{
    // NaN and infinities become 0; 0.5 gives 127.5, rounded to 128.
    auto byte
        = [](float v) { return uint32_t(std::lround(std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, 1.0f) * 255)); };
    return byte(c.red) << 24 | byte(c.green) << 16 | byte(c.blue) << 8 | byte(c.alpha);
}

} // namespace platform
