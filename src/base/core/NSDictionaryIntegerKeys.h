#pragma once

// Dictionaries keyed or valued by plain integers (the world engine's tile layer and
// implicit grid). Keys are compared and hashed by value; in the integer-keyed kinds
// the values are owned object references, in the integer-valued kinds the keys are
// owned values (texts by default) and the integers are stored in place.
//
//   auto tiles = NSDictionary::newUnsignedIntegerKeyDictionary<Tile>();
//   NSDictionary::setObject_forUIntegerKey(tiles, *tile, 42u);
//   Ref<Tile> found = NSDictionary::objectForUIntegerKey(tiles, 42u);

#include "platform/foundation/Format.h"
#include "platform/foundation/Object.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace NSDictionary {

template <typename V = platform::Object> using IntegerKeyDictionary = std::unordered_map<int64_t, Ref<V>>;
template <typename V = platform::Object> using UnsignedIntegerKeyDictionary = std::unordered_map<uint64_t, Ref<V>>;
template <typename K = std::string> using IntegerValueDictionary = std::unordered_map<K, int64_t>;
template <typename K = std::string> using UnsignedIntegerValueDictionary = std::unordered_map<K, uint64_t>;

// Creation. The "new" and plain forms are the same here: the caller owns what it gets.
template <typename V = platform::Object> IntegerKeyDictionary<V> newIntegerKeyDictionary()
{
    return {};
}
template <typename V = platform::Object> UnsignedIntegerKeyDictionary<V> newUnsignedIntegerKeyDictionary()
{
    return {};
}
template <typename K = std::string> IntegerValueDictionary<K> newIntegerValueDictionary()
{
    return {};
}
template <typename K = std::string> UnsignedIntegerValueDictionary<K> newUnsignedIntegerValueDictionary()
{
    return {};
}
template <typename V = platform::Object> IntegerKeyDictionary<V> integerKeyDictionary()
{
    return {};
}
template <typename V = platform::Object> UnsignedIntegerKeyDictionary<V> unsignedIntegerKeyDictionary()
{
    return {};
}
template <typename K = std::string> IntegerValueDictionary<K> integerValueDictionary()
{
    return {};
}
template <typename K = std::string> UnsignedIntegerValueDictionary<K> unsignedIntegerValueDictionary()
{
    return {};
}

// Objects under integer keys.
template <typename V> void setObject_forIntegerKey(IntegerKeyDictionary<V>& dictionary, V& object, int64_t key)
{
    dictionary.insert_or_assign(key, Ref<V>(object));
}
template <typename V>
void setObject_forUIntegerKey(UnsignedIntegerKeyDictionary<V>& dictionary, V& object, uint64_t key)
{
    dictionary.insert_or_assign(key, Ref<V>(object));
}
template <typename V> Ref<V> objectForIntegerKey(const IntegerKeyDictionary<V>& dictionary, int64_t key)
{
    auto found = dictionary.find(key);
    return found == dictionary.end() ? Ref<V>() : found->second;
}
template <typename V> Ref<V> objectForUIntegerKey(const UnsignedIntegerKeyDictionary<V>& dictionary, uint64_t key)
{
    auto found = dictionary.find(key);
    return found == dictionary.end() ? Ref<V>() : found->second;
}

// Integers under object keys; the default only when the key is absent.
template <typename K> void setIntegerValue_forKey(IntegerValueDictionary<K>& dictionary, int64_t value, const K& key)
{
    dictionary.insert_or_assign(key, value);
}
template <typename K>
void setUIntegerValue_forKey(UnsignedIntegerValueDictionary<K>& dictionary, uint64_t value, const K& key)
{
    dictionary.insert_or_assign(key, value);
}
template <typename K>
int64_t integerValueForKey_withDefault(const IntegerValueDictionary<K>& dictionary, const K& key, int64_t fallback)
{
    auto found = dictionary.find(key);
    return found == dictionary.end() ? fallback : found->second;
}
template <typename K>
uint64_t uintegerValueForKey_withDefault(
    const UnsignedIntegerValueDictionary<K>& dictionary, const K& key, uint64_t fallback)
{
    auto found = dictionary.find(key);
    return found == dictionary.end() ? fallback : found->second;
}

// Copies every entry of `other`, replacing equal keys.
template <typename V>
void addEntriesFromIntegerKeyDictionary(IntegerKeyDictionary<V>& dictionary, const IntegerKeyDictionary<V>& other)
{
    for (const auto& [key, object] : other)
        dictionary.insert_or_assign(key, object);
}
template <typename V>
void addEntriesFromUIntegerKeyDictionary(
    UnsignedIntegerKeyDictionary<V>& dictionary, const UnsignedIntegerKeyDictionary<V>& other)
{
    for (const auto& [key, object] : other)
        dictionary.insert_or_assign(key, object);
}

// "{1 = <description>; 2 = ...}" in key order; signed keys print as "%ld", unsigned as "%lu".
template <typename Key, typename V> std::string description(const std::unordered_map<Key, Ref<V>>& dictionary)
{
    static_assert(std::is_integral_v<Key>, "integer-keyed dictionaries describe themselves");
    std::vector<Key> keys;
    for (const auto& entry : dictionary)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    std::string text = "{";
    for (Key key : keys) {
        text += platform::stringWithFormat(std::is_signed_v<Key> ? "%ld = %@; " : "%lu = %@; ", key,
            static_cast<const platform::Object*>(dictionary.at(key).get()));
    }
    if (!keys.empty())
        text.resize(text.size() - 1);
    return text + "}";
}

} // namespace NSDictionary
