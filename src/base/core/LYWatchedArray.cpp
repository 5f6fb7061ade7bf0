/*
 * Keeps its elements in one platform value and reports its own traffic to property watching. The
 * two reading methods announce themselves before they touch the storage. The mutators edit the
 * storage first and then pass through didMutate, so the change hook runs when the array already
 * has its new content. The added and removed elements travel with the selector name, and an empty
 * value stands for the side that does not apply.
 */
#include "base/core/LYWatchedArray.h"

#include "base/core/NSObjectPropertyWatching.h"

#include "platform/foundation/Assert.h"

#include <iterator>
#include <utility>

QV_DEFINE_CLASS(LYWatchedArray, platform::Object, builder)
{
}

// A value that is not an array is dropped and replaced by an empty array, so the other methods can
// rely on m_items being one.
LYWatchedArray::LYWatchedArray(platform::Value items)
    : m_items(items.isArray() ? std::move(items) : platform::Value::array())
{
}

size_t LYWatchedArray::count() const
{
    LYPropertyWatching::callArrayRead(*this, "count");
    return m_items.size();
}

const platform::Value& LYWatchedArray::objectAtIndex(size_t index) const
{
    // The hook runs before the bounds check, so the index is tested against the size the array has
    // afterwards.
    LYPropertyWatching::callArrayRead(*this, "objectAtIndex:");
    QV_ASSERT(index < m_items.size(), "index %zu beyond the array's %zu elements", index, m_items.size());
    return m_items.at(index);
}

void LYWatchedArray::insertObject_atIndex(platform::Value object, size_t index)
{
    // An index equal to the size is allowed and appends: with 3 elements, 3 is valid and 4
    // asserts.
    QV_ASSERT(index <= m_items.size(), "index %zu beyond the array's %zu elements", index, m_items.size());
    std::vector<platform::Value>& items = m_items.mutableArrayItems();
    items.insert(std::next(items.begin(), std::ptrdiff_t(index)), object);
    didMutate("insertObject:atIndex:", object, {});
}

void LYWatchedArray::removeObjectAtIndex(size_t index)
{
    QV_ASSERT(index < m_items.size(), "index %zu beyond the array's %zu elements", index, m_items.size());
    std::vector<platform::Value>& items = m_items.mutableArrayItems();
    // The element is moved out before erase destroys its slot, because didMutate still needs it.
    platform::Value removed = std::move(items[index]);
    items.erase(std::next(items.begin(), std::ptrdiff_t(index)));
    didMutate("removeObjectAtIndex:", {}, removed);
}

void LYWatchedArray::addObject(platform::Value object)
{
    m_items.append(object);
    didMutate("addObject:", object, {});
}

void LYWatchedArray::removeLastObject()
{
    QV_ASSERT(!m_items.empty(), "no objects added");
    std::vector<platform::Value>& items = m_items.mutableArrayItems();
    platform::Value removed = std::move(items.back());
    items.pop_back();
    didMutate("removeLastObject", {}, removed);
}

void LYWatchedArray::replaceObjectAtIndex_withObject(size_t index, platform::Value object)
{
    QV_ASSERT(index < m_items.size(), "index %zu beyond the array's %zu elements", index, m_items.size());
    platform::Value removed = std::exchange(m_items.mutableArrayItems()[index], object);
    didMutate("replaceObjectAtIndex:withObject:", object, removed);
}

void LYWatchedArray::didMutate(const char* selector, const platform::Value& added, const platform::Value& removed)
{
    LYPropertyWatching::callArrayChange(*this, selector, added, removed);
}
