#pragma once

// Collections that hold objects without owning them: adding or removing an element
// never changes its lifetime. For tables whose entries live in storage the owner
// manages itself (the texture catalog, the sprite-frame tables); whoever adds an
// element must remove it before the element goes away.
//
// The dictionary owns and compares its keys by value; only its values are not owned.

#include <string>
#include <unordered_map>
#include <vector>

template <typename T> using LNonRetainingArray = std::vector<T*>;
template <typename T, typename Key = std::string> using LNonRetainingDictionary = std::unordered_map<Key, T*>;

template <typename T> LNonRetainingArray<T> LCreateNonRetainingCFArray()
{
    return {};
}

template <typename T, typename Key = std::string> LNonRetainingDictionary<T, Key> LCreateNonRetainingDictionary()
{
    return {};
}
