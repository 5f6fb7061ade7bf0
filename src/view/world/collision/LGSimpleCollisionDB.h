#pragma once

// A collision database that scans its slots in order: no index, for small
// worlds and as a reference. It holds no reference to its objects; whoever
// enters an object removes it before letting it go.

#include "view/world/collision/ImplicitGrid.h"
#include "view/world/collision/LGCollisionDatabase.h"

#include <vector>

class LGSimpleCollisionDB : public LGCollisionDatabase {
public:
    using LGSimpleCollisionObjElem = ImplicitGrid::ObjectEntry;
    static constexpr uint32_t kInvalidHandle = 0xFFFFFFFF;

    static Ref<LGSimpleCollisionDB> databaseWithMaxObjectCount(uint32_t count);
    explicit LGSimpleCollisionDB(uint32_t maxObjectCount);
    void initWithMaxObjectCount(uint32_t count);

    // Fills the first free slot; with every slot taken nothing is stored. An
    // object already entered has its entry updated instead of taking a second slot.
    void addObject_bounds_depth_flags(
        LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags) override;
    void updateObject_bounds_depth_flags(
        LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags) override;
    void removeObject(LGCollisionObject& object) override;
    LGAABB aabbForObject(LGCollisionObject& object) override;
    void removeAllObjects() override;

    // Point queries count box edges as inside; arrays come in slot order. The
    // single-object query keeps the first match unless a later one is strictly deeper.
    Ref<LGCollisionObject> objectAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc) override;
    Objects objectsAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc) override;
    Objects objectsInAABB_incFlags_excFlags(const LGAABB& box, uint32_t inc, uint32_t exc) override;
    void resizeWithDimensions(CGSize) override { }

    // The object's slot, or kInvalidHandle.
    uint32_t handleForObject(LGCollisionObject& object) const;
    void updateObjectWithHandle_bounds_depth_flags(uint32_t handle, const LGAABB& bounds, float depth, uint32_t flags);

    uint32_t maxObjectCount() const { return uint32_t(m_objects.size()); }
    uint32_t lastObjectIndex() const { return m_lastObjectIndex; }

private:
    // Slots 0 .. lastObjectIndex, as far as the table reaches.
    uint32_t scanEnd() const;
    bool matches(const LGSimpleCollisionObjElem& elem, uint32_t inc, uint32_t exc) const;

    uint32_t m_lastObjectIndex = 0;
    std::vector<LGSimpleCollisionObjElem> m_objects;
};
