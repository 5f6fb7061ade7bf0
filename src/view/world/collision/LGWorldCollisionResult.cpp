/*
 * Picks one object out of those a hit test found. The precise test maps the world point into each
 * object's outline space and asks InsidePolygon; if no outline holds it, the coarser footprint
 * test on the grid point decides. Both tests walk the list from the front, so the order the caller
 * gave settles which of several hits wins.
 */
#include "view/world/collision/LGWorldCollisionResult.h"

#include "view/world/collision/InsidePolygon.h"

Ref<LGWorldCollisionResult> LGWorldCollisionResult::resultWithPoint_gridPoint_objects(
    CGPoint worldPoint, CGPoint gridPoint, Objects objects)
{
    Ref<LGWorldCollisionResult> result = makeRef<LGWorldCollisionResult>();
    result->initWithPoint_gridPoint_objects(worldPoint, gridPoint, std::move(objects));
    return result;
}

void LGWorldCollisionResult::initWithPoint_gridPoint_objects(CGPoint worldPoint, CGPoint gridPoint, Objects objects)
{
    m_worldPoint = worldPoint;
    m_gridPoint = gridPoint;
    m_objects = std::move(objects);
}

Ref<LGCollisionObject> LGWorldCollisionResult::bestIntersectingObject() const
{
    if (m_objects.empty())
        return nullptr;
    for (const Ref<LGCollisionObject>& object : m_objects) {
        std::span<const CGPoint> outline = object->hitTestOutline();
        if (outline.empty())
            continue;
        // Into the outline's space; a mirrored node (scale -1) mirrors the point
        // about the centre of the bounds.
        const CGRect bounds = object->worldBounds();
        const CGPoint scale = object->hitTestScale();
        // At scale 1 the second term vanishes, leaving the offset from the bounds' origin. At
        // scale -1 with width 40, an offset of 10 becomes -10 + 2 * 40 / 2 = 30.
        const CGPoint local {
            scale.x * (m_worldPoint.x - bounds.origin.x) + (1 - scale.x) * bounds.size.width / 2,
            scale.y * (m_worldPoint.y - bounds.origin.y) + (1 - scale.y) * bounds.size.height / 2,
        };
        if (InsidePolygon(outline.data(), int32_t(outline.size()), local))
            return object;
    }
    // Considers the whole list again, including objects whose outline has just missed the point.
    return firstGridIntersectingObject();
}

Ref<LGCollisionObject> LGWorldCollisionResult::firstIntersectingObject() const
{
    return m_objects.empty() ? nullptr : m_objects.front();
}

Ref<LGCollisionObject> LGWorldCollisionResult::firstGridIntersectingObject() const
{
    for (const Ref<LGCollisionObject>& object : m_objects) {
        const CGRect cells = object->gridBounds();
        // An origin of 3 with a width of 2 holds cells 3 and 4 but not 5, so adjoining footprints
        // never share a cell.
        if (m_gridPoint.x >= cells.origin.x && m_gridPoint.x < cells.origin.x + cells.size.width
            && m_gridPoint.y >= cells.origin.y && m_gridPoint.y < cells.origin.y + cells.size.height)
            return object;
    }
    return nullptr;
}
