#pragma once

// Maps every item of an array (or every value of a dictionary) through
// `transform(const Value&, bool& changed)`. The container is copied only once an
// item actually changed; otherwise the original comes back shared, which is the
// common case for the plain values that make up most of a saved game.

#include "platform/foundation/Value.h"

#include <optional>
#include <vector>

namespace ValueContainerMap {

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

} // namespace ValueContainerMap
