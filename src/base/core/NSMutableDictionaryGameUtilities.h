#pragma once

// Dictionary helpers of the game, on platform::Value dictionaries (a null Value becomes a
// dictionary on the first store).

#include "platform/foundation/Value.h"

#include <cstdint>
#include <string_view>

namespace NSMutableDictionary {

// Stores only when the object is present (not null).
void setOptionalObject_forKey(platform::Value& dictionary, const platform::Value& object, std::string_view key);
// Stores the object under itself as key (its text; a number's decimal text), when present.
void setObjectAndKey(platform::Value& dictionary, const platform::Value& object);
// Store the decimal text of the number.
void setIntStringObject_forKey(platform::Value& dictionary, int32_t value, std::string_view key);
void setLongLongStringObject_forKey(platform::Value& dictionary, int64_t value, std::string_view key);

} // namespace NSMutableDictionary
