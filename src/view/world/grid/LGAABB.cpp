/*
 * Boxes spanning 0 to 10 and 10 to 20 both contain a point at 10, yet do not intersect.
 */
#include "view/world/grid/LGAABB.h"

bool CGPointIsInsideAABB(CGPoint point, const LGAABB& box)
{
    return box.min.x <= point.x && point.x <= box.max.x && box.min.y <= point.y && point.y <= box.max.y;
}

bool LGAABBIntersects(const LGAABB& a, const LGAABB& b)
{
    return !(b.min.x >= a.max.x || b.max.x <= a.min.x || b.min.y >= a.max.y || b.max.y <= a.min.y);
}
