#pragma once

// How a world sprite wants to be drawn: blend factors (0 = the batch pool's),
// four switches, a drawing layer (lower layers draw first) and an optional
// shader name. A drawing tag picks one of twelve fixed presets. The colour
// transform is a polygon sprite's multiplier colour plus offsets that stay with
// the sprite.

#include "view/engine/support/ccTypes.h"

#include <cstdint>
#include <string>

struct LGDrawingInfo {
    uint32_t blendSrc = 0;
    uint32_t blendDst = 0;
    bool alphaTest : 1 = false;
    bool depthTest : 1 = false;
    bool blend : 1 = false;
    bool opaque : 1 = false;
    uint8_t layer = 0;
    std::string shaderKey; // empty: none

    bool operator==(const LGDrawingInfo&) const = default;
};

// No drawing information: layer 0, every switch clear and no shader (factors ignored).
bool LGDrawingInfoIsNull(const LGDrawingInfo& info);

inline constexpr uint32_t kLGDrawingInfoTableCount = 12;
// The tag every world sprite starts with; a batch without drawing information uses it too.
inline constexpr uint32_t kLGDrawingTagDefault = 7;

// Presets by drawing tag. A tag beyond the table reads the default preset.
const LGDrawingInfo& LGDrawingInfoTable(uint32_t tag);

struct LGColorOffset {
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const LGColorOffset&) const = default;
};

struct LGColorTransform {
    ccColor4B colors { 255, 255, 255, 255 };
    LGColorOffset colorOffsets;
    bool operator==(const LGColorTransform& o) const
    {
        return colors.r == o.colors.r && colors.g == o.colors.g && colors.b == o.colors.b && colors.a == o.colors.a
            && colorOffsets == o.colorOffsets;
    }
};

inline LGColorTransform LGColorTransformMake(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint8_t redOffset,
    uint8_t greenOffset, uint8_t blueOffset, uint8_t alphaOffset)
{
    return { { r, g, b, a }, { redOffset, greenOffset, blueOffset, alphaOffset } };
}

inline LGColorTransform LGColorTransformWithColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return { { r, g, b, a }, {} };
}
