#pragma once

// Typed readings of decoded JSON dictionaries, by key and by dotted key path.
// Numbers read with the platform's conversions (a text reads by its leading
// number); anything missing reads as false, 0 or 0.0.

#include "platform/foundation/Value.h"

#include <cstdint>
#include <string_view>

namespace NSDictionary {

bool boolForKey(const platform::Value& dictionary, std::string_view key);
int32_t intForKey(const platform::Value& dictionary, std::string_view key);
float floatForKey(const platform::Value& dictionary, std::string_view key);

// "a.b.c": each component is looked up in the entry the previous one gave; none
// as soon as an entry is missing or a component before the last is not a
// dictionary; otherwise the last entry, of any kind.
const platform::Value& objectForKeyPath(const platform::Value& dictionary, std::string_view path);
bool boolForKeyPath(const platform::Value& dictionary, std::string_view path);
int32_t intForKeyPath(const platform::Value& dictionary, std::string_view path);
float floatForKeyPath(const platform::Value& dictionary, std::string_view path);

} // namespace NSDictionary
