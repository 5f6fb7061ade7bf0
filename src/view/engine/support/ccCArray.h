#pragma once

// The plain record behind CCArray: engine loops walk `items[0 .. count-1]`
// directly. Every stored element holds one reference to its object; equality
// is identity. Growth doubles the capacity.

#include <cstdint>

namespace platform {
class Object;
}

// indexOf's answer for an absent object.
inline constexpr uint32_t CCArrayNotFound = 0x7FFFFFFF;

struct ccArray {
    uint32_t count = 0;
    uint32_t capacity = 0; // never 0
    platform::Object** items = nullptr;
};

// A new record with room for `capacity` elements (0 becomes 1).
ccArray* ccArrayNew(uint32_t capacity);
// Releases every element (last to first) and frees the record.
void ccArrayFree(ccArray* array);

void ccArrayDoubleCapacity(ccArray* array);
// Doubles until `extra` more elements fit.
void ccArrayEnsureExtraCapacity(ccArray* array, uint32_t extra);
// Capacity down to max(count, 1).
void ccArrayShrink(ccArray* array);

uint32_t ccArrayGetIndexOfObject(const ccArray* array, const platform::Object* object);
bool ccArrayContainsObject(const ccArray* array, const platform::Object* object);

// Appends assuming room (retains).
void ccArrayAppendObject(ccArray* array, platform::Object* object);
void ccArrayAppendObjectWithResize(ccArray* array, platform::Object* object);
// Appends every element of `plus` after growing once.
void ccArrayAppendArrayWithResize(ccArray* array, const ccArray* plus);
// `index` <= count; later elements move up one slot.
void ccArrayInsertObjectAtIndex(ccArray* array, platform::Object* object, uint32_t index);
void ccArraySwapObjectsAtIndexes(ccArray* array, uint32_t index1, uint32_t index2);

// Releases every element, last to first; the capacity stays.
void ccArrayRemoveAllObjects(ccArray* array);
// Keeps the order of the rest. `index` must be below count (unchecked).
void ccArrayRemoveObjectAtIndex(ccArray* array, uint32_t index);
// Moves the last element into the freed slot. `index` must be below count (unchecked).
void ccArrayFastRemoveObjectAtIndex(ccArray* array, uint32_t index);
void ccArrayFastRemoveObject(ccArray* array, const platform::Object* object);
// Removes the first occurrence; absent: nothing.
void ccArrayRemoveObject(ccArray* array, const platform::Object* object);
// For each element of `minus`, in order, ccArrayRemoveObject.
void ccArrayRemoveArray(ccArray* array, const ccArray* minus);
