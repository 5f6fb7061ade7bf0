#pragma once

// A mutable array object whose reads and mutations property watching can observe: the
// platform's arrays are values, so the class runtime cannot make them a variant; this
// class carries the wrappers itself. While it is watched (NSObject::beginPropertyWatching
// or addPropertyWatcher), its watchers hear object_willReadWithSelector before "count" and
// "objectAtIndex:", and object_didChangeWithSelector after each of the five mutations
// ("insertObject:atIndex:", "removeObjectAtIndex:", "addObject:", "removeLastObject",
// "replaceObjectAtIndex:withObject:"). With change notification (0x80, what
// addPropertyWatcher asks for), an added element also gains each watcher and a removed or
// replaced one loses it. Main thread only.
//
//   auto tenants = makeRef<LYWatchedArray>();
//   NSObject::addPropertyWatcher(*tenants, hut);   // hut is an LYPropertyWatcher
//   tenants->addObject(platform::Value(pip));      // hut hears "addObject:" and now watches pip

#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstddef>

class LYWatchedArray : public platform::Object {
    QV_DECLARE_CLASS(LYWatchedArray)
public:
    LYWatchedArray() = default;
    explicit LYWatchedArray(platform::Value items);

    size_t count() const;
    // Index out of range is an assertion.
    const platform::Value& objectAtIndex(size_t index) const;

    void insertObject_atIndex(platform::Value object, size_t index);
    void removeObjectAtIndex(size_t index);
    void addObject(platform::Value object);
    void removeLastObject();
    void replaceObjectAtIndex_withObject(size_t index, platform::Value object);

    // The elements as a value, read without telling anyone.
    const platform::Value& items() const { return m_items; }

private:
    void didMutate(const char* selector, const platform::Value& added, const platform::Value& removed);

    platform::Value m_items = platform::Value::array();
};
