/*
 * Stores entries in a dictionary, leaving it untouched when the given object is null, or turning
 * an integer into text first.
 */
#include "base/core/NSMutableDictionaryGameUtilities.h"

#include "base/core/NSStringGameUtilities.h"
#include "platform/foundation/Class.h"

namespace NSMutableDictionary {

void setOptionalObject_forKey(platform::Value& dictionary, const platform::Value& object, std::string_view key)
{
    // A null object does not remove an entry already under the key; the old value stays.
    if (!object.isNull())
        dictionary.set(key, object);
}

void setObjectAndKey(platform::Value& dictionary, const platform::Value& object)
{
    if (object.isNull())
        return;
    // Only the key becomes text: the number 42 is stored as a number under "42".
    dictionary.set(platform::PropertyTraits<std::string>::fromValue(object), object);
}

void setIntStringObject_forKey(platform::Value& dictionary, int32_t value, std::string_view key)
{
    dictionary.set(key, NSString::stringForInt(value));
}

void setLongLongStringObject_forKey(platform::Value& dictionary, int64_t value, std::string_view key)
{
    dictionary.set(key, NSString::stringForLongLong(value));
}

} // namespace NSMutableDictionary
