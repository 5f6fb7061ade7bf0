#pragma once

// An axis-aligned box in world points: `min` is the lower-left corner, `max` the
// upper-right one. Passed by value.

#include "view/engine/support/CCGeometry.h"

struct LGAABB {
    CGPoint min;
    CGPoint max;
    bool operator==(const LGAABB&) const = default;
};

inline constexpr LGAABB LGAABBMake(float minX, float minY, float maxX, float maxY)
{
    return { { minX, minY }, { maxX, maxY } };
}

// Edges count as inside.
bool CGPointIsInsideAABB(CGPoint point, const LGAABB& box);
// Overlap with a positive area: boxes that only share an edge do not intersect.
bool LGAABBIntersects(const LGAABB& a, const LGAABB& b);
