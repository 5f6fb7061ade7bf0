/*
 * Reads typed values out of a dictionary by single key or by dotted path. The lookup result is
 * converted directly, with no check for a missing entry here, so the defaults come from the
 * value's own conversions.
 */
#include "base/core/NSDictionaryAccessors.h"

namespace NSDictionary {

bool boolForKey(const platform::Value& dictionary, std::string_view key)
{
    return dictionary.get(key).boolValue();
}

int32_t intForKey(const platform::Value& dictionary, std::string_view key)
{
    return dictionary.get(key).intValue();
}

float floatForKey(const platform::Value& dictionary, std::string_view key)
{
    return dictionary.get(key).floatValue();
}

// Returns a reference, not a copy, so use it before the dictionary changes or goes away.
const platform::Value& objectForKeyPath(const platform::Value& dictionary, std::string_view path)
{
    return dictionary.valueForKeyPath(path);
}

bool boolForKeyPath(const platform::Value& dictionary, std::string_view path)
{
    return objectForKeyPath(dictionary, path).boolValue();
}

int32_t intForKeyPath(const platform::Value& dictionary, std::string_view path)
{
    return objectForKeyPath(dictionary, path).intValue();
}

float floatForKeyPath(const platform::Value& dictionary, std::string_view path)
{
    return objectForKeyPath(dictionary, path).floatValue();
}

} // namespace NSDictionary
