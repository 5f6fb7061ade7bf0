/*
 * Grows, shrinks, searches and edits a malloc'd block of object pointers, retaining an object as
 * it goes in and releasing it as it comes out. The calls that may need room go through
 * ccArrayEnsureExtraCapacity, while ccArrayAppendObject relies on its caller having done so.
 * Removal by object finds the index by pointer comparison and hands it to removal by index. The
 * pointer leaves the array before its release, so a destructor that looks at the array finds it
 * consistent.
 */
#include "view/engine/support/ccCArray.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Object.h"

#include <cstdlib>
#include <cstring>

using platform::Object;

ccArray* ccArrayNew(uint32_t capacity)
{
    // Growth works by doubling, and 0 doubled stays 0, so with a capacity of 0
    // ccArrayEnsureExtraCapacity would loop forever.
    if (capacity == 0)
        capacity = 1;
    auto* array = static_cast<ccArray*>(std::malloc(sizeof(ccArray)));
    QV_ASSERT(array, "ccArrayDoubleCapacity failed. Not enough memory");
    // malloc runs no constructor, so the struct's default values do not apply and the fields are
    // set by hand.
    array->count = 0;
    array->capacity = capacity;
    array->items = static_cast<Object**>(std::malloc(capacity * sizeof(Object*)));
    QV_ASSERT(array->items, "ccArrayDoubleCapacity failed. Not enough memory");
    return array;
}

void ccArrayFree(ccArray* array)
{
    if (!array)
        return;
    ccArrayRemoveAllObjects(array);
    std::free(array->items);
    std::free(array);
}

void ccArrayDoubleCapacity(ccArray* array)
{
    QV_ASSERT(array->capacity <= UINT32_MAX / 2, "ccArrayDoubleCapacity failed. Not enough memory");
    uint32_t capacity = array->capacity * 2;
    // realloc may move the block: a copy of `items` taken before a growth must not be used after
    // it.
    auto* items = static_cast<Object**>(std::realloc(array->items, size_t(capacity) * sizeof(Object*)));
    QV_ASSERT(items, "ccArrayDoubleCapacity failed. Not enough memory");
    array->items = items;
    array->capacity = capacity;
}

void ccArrayEnsureExtraCapacity(ccArray* array, uint32_t extra)
{
    // The sum is taken in 64 bits so it cannot wrap. With 5 elements, capacity 8 and 12 extra, 17
    // slots are needed and the capacity goes to 16, then 32.
    while (uint64_t(array->capacity) < uint64_t(array->count) + extra)
        ccArrayDoubleCapacity(array);
}

void ccArrayShrink(ccArray* array)
{
    if (array->capacity <= array->count || (array->count == 0 && array->capacity == 1))
        return;
    uint32_t capacity = array->count ? array->count : 1;
    auto* items = static_cast<Object**>(std::realloc(array->items, capacity * sizeof(Object*)));
    QV_ASSERT(items, "could not reallocate the memory");
    array->items = items;
    array->capacity = capacity;
}

uint32_t ccArrayGetIndexOfObject(const ccArray* array, const Object* object)
{
    for (uint32_t i = 0; i < array->count; ++i) {
        if (array->items[i] == object)
            return i;
    }
    return CCArrayNotFound;
}

bool ccArrayContainsObject(const ccArray* array, const Object* object)
{
    return ccArrayGetIndexOfObject(array, object) != CCArrayNotFound;
}

void ccArrayAppendObject(ccArray* array, Object* object)
{
    object->retain();
    array->items[array->count++] = object;
}

void ccArrayAppendObjectWithResize(ccArray* array, Object* object)
{
    ccArrayEnsureExtraCapacity(array, 1);
    ccArrayAppendObject(array, object);
}

void ccArrayAppendArrayWithResize(ccArray* array, const ccArray* plus)
{
    // Read the count first: appending an array to itself doubles it once.
    uint32_t n = plus->count;
    ccArrayEnsureExtraCapacity(array, n);
    // `plus->items` is read again on each round because, when both arrays are the same, the growth
    // above may have moved the block.
    for (uint32_t i = 0; i < n; ++i)
        ccArrayAppendObject(array, plus->items[i]);
}

void ccArrayInsertObjectAtIndex(ccArray* array, Object* object, uint32_t index)
{
    QV_ASSERT(index <= array->count, "Invalid index. Out of bounds");
    ccArrayEnsureExtraCapacity(array, 1);
    // The length uses the old count, so the count goes up last. At index == count nothing moves
    // and the insert is an append.
    std::memmove(array->items + index + 1, array->items + index, (array->count - index) * sizeof(Object*));
    object->retain();
    array->items[index] = object;
    ++array->count;
}

void ccArraySwapObjectsAtIndexes(ccArray* array, uint32_t index1, uint32_t index2)
{
    Object* held = array->items[index1];
    array->items[index1] = array->items[index2];
    array->items[index2] = held;
}

void ccArrayRemoveAllObjects(ccArray* array)
{
    // Count down before releasing: a destructor may look at the array.
    while (array->count > 0)
        array->items[--array->count]->release();
}

void ccArrayRemoveObjectAtIndex(ccArray* array, uint32_t index)
{
    Object* removed = array->items[index];
    --array->count;
    // With the count already lowered, this is the number of elements behind the gap: removing
    // index 1 of 4 moves 2.
    std::memmove(array->items + index, array->items + index + 1, (array->count - index) * sizeof(Object*));
    removed->release();
}

void ccArrayFastRemoveObjectAtIndex(ccArray* array, uint32_t index)
{
    Object* removed = array->items[index];
    uint32_t last = --array->count;
    // Removing index 1 of [a, b, c, d] leaves [a, d, c]; for the last element the slot is copied
    // onto itself.
    array->items[index] = array->items[last];
    removed->release();
}

void ccArrayFastRemoveObject(ccArray* array, const Object* object)
{
    uint32_t index = ccArrayGetIndexOfObject(array, object);
    if (index != CCArrayNotFound)
        ccArrayFastRemoveObjectAtIndex(array, index);
}

void ccArrayRemoveObject(ccArray* array, const Object* object)
{
    uint32_t index = ccArrayGetIndexOfObject(array, object);
    if (index != CCArrayNotFound)
        ccArrayRemoveObjectAtIndex(array, index);
}

void ccArrayRemoveArray(ccArray* array, const ccArray* minus)
{
    for (uint32_t i = 0; i < minus->count; ++i)
        ccArrayRemoveObject(array, minus->items[i]);
}
