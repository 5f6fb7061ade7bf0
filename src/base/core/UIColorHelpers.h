#pragma once

// Colours from packed 0xRRGGBBAA values (definitions and the colour tables store them so).

#include "platform/graphics/Color.h"

#include <cstdint>

namespace UIColor {

// Red from bits 24-31, green 16-23, blue 8-15, alpha 0-7, each over 255.
platform::Color colorFromUInt(uint32_t packed);
platform::Color colorWithPackedValue(uint32_t packed);
platform::Color initWithPackedValue(uint32_t packed);

} // namespace UIColor
