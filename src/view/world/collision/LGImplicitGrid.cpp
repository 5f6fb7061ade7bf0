/*
 * Keeps two structures in step: the grid holds box, depth and flags per slot, while the map finds
 * a slot from the object's address and holds the reference that keeps the object alive. Adding
 * takes the grid slot first and the map entry second. Removal empties the grid slot before the map
 * entry goes, since the grid is handed plain pointers. Point queries become boxes of zero size and
 * share one path with box queries, which turns the pointers found back into references.
 */
#include "view/world/collision/LGImplicitGrid.h"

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
    : m_grid(dimensions, cellSize, maxObjects)
{
}

void LGImplicitGrid::addObject_bounds_depth_flags(
    LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags)
{
    // A second slot for the same object would outlive its removal and keep a
    // pointer to it after it is gone.
    if (auto found = m_objects.find(&object); found != m_objects.end()) {
        m_grid.UpdateObject(found->second.slot, bounds, depth, flags);
        return;
    }
    const uint32_t slot = m_grid.AddObject(&object, bounds, depth, flags);
    // Checked before the map is touched, so a full table leaves no map entry with an unusable slot
    // number.
    if (slot == ImplicitGrid::kInvalidSlot)
        throw platform::NamedException("OutOfSlotsException", "Out of object slots.");
    m_objects.emplace(&object, Slot { Ref<LGCollisionObject>(object), slot });
}

void LGImplicitGrid::updateObject_bounds_depth_flags(
    LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags)
{
    if (auto found = m_objects.find(&object); found != m_objects.end())
        m_grid.UpdateObject(found->second.slot, bounds, depth, flags);
}

void LGImplicitGrid::removeObject(LGCollisionObject& object)
{
    auto found = m_objects.find(&object);
    if (found == m_objects.end())
        return;
    // The slot number lives in the map entry, so the grid must be told first. Erasing first would
    // invalidate `found` and could destroy the object while the grid still had its pointer.
    m_grid.RemoveObject(found->second.slot);
    m_objects.erase(found); // may drop the last reference to the object
}

LGAABB LGImplicitGrid::aabbForObject(LGCollisionObject& object)
{
    auto found = m_objects.find(&object);
    return found == m_objects.end() ? LGAABB {} : m_grid.entry(found->second.slot).bounds;
}

void LGImplicitGrid::removeAllObjects()
{
    // The grid is emptied while the map's references still keep the objects alive.
    m_grid.RemoveAllObjects();
    m_objects.clear();
}

uint32_t LGImplicitGrid::slotForObject(LGCollisionObject& object) const
{
    auto found = m_objects.find(&object);
    return found == m_objects.end() ? ImplicitGrid::kInvalidSlot : found->second.slot;
}

LGImplicitGrid::Objects LGImplicitGrid::query(const LGAABB& box, uint32_t inc, uint32_t exc, uint32_t maximum)
{
    // The buffer has room for kMaxQueryResults pointers, so `maximum` must not exceed that; the
    // callers pass 1 or the constant itself.
    LGCollisionObject* found[ImplicitGrid::kMaxQueryResults];
    const uint32_t count = m_grid.GetObjects(box, inc, exc, found, maximum);
    Objects objects;
    objects.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        objects.emplace_back(found[i]);
    return objects;
}

Ref<LGCollisionObject> LGImplicitGrid::objectAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc)
{
    if (!pointIsNonNegative(point))
        return nullptr;
    // Only one result is asked for, so the promise of greatest depth rests on which match
    // GetObjects keeps under that limit.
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
