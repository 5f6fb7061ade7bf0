#pragma once

// The world's spatial index of object boxes. Each object is entered with its
// world box, its depth (larger is nearer the viewer) and its collision flags;
// a query matches an object when its flags hold every bit of `inc` and none of
// `exc` (masks of 0 match everything).

#include "view/world/collision/LGCollisionObject.h"
#include "view/world/grid/LGAABB.h"

#include <cstdint>
#include <vector>

class LGCollisionDatabase : public platform::Object {
public:
    using Objects = std::vector<Ref<LGCollisionObject>>;

    virtual void addObject_bounds_depth_flags(
        LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags)
        = 0;
    // An object that is not entered is ignored.
    virtual void updateObject_bounds_depth_flags(
        LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags)
        = 0;
    virtual void removeObject(LGCollisionObject& object) = 0;
    // The zero box for an object that is not entered.
    virtual LGAABB aabbForObject(LGCollisionObject& object) = 0;
    virtual void removeAllObjects() = 0;

    // The matching object with the greatest depth at the point, or none.
    virtual Ref<LGCollisionObject> objectAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc) = 0;
    virtual Objects objectsAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc) = 0;
    virtual Objects objectsInAABB_incFlags_excFlags(const LGAABB& box, uint32_t inc, uint32_t exc) = 0;

    virtual void resizeWithDimensions(CGSize dimensions) = 0;
};
