#pragma once

// Plain records the engine hands to GL and to its callers: colours (the
// platform's records under the engine's names), vertices, texture coordinates,
// blending. Nothing here is an object.

#include "platform/graphics/Color.h"

#include <cstdint>

// Engine time: seconds as a 32-bit float.
using ccTime = float;

using ccColor3B = platform::Color3B;
inline constexpr ccColor3B ccc3(uint8_t r, uint8_t g, uint8_t b)
{
    return { r, g, b };
}
inline constexpr ccColor3B ccWHITE { 255, 255, 255 };
inline constexpr ccColor3B ccBLACK { 0, 0, 0 };

using ccColor4B = platform::Color4B;
inline constexpr ccColor4B ccc4(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return { r, g, b, a };
}

// Channels from 0 to 1: the platform's colour (red, green, blue, alpha).
using ccColor4F = platform::Color;
inline constexpr ccColor4F ccc4FFromccc4B(ccColor4B c)
{
    return { c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f };
}

struct ccVertex2F {
    float x = 0, y = 0;
};
struct ccVertex3F {
    float x = 0, y = 0, z = 0;
};
struct ccTex2F {
    float u = 0, v = 0;
};

// Columns and rows of a grid effect; also a cell position (column, row) from the bottom left.
struct ccGridSize {
    int32_t x = 0, y = 0;
    bool operator==(const ccGridSize&) const = default;
};
inline constexpr ccGridSize ccg(int32_t x, int32_t y)
{
    return { x, y };
}

// One tile of a tiled grid; the corner order is the tile arrays' layout.
struct ccQuad3 {
    ccVertex3F bl, br, tl, tr;
};

// GL blend factors (source, destination).
struct ccBlendFunc {
    uint32_t src = 0;
    uint32_t dst = 0;
    bool operator==(const ccBlendFunc&) const = default;
};

// One corner of a textured, coloured quad as the GL arrays read it: 24 bytes,
// colour at byte 12 and texture coordinates at byte 16.
struct ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;
};
static_assert(sizeof(ccV3F_C4B_T2F) == 24, "GL arrays read corners with a stride of 24 bytes");

// A quad's four corners in the order a triangle strip draws them.
struct ccV3F_C4B_T2F_Quad {
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;
};
static_assert(sizeof(ccV3F_C4B_T2F_Quad) == 96, "quads are packed back to back in GL buffers");
