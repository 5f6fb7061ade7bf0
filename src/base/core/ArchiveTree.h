#pragma once

// The walk over an archive tree that the archiver (objects to plain values) and the
// loader (plain values back to objects) share: numbers and texts come back as they
// are, arrays are mapped item by item, and each side says what a dictionary and any
// other kind become. A container is copied only once an item actually changed;
// otherwise the original comes back shared, which is the common case for the plain
// values that make up most of a saved game.

#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace ArchiveTree {

// Maps every item of an array through `transform(const Value&, bool& changed)`.
template <typename Transform>
platform::Value mapArray(const platform::Value& array, bool& changed, Transform&& transform)
{
    const std::vector<platform::Value>& items = array.arrayItems();
    std::optional<std::vector<platform::Value>> mapped;
    for (size_t i = 0; i < items.size(); ++i) {
        bool itemChanged = false;
        platform::Value item = transform(items[i], itemChanged);
        if (itemChanged && !mapped) {
            mapped.emplace();
            mapped->reserve(items.size());
            mapped->assign(items.begin(), items.begin() + ptrdiff_t(i));
        }
        if (mapped)
            mapped->push_back(std::move(item));
    }
    if (!mapped)
        return array;
    changed = true;
    return platform::Value::array(std::move(*mapped));
}

// Maps every value of a dictionary the same way; keys and their order stay.
template <typename Transform>
platform::Value mapDictionary(const platform::Value& dictionary, bool& changed, Transform&& transform)
{
    const std::vector<platform::Value::Entry>& entries = dictionary.dictionaryEntries();
    std::optional<platform::Value> mapped;
    for (size_t i = 0; i < entries.size(); ++i) {
        bool entryChanged = false;
        platform::Value value = transform(entries[i].value, entryChanged);
        if (entryChanged && !mapped) {
            mapped = platform::Value::dictionary();
            for (size_t j = 0; j < i; ++j)
                mapped->set(entries[j].key, entries[j].value);
        }
        if (mapped)
            mapped->set(entries[i].key, std::move(value));
    }
    if (!mapped)
        return dictionary;
    changed = true;
    return std::move(*mapped);
}

// One step of the walk: `transform` is the walk itself (for array items),
// `dictionary(value, changed)` and `other(value, changed)` are the side's own.
template <typename Transform, typename OnDictionary, typename OnOther>
platform::Value map(
    const platform::Value& value, bool& changed, Transform&& transform, OnDictionary&& dictionary, OnOther&& other)
{
    switch (value.type()) {
    case platform::Value::Type::Bool:
    case platform::Value::Type::Int:
    case platform::Value::Type::UInt:
    case platform::Value::Type::Double:
    case platform::Value::Type::String:
        return value;
    case platform::Value::Type::Array:
        return mapArray(value, changed, transform);
    case platform::Value::Type::Dictionary:
        return dictionary(value, changed);
    default:
        return other(value, changed);
    }
}

// The class a value would have on the platform, for error texts ("NSNull",
// "NSNumber", ...); a persistable object by the name it persists under.
std::string platformClassName(const platform::Value& value);

} // namespace ArchiveTree
