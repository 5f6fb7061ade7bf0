/*
 * Stores entries in a table whose length is set at initialisation and answers queries by walking
 * it from slot 0. An entry with a null object is a free slot, and a handle is the index of an
 * entry. m_lastObjectIndex bounds the walks: adding can raise it, removing one object leaves it
 * alone, and clearing or initialising the table resets it to 0. Adding, updating and removing by
 * object each start with a scan in handleForObject.
 */
#include "view/world/collision/LGSimpleCollisionDB.h"

#include <algorithm>

Ref<LGSimpleCollisionDB> LGSimpleCollisionDB::databaseWithMaxObjectCount(uint32_t count)
{
    return makeRef<LGSimpleCollisionDB>(count);
}

LGSimpleCollisionDB::LGSimpleCollisionDB(uint32_t maxObjectCount)
{
    initWithMaxObjectCount(maxObjectCount);
}

void LGSimpleCollisionDB::initWithMaxObjectCount(uint32_t count)
{
    m_objects.assign(count, {});
    m_lastObjectIndex = 0;
}

uint32_t LGSimpleCollisionDB::scanEnd() const
{
    // The last index is 0 for a table without slots too, so the size caps the end: 0 slots give
    // min(1, 0) = 0, while 8 slots with last index 2 give 3. The sum is made in 64 bits so that it
    // cannot wrap to 0.
    return std::min<uint64_t>(uint64_t(m_lastObjectIndex) + 1, m_objects.size());
}

bool LGSimpleCollisionDB::matches(const LGSimpleCollisionObjElem& elem, uint32_t inc, uint32_t exc) const
{
    // With flags 6, an `inc` of 2 passes because 6 & 2 is 2, but 3 fails because 6 & 3 is also 2.
    // An `exc` of 4 rejects the entry, as one shared bit is enough.
    return elem.object && (elem.flags & inc) == inc && (elem.flags & exc) == 0;
}

void LGSimpleCollisionDB::addObject_bounds_depth_flags(
    LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags)
{
    // A second slot would stay behind after the object's removal.
    if (uint32_t handle = handleForObject(object); handle != kInvalidHandle) {
        updateObjectWithHandle_bounds_depth_flags(handle, bounds, depth, flags);
        return;
    }
    // Searches the whole table instead of stopping at scanEnd(), since the first free slot may lie
    // just past the last index. Holes left by removals are filled first.
    auto free = std::find_if(m_objects.begin(), m_objects.end(), [](const auto& elem) { return !elem.object; });
    if (free == m_objects.end())
        return;
    *free = { &object, bounds, depth, flags };
    // Refilling a hole must not lower the index, or the entries above it would drop out of the
    // scans.
    m_lastObjectIndex = std::max(m_lastObjectIndex, uint32_t(free - m_objects.begin()));
}

uint32_t LGSimpleCollisionDB::handleForObject(LGCollisionObject& object) const
{
    for (uint32_t i = 0, end = scanEnd(); i < end; ++i) {
        if (m_objects[i].object == &object)
            return i;
    }
    return kInvalidHandle;
}

void LGSimpleCollisionDB::updateObjectWithHandle_bounds_depth_flags(
    uint32_t handle, const LGAABB& bounds, float depth, uint32_t flags)
{
    // kInvalidHandle is the largest uint32_t, so the range check also turns away an object that is
    // not entered; updateObject passes that handle on unchecked.
    if (handle >= m_objects.size() || !m_objects[handle].object)
        return;
    LGSimpleCollisionObjElem& elem = m_objects[handle];
    elem.bounds = bounds;
    elem.depth = depth;
    elem.flags = flags;
}

void LGSimpleCollisionDB::updateObject_bounds_depth_flags(
    LGCollisionObject& object, const LGAABB& bounds, float depth, uint32_t flags)
{
    updateObjectWithHandle_bounds_depth_flags(handleForObject(object), bounds, depth, flags);
}

void LGSimpleCollisionDB::removeObject(LGCollisionObject& object)
{
    // The last index stays as it is, so later scans still visit the emptied slot and skip it by
    // its null object.
    if (uint32_t handle = handleForObject(object); handle != kInvalidHandle)
        m_objects[handle] = {};
}

LGAABB LGSimpleCollisionDB::aabbForObject(LGCollisionObject& object)
{
    uint32_t handle = handleForObject(object);
    return handle == kInvalidHandle ? LGAABB {} : m_objects[handle].bounds;
}

void LGSimpleCollisionDB::removeAllObjects()
{
    std::fill(m_objects.begin(), m_objects.end(), LGSimpleCollisionObjElem {});
    m_lastObjectIndex = 0;
}

Ref<LGCollisionObject> LGSimpleCollisionDB::objectAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc)
{
    // Depths 2, 5 and 5 in slots 0 to 2 give slot 1, because an equal depth does not replace the
    // best so far.
    const LGSimpleCollisionObjElem* best = nullptr;
    for (uint32_t i = 0, end = scanEnd(); i < end; ++i) {
        const LGSimpleCollisionObjElem& elem = m_objects[i];
        if (matches(elem, inc, exc) && CGPointIsInsideAABB(point, elem.bounds) && (!best || elem.depth > best->depth))
            best = &elem;
    }
    return best ? Ref<LGCollisionObject>(best->object) : nullptr;
}

LGSimpleCollisionDB::Objects LGSimpleCollisionDB::objectsAtPoint_incFlags_excFlags(
    CGPoint point, uint32_t inc, uint32_t exc)
{
    Objects objects;
    for (uint32_t i = 0, end = scanEnd(); i < end; ++i) {
        const LGSimpleCollisionObjElem& elem = m_objects[i];
        if (matches(elem, inc, exc) && CGPointIsInsideAABB(point, elem.bounds))
            objects.emplace_back(elem.object);
    }
    return objects;
}

LGSimpleCollisionDB::Objects LGSimpleCollisionDB::objectsInAABB_incFlags_excFlags(
    const LGAABB& box, uint32_t inc, uint32_t exc)
{
    Objects objects;
    for (uint32_t i = 0, end = scanEnd(); i < end; ++i) {
        const LGSimpleCollisionObjElem& elem = m_objects[i];
        if (matches(elem, inc, exc) && LGAABBIntersects(box, elem.bounds))
            objects.emplace_back(elem.object);
    }
    return objects;
}
