/*
 * Wraps the ccArray functions in a counted object whose storage, `data`, is allocated by the
 * constructors and freed by the destructor. Bulk creation sizes the storage first and then goes
 * through the add methods, so the archive path (initWithCoder, initWithNSArray,
 * addObjectsFromNSArray) ends in ordinary appends. Indexes are checked here in objectAtIndex and
 * the index exchange; the insert and remove methods hand theirs straight on to the ccArray layer.
 */
#include "view/engine/support/CCArray.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Format.h"
#include "view/engine/support/ccMacros.h"

#include "platform/foundation/Random.h"
#include <cstdlib>

using platform::Object;

QV_DEFINE_CLASS(CCArray, platform::Object, builder)
{
}

CCArray::CCArray()
    : CCArray(2)
{
}

CCArray::CCArray(uint32_t capacity)
    : data(ccArrayNew(capacity))
{
}

CCArray::~CCArray()
{
    ccArrayFree(data);
}

Ref<CCArray> CCArray::arrayWithArray(const CCArray& other)
{
    // Sized to the source's count up front, so the append has the room it needs; an empty source
    // still gets one slot.
    Ref<CCArray> array = makeRef<CCArray>(other.count());
    array->addObjectsFromArray(other);
    return array;
}

Ref<CCArray> CCArray::arrayWithNSArray(const std::vector<Ref<Object>>& objects)
{
    Ref<CCArray> array = makeRef<CCArray>(uint32_t(objects.size()));
    array->addObjectsFromNSArray(objects);
    return array;
}

void CCArray::initWithNSArray(const std::vector<Ref<Object>>& objects)
{
    // Replaces the whole ccArray, so a pointer or iterator taken from `data` before this call
    // dangles afterwards.
    ccArrayFree(data);
    data = ccArrayNew(uint32_t(objects.size()));
    addObjectsFromNSArray(objects);
}

// Keyed coding

bool CCArray::initWithCoder(platform::KeyedUnarchiver& decoder)
{
    std::optional<std::vector<Ref<Object>>> objects = decoder.decodeArrayForKey("nsarray");
    // Returns before `data` is touched, so a failed decode leaves the current elements in place.
    if (!objects)
        return false;
    initWithNSArray(*objects);
    return true;
}

void CCArray::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // The key must stay the one initWithCoder reads, or existing archives no longer load.
    coder.encodeArray_forKey(getNSArray(), "nsarray");
}

uint32_t CCArray::indexOfObject(const Object* object) const
{
    return ccArrayGetIndexOfObject(data, object);
}

bool CCArray::containsObject(const Object* object) const
{
    return ccArrayContainsObject(data, object);
}

Object* CCArray::objectAtIndex(uint32_t index) const
{
    // With 3 elements, indexes 0 to 2 pass. The result is a plain pointer: a caller that needs the
    // object after its removal must hold a reference of its own.
    QV_ASSERT(index < data->count, "index out of range in objectAtIndex(%d), index %i", data->count, index);
    return data->items[index];
}

Object* CCArray::lastObject() const
{
    return data->count ? data->items[data->count - 1] : nullptr;
}

Object* CCArray::randomObject() const
{
    if (data->count == 0)
        return nullptr;
    // Dividing by 2^31 maps the generator onto 0 to 1. With 5 elements, r = 0.5 gives 2.5, cut
    // down to index 2.
    float r = float(platform::Random::nextInt31()) * (1.0f / 2147483648.0f);
    auto index = uint32_t(float(data->count) * r);
    // The largest generator values round r up to 1.0 in single precision.
    if (index >= data->count)
        index = data->count - 1;
    return data->items[index];
}

std::vector<Ref<Object>> CCArray::getNSArray() const
{
    // The vector is a snapshot: later additions or removals in this array do not show in it.
    std::vector<Ref<Object>> objects;
    objects.reserve(data->count);
    for (Object* object : *this)
        objects.emplace_back(object);
    return objects;
}

std::string CCArray::description() const
{
    // Each element brings its own separator, so two elements print as "( a, b, )" and none as "(
    // )".
    std::string text = platform::stringWithFormat("<%@ = %08X> = ( ", ccClassName(*this), uintptr_t(this));
    for (Object* object : *this)
        text += platform::stringWithFormat("%@, ", object);
    text += ")";
    return text;
}

void CCArray::addObject(Object* object)
{
    ccArrayAppendObjectWithResize(data, object);
}

void CCArray::addObjectsFromArray(const CCArray& other)
{
    ccArrayAppendArrayWithResize(data, other.data);
}

void CCArray::addObjectsFromNSArray(const std::vector<Ref<Object>>& objects)
{
    // The loop uses the plain append, not the WithResize one of addObject, so room for the whole
    // batch has to be made first.
    ccArrayEnsureExtraCapacity(data, uint32_t(objects.size()));
    for (const Ref<Object>& object : objects)
        ccArrayAppendObject(data, object.get());
}

void CCArray::insertObject_atIndex(Object* object, uint32_t index)
{
    ccArrayInsertObjectAtIndex(data, object, index);
}

void CCArray::removeObject(const Object* object)
{
    ccArrayRemoveObject(data, object);
}

void CCArray::removeObjectAtIndex(uint32_t index)
{
    ccArrayRemoveObjectAtIndex(data, index);
}

void CCArray::fastRemoveObject(const Object* object)
{
    ccArrayFastRemoveObject(data, object);
}

void CCArray::fastRemoveObjectAtIndex(uint32_t index)
{
    ccArrayFastRemoveObjectAtIndex(data, index);
}

void CCArray::removeObjectsInArray(const CCArray& other)
{
    ccArrayRemoveArray(data, other.data);
}

void CCArray::removeLastObject()
{
    // On an empty array count - 1 would wrap round to 4294967295.
    QV_ASSERT(data->count > 0, "no objects added");
    ccArrayRemoveObjectAtIndex(data, data->count - 1);
}

void CCArray::removeAllObjects()
{
    ccArrayRemoveAllObjects(data);
}

void CCArray::exchangeObject_withObject(const Object* object1, const Object* object2)
{
    // Both lookups come before the swap, so nothing moves when either object is absent.
    uint32_t index1 = ccArrayGetIndexOfObject(data, object1);
    if (index1 == CCArrayNotFound)
        return;
    uint32_t index2 = ccArrayGetIndexOfObject(data, object2);
    if (index2 == CCArrayNotFound)
        return;
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::exchangeObjectAtIndex_withObjectAtIndex(uint32_t index1, uint32_t index2)
{
    QV_ASSERT(index1 < data->count, "(1) Invalid index. Out of bounds");
    QV_ASSERT(index2 < data->count, "(2) Invalid index. Out of bounds");
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::reverseObjects()
{
    if (data->count < 2)
        return;
    // Stops at the middle: with 5 elements it swaps 0 with 4 and 1 with 3, and index 2 stays.
    for (uint32_t i = 0; i < data->count / 2; ++i)
        ccArraySwapObjectsAtIndexes(data, i, data->count - 1 - i);
}

void CCArray::reduceMemoryFootprint()
{
    ccArrayShrink(data);
}

void CCArray::makeObjectsPerformSelector(const CCSelector<>& selector)
{
    // Reads the storage through `data` afresh at each step, so a call may append and move the
    // items; the appended elements are visited too.
    for (uint32_t i = 0; i < data->count; ++i)
        selector.invoke(*data->items[i]);
}

void CCArray::makeObjectsPerformSelector_withObject(const CCSelector<Object*>& selector, Object* argument)
{
    for (uint32_t i = 0; i < data->count; ++i)
        selector.invoke(*data->items[i], argument);
}
