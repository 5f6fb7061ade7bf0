/*
 * Casts a ray from the point towards larger x and counts the edges it meets; an odd count means
 * inside.
 */
#include "view/world/collision/InsidePolygon.h"

#include <algorithm>

bool InsidePolygon(const CGPoint* vertices, int32_t count, CGPoint point)
{
    if (count <= 0 || !vertices)
        return false;
    int32_t crossings = 0;
    CGPoint p1 = vertices[count - 1];
    for (int32_t i = 0; i < count; ++i) {
        const CGPoint p2 = vertices[i];
        // The half-open y range counts a vertex once where the outline passes through it.
        if (point.y > std::min(p1.y, p2.y) && point.y <= std::max(p1.y, p2.y) && point.x <= std::max(p1.x, p2.x)
            && p1.y != p2.y) {
            if (p1.x == p2.x || point.x <= p1.x + (point.y - p1.y) * (p2.x - p1.x) / (p2.y - p1.y))
                ++crossings;
        }
        p1 = p2;
    }
    return crossings % 2 == 1;
}
