#pragma once

// Counted sets to and from dictionaries of counts (the player's inventory of counted
// items is kept as {"item id": count}).

#include "platform/foundation/CountedSet.h"
#include "platform/foundation/Value.h"

#include <string>

namespace NSCountedSet {

using CountedSet = platform::CountedSet<std::string>;

// A counted set filled by addObjectsFromDictionary.
CountedSet initWithDictionary(const platform::Value& dictionary);
// Adds each key as often as its value's unsigned integer says; 0, a negative number
// and anything that reads as no number add nothing.
void addObjectsFromDictionary(CountedSet& set, const platform::Value& dictionary);
// Each distinct element -> its count, as an unsigned number.
platform::Value dictionary(const CountedSet& set);

} // namespace NSCountedSet
