#pragma once

// The collision database the town uses: an ImplicitGrid of slots plus the map
// from each entered object to its slot. It holds a reference to every entered
// object until the object is removed or the database cleared.

#include "view/world/collision/ImplicitGrid.h"
#include "view/world/collision/LGCollisionDatabase.h"

#include <unordered_map>

class LGImplicitGrid : public LGCollisionDatabase {
public:
    static Ref<LGImplicitGrid> gridWithDimensions_cellSize_maxObjects(
        CGSize dimensions, CGSize cellSize, uint32_t maxObjects);
    LGImplicitGrid(CGSize dimensions, CGSize cellSize, uint32_t maxObjects);

    // A full table raises "OutOfSlotsException" ("Out of object slots.") and the
    // object stays out. An object already entered has its entry updated instead
    // of taking a second slot.
    void addObject_bounds_depth_flags(
        LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags) override;
    void updateObject_bounds_depth_flags(
        LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags) override;
    void removeObject(LGCollisionObject& object) override;
    LGAABB aabbForObject(LGCollisionObject& object) override;
    void removeAllObjects() override;

    // Boxes must overlap with a positive area, so a point on the very edge of a box
    // does not hit it; a point with a negative (or NaN) coordinate hits nothing.
    Ref<LGCollisionObject> objectAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc) override;
    Objects objectsAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc) override;
    Objects objectsInAABB_incFlags_excFlags(const LGAABB& box, uint32_t inc, uint32_t exc) override;

    void resizeWithDimensions(CGSize dimensions) override { m_grid.Resize(dimensions); }

    uint32_t count() const { return uint32_t(m_objects.size()); }
    // The slot of an entered object, or ImplicitGrid::kInvalidSlot.
    uint32_t slotForObject(LGCollisionObject& object) const;
    const ImplicitGrid& grid() const { return m_grid; }

private:
    struct Slot {
        Ref<LGCollisionObject> object;
        uint32_t slot;
    };
    Objects query(const LGAABB& box, uint32_t inc, uint32_t exc, uint32_t maximum);

    ImplicitGrid m_grid;
    std::unordered_map<LGCollisionObject*, Slot> m_objects;
};
