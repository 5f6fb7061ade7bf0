/*
 * Keeps collision objects in a table of fixed size and answers queries by scanning it from the
 * front. An object's handle is its table index, and removal only empties the element, so other
 * handles stay valid. lastObjectIndex_ marks the highest index used since the last reset and
 * bounds the scans through scanEnd.
 */
#include "world/collision/LGSimpleCollisionDB.h"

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
    // The table gets its full size here and isn't grown later; calling this again discards the
    // earlier contents.
    objects_.assign(count, {});
    lastObjectIndex_ = 0;
}

uint32_t LGSimpleCollisionDB::scanEnd() const
{
    // The sum is done in 64 bits so it can't wrap, and the minimum covers an empty table: with
    // size 0 and last index 0 the result is 0, not 1.
    return std::min<uint64_t>(uint64_t(lastObjectIndex_) + 1, objects_.size());
}

bool LGSimpleCollisionDB::matches(const LGSimpleCollisionObjElem& elem, uint32_t inc, uint32_t exc) const
{
    // All inc bits must be set and no exc bit may be. With inc 3 and exc 4, flags 3 match, while 1
    // (a bit missing) and 7 (an excluded bit) don't. An inc of 0 demands nothing.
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
    auto free = std::find_if(objects_.begin(), objects_.end(), [](const auto& elem) { return !elem.object; });
    // A full table leaves the object out without an error; handleForObject then returns
    // kInvalidHandle for it.
    if (free == objects_.end())
        return;
    *free = { &object, bounds, depth, flags };
    // Filling a gap must not lower the mark: reusing index 1 while index 5 is the last keeps 5, or
    // the elements after 1 would drop out of the scans.
    lastObjectIndex_ = std::max(lastObjectIndex_, uint32_t(free - objects_.begin()));
}

uint32_t LGSimpleCollisionDB::handleForObject(LGCollisionObject& object) const
{
    for (uint32_t i = 0, end = scanEnd(); i < end; ++i) {
        if (objects_[i].object == &object)
            return i;
    }
    return kInvalidHandle;
}

void LGSimpleCollisionDB::updateObjectWithHandle_bounds_depth_flags(
    uint32_t handle, const LGAABB& bounds, float depth, uint32_t flags)
{
    // updateObject passes on the result of handleForObject unchecked, so an unknown object has to
    // be turned away here.
    if (handle >= objects_.size() || !objects_[handle].object)
        return;
    LGSimpleCollisionObjElem& elem = objects_[handle];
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
    // lastObjectIndex_ stays as it is, since elements further on may still be in use; scans skip
    // the emptied one.
    if (uint32_t handle = handleForObject(object); handle != kInvalidHandle)
        objects_[handle] = {};
}

LGAABB LGSimpleCollisionDB::aabbForObject(LGCollisionObject& object)
{
    uint32_t handle = handleForObject(object);
    return handle == kInvalidHandle ? LGAABB {} : objects_[handle].bounds;
}

void LGSimpleCollisionDB::removeAllObjects()
{
    std::fill(objects_.begin(), objects_.end(), LGSimpleCollisionObjElem {});
    lastObjectIndex_ = 0;
}

Ref<LGCollisionObject> LGSimpleCollisionDB::objectAtPoint_incFlags_excFlags(CGPoint point, uint32_t inc, uint32_t exc)
{
    const LGSimpleCollisionObjElem* best = nullptr;
    for (uint32_t i = 0, end = scanEnd(); i < end; ++i) {
        const LGSimpleCollisionObjElem& elem = objects_[i];
        // The greatest depth wins, and the strict comparison keeps the lower index on a tie:
        // depths 2, 5, 5 give index 1.
        if (matches(elem, inc, exc) && CGPointIsInsideAABB(point, elem.bounds) && (!best || elem.depth > best->depth))
            best = &elem;
    }
    return best ? Ref<LGCollisionObject>(best->object) : nullptr;
}

LGSimpleCollisionDB::Objects LGSimpleCollisionDB::objectsAtPoint_incFlags_excFlags(
    CGPoint point, uint32_t inc, uint32_t exc)
{
    // Results come in table order, not sorted by depth.
    Objects objects;
    for (uint32_t i = 0, end = scanEnd(); i < end; ++i) {
        const LGSimpleCollisionObjElem& elem = objects_[i];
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
        const LGSimpleCollisionObjElem& elem = objects_[i];
        if (matches(elem, inc, exc) && LGAABBIntersects(box, elem.bounds))
            objects.emplace_back(elem.object);
    }
    return objects;
}
