/*
 * Stores collision objects in an ImplicitGrid and finds them by point or box under include and
 * exclude flags. The grid works with raw pointers and slot numbers, while objects_ maps an object
 * to its slot and holds a reference that keeps it alive. Adding, updating and removing look the
 * object up in objects_ first, so both stores have to change together.
 */
#include "world/collision/LGImplicitGrid.h"

#include "platform/foundation/Error.h"

namespace {

bool pointIsNonNegative(CGPoint point)
{
    return point.x >= 0 && point.y >= 0; // false for NaN too
}

} // namespace

Ref<LGImplicitGrid> LGImplicitGrid::gridWithDimensions_cellSize_maxObjects(
    CGSize dimensions, CGSize cellSize, uint32_t maxObjects)
{
    return makeRef<LGImplicitGrid>(dimensions, cellSize, maxObjects);
}

LGImplicitGrid::LGImplicitGrid(CGSize dimensions, CGSize cellSize, uint32_t maxObjects)
    : grid_(dimensions, cellSize, maxObjects)
{
}

void LGImplicitGrid::addObject_bounds_depth_flags(
    LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags)
{
    // A second slot for the same object would outlive its removal and keep a
    // pointer to it after it is gone.
    if (auto found = objects_.find(&object); found != objects_.end()) {
        grid_.UpdateObject(found->second.slot, bounds, depth, flags);
        return;
    }
    const uint32_t slot = grid_.AddObject(&object, bounds, depth, flags);
    // Thrown before objects_ is touched, so a failed add leaves no map entry behind.
    if (slot == ImplicitGrid::kInvalidSlot)
        throw platform::NamedException("OutOfSlotsException", "Out of object slots.");
    objects_.emplace(&object, Slot { Ref<LGCollisionObject>(object), slot });
}

// An object that was never added is ignored; unlike the add method, this one doesn't create a
// slot.
void LGImplicitGrid::updateObject_bounds_depth_flags(
    LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags)
{
    if (auto found = objects_.find(&object); found != objects_.end())
        grid_.UpdateObject(found->second.slot, bounds, depth, flags);
}

void LGImplicitGrid::removeObject(LGCollisionObject& object)
{
    auto found = objects_.find(&object);
    if (found == objects_.end())
        return;
    // The grid lets go of its raw pointer before erase drops the reference; the other order could
    // leave a dead pointer in the grid for a moment.
    grid_.RemoveObject(found->second.slot);
    objects_.erase(found); // may drop the last reference to the object
}

LGAABB LGImplicitGrid::aabbForObject(LGCollisionObject& object)
{
    auto found = objects_.find(&object);
    // An unknown object gives a default LGAABB; slotForObject tells the two cases apart by
    // returning kInvalidSlot.
    return found == objects_.end() ? LGAABB {} : grid_.entry(found->second.slot).bounds;
}

void LGImplicitGrid::removeAllObjects()
{
    grid_.RemoveAllObjects();
    objects_.clear();
}

uint32_t LGImplicitGrid::slotForObject(LGCollisionObject& object) const
{
    auto found = objects_.find(&object);
    return found == objects_.end() ? ImplicitGrid::kInvalidSlot : found->second.slot;
}

LGImplicitGrid::Objects LGImplicitGrid::query(const LGAABB& box, uint32_t inc, uint32_t exc, uint32_t maximum)
{
    // The buffer is fixed, so maximum must not exceed kMaxQueryResults; the callers here pass 1 or
    // that constant.
    LGCollisionObject* found[ImplicitGrid::kMaxQueryResults];
    const uint32_t count = grid_.GetObjects(box, inc, exc, found, maximum);
    Objects objects;
    objects.reserve(count);
    // Wrapping the raw pointers in references keeps the results valid even if an object is removed
    // from the grid afterwards.
    for (uint32_t i = 0; i < count; ++i)
        objects.emplace_back(found[i]);
    return objects;
}

Ref<LGCollisionObject> LGImplicitGrid::objectAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc)
{
    if (!pointIsNonNegative(point))
        return nullptr;
    // The point becomes a box with no extent, and the limit of 1 takes the first match the grid
    // reports; depth isn't compared here.
    Objects objects = query({ point, point }, inc, exc, 1);
    return objects.empty() ? nullptr : objects.front();
}

LGImplicitGrid::Objects LGImplicitGrid::objectsAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc)
{
    if (!pointIsNonNegative(point))
        return {};
    return query({ point, point }, inc, exc, ImplicitGrid::kMaxQueryResults);
}

LGImplicitGrid::Objects LGImplicitGrid::objectsInAABB_incFlags_excFlags(const LGAABB& box, uint32_t inc, uint32_t exc)
{
    return query(box, inc, exc, ImplicitGrid::kMaxQueryResults);
}
