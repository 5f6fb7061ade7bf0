#pragma once

// One dictionary per key and application name, kept in a keychain key item
// (label = the key, application label = the application name) as a binary property
// list. Failures come back as errors of "LORVEX ERROR DOMAIN": the keychain status,
// or -1 for a missing argument or an item without readable data.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <string_view>

class LKeychainWrapper {
public:
    static constexpr const char* kErrorDomain = "LORVEX ERROR DOMAIN";

    // The stored dictionary, or an error (-25300 when there is no such item).
    static platform::Expected<platform::Value> getDictionaryForKey_andAppName_error(
        std::string_view key, std::string_view appName);
    // Stores the dictionary. With an item already there it is replaced only when
    // `updateExisting` is true; an unreadable item is deleted and stored afresh.
    static platform::Expected<void> setDictionary_withKey_andAppName_updateExisting_error(
        const platform::Value& dictionary, std::string_view key, std::string_view appName, bool updateExisting);
    static platform::Expected<void> deleteItemForKey_andAppName_error(std::string_view key, std::string_view appName);
    static platform::Expected<void> removeKeychainForKey_andAppName_error(
        std::string_view key, std::string_view appName);

    // Binary property list of a dictionary, and back; null (and a log line) on failure.
    static platform::Value dataFromDictionary(const platform::Value& dictionary);
    static platform::Value dictionaryFromData(const platform::Value& data);
};
