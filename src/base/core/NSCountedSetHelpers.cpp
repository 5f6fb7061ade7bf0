/*
 * Converts between dictionaries of counts and counted sets. A new set is filled through the same
 * adding step that tops up an existing one, so both skip negative counts alike.
 */
#include "base/core/NSCountedSetHelpers.h"

namespace NSCountedSet {

CountedSet initWithDictionary(const platform::Value& dictionary)
{
    CountedSet set;
    addObjectsFromDictionary(set, dictionary);
    return set;
}

void addObjectsFromDictionary(CountedSet& set, const platform::Value& dictionary)
{
    for (const platform::Value::Entry& entry : dictionary.dictionaryEntries()) {
        // A negative count read as unsigned would be an enormous one.
        if (entry.value.doubleValue() < 0)
            continue;
        // The count is added to what the set already holds for this key, not put in its place.
        set.addObject(std::string(entry.key), entry.value.unsignedLongLongValue());
    }
}

platform::Value dictionary(const CountedSet& set)
{
    platform::Value result = platform::Value::dictionary();
    for (const auto& [element, count] : set.counts())
        result.set(element, platform::Value(static_cast<unsigned long long>(count)));
    return result;
}

} // namespace NSCountedSet
