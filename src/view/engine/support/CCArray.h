#pragma once

// The engine's ordered object array: a counted-reference array whose storage
// (`data`, a ccArray) per-frame loops may walk directly. It goes into keyed
// archives as its platform array under "nsarray" (its elements must be archivable
// too); the class registers with the class runtime on its first use.

#include "platform/foundation/Class.h"
#include "platform/foundation/KeyedCoder.h"
#include "platform/foundation/Object.h"
#include "view/engine/nodes/CCSelector.h"
#include "view/engine/support/ccCArray.h"

#include <string>
#include <vector>

class CCArray : public platform::Object, public platform::Coding {
    QV_DECLARE_CLASS(CCArray)
public:
    using Object = platform::Object;

    // Creation
    CCArray(); // capacity 2
    explicit CCArray(uint32_t capacity); // 0 becomes 1
    ~CCArray() override;
    static Ref<CCArray> array() { return makeRef<CCArray>(); }
    static Ref<CCArray> arrayWithCapacity(uint32_t capacity) { return makeRef<CCArray>(capacity); }
    static Ref<CCArray> arrayWithArray(const CCArray& other);
    static Ref<CCArray> arrayWithNSArray(const std::vector<Ref<Object>>& objects);
    // Starts again from the platform array: capacity its count (0 becomes 1), then its elements.
    void initWithNSArray(const std::vector<Ref<Object>>& objects);
    // Keyed coding: the elements as a platform array under "nsarray".
    bool initWithCoder(platform::KeyedUnarchiver& decoder) override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    // A new array sharing the elements (each gains a reference).
    Ref<CCArray> copy() const { return arrayWithArray(*this); }

    // Queries
    uint32_t count() const { return data->count; }
    uint32_t capacity() const { return data->capacity; }
    uint32_t indexOfObject(const Object* object) const; // CCArrayNotFound when absent
    bool containsObject(const Object* object) const;
    Object* objectAtIndex(uint32_t index) const;
    Object* lastObject() const; // null when empty
    Object* randomObject() const; // null when empty
    std::vector<Ref<Object>> getNSArray() const;
    std::string description() const override;

    // Adding (each element gains a reference)
    void addObject(Object* object);
    void addObjectsFromArray(const CCArray& other);
    void addObjectsFromNSArray(const std::vector<Ref<Object>>& objects);
    void insertObject_atIndex(Object* object, uint32_t index);

    // Removing (each element loses its reference)
    void removeObject(const Object* object);
    void removeObjectAtIndex(uint32_t index);
    void fastRemoveObject(const Object* object);
    void fastRemoveObjectAtIndex(uint32_t index);
    void removeObjectsInArray(const CCArray& other);
    void removeLastObject();
    void removeAllObjects();

    // Reordering
    void exchangeObject_withObject(const Object* object1, const Object* object2);
    void exchangeObjectAtIndex_withObjectAtIndex(uint32_t index1, uint32_t index2);
    void reverseObjects();

    // Other
    void reduceMemoryFootprint();
    // Calls the operation on every element from index 0 up, reading the count before each step.
    void makeObjectsPerformSelector(const CCSelector<>& selector);
    void makeObjectsPerformSelector_withObject(const CCSelector<Object*>& selector, Object* argument);

    // Range-for over the live elements (a mutation during the loop is not detected).
    Object* const* begin() const { return data->items; }
    Object* const* end() const { return data->items + data->count; }

    ccArray* data;
};
