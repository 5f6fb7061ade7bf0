#pragma once

// The answer of a hit test at a world point: the objects under the point (as the
// collision database gave them, front-most first) and the rules that pick one.

#include "view/world/collision/LGCollisionObject.h"

#include <vector>

class LGWorldCollisionResult : public platform::Object {
public:
    using Objects = std::vector<Ref<LGCollisionObject>>;

    static Ref<LGWorldCollisionResult> resultWithPoint_gridPoint_objects(
        CGPoint worldPoint, CGPoint gridPoint, Objects objects);
    void initWithPoint_gridPoint_objects(CGPoint worldPoint, CGPoint gridPoint, Objects objects);

    CGPoint worldPoint() const { return m_worldPoint; }
    // The clamped grid cell of the world point.
    CGPoint gridPoint() const { return m_gridPoint; }

    // The first object whose outline holds the point, else the first whose
    // footprint holds the grid point, else none.
    Ref<LGCollisionObject> bestIntersectingObject() const;
    Ref<LGCollisionObject> firstIntersectingObject() const;
    // The first object whose footprint holds the grid point (far edges excluded).
    Ref<LGCollisionObject> firstGridIntersectingObject() const;
    const Objects& allIntersectingObjects() const { return m_objects; }

private:
    CGPoint m_worldPoint;
    CGPoint m_gridPoint;
    Objects m_objects;
};
