/*
 * Unpacks 32-bit colour values into float channels, with colorFromUInt doing the work for all.
 */
#include "base/core/UIColorHelpers.h"

namespace UIColor {

platform::Color colorFromUInt(uint32_t packed)
{
    // 0x80 gives 128 / 255, about 0.502.
    auto channel = [packed](int shift) { return static_cast<float>((packed >> shift) & 0xFFu) / 255.0f; };
    return { channel(24), channel(16), channel(8), channel(0) };
}

platform::Color colorWithPackedValue(uint32_t packed)
{
    return colorFromUInt(packed);
}

platform::Color initWithPackedValue(uint32_t packed)
{
    return colorFromUInt(packed);
}

} // namespace UIColor
