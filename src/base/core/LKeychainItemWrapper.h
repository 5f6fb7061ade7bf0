#pragma once

// One generic-password keychain item whose value is a dictionary (kept in the
// keychain as a binary property list). Every write also goes to a mirror in the
// user defaults, and after its first keychain failure the item lives in that
// mirror alone, so a failing keychain never stops the game. Keychain errors go to
// one delegate for the whole process. Main thread only.

#include "base/core/LKeychainItemErrorDelegate.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

class LKeychainItemWrapper : public platform::Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Status = platform::Keychain::Status;

    // Opens the item: reads it from the keychain, restores it there from the mirror
    // when the keychain lost it, or falls back to the mirror when the keychain fails.
    // No service name means the application's bundle identifier.
    static Ref<LKeychainItemWrapper> initWithIdentifier_accessGroup_serviceName(
        std::string_view identifier, std::optional<std::string> accessGroup, std::optional<std::string> serviceName);

    // The value dictionary. A caller that changes it in place calls writeToKeychain().
    platform::Value& getValue() { return m_value; }
    // Ignores null and a dictionary equal to the current value; else stores and writes it.
    void setValue(const platform::Value& value);
    void writeToKeychain();
    // Deletes the stored item and starts over with an empty value.
    void resetKeychainItem();

    // The user-defaults mirror
    platform::Value readFromUserDefaults() const; // a dictionary, or null
    void writeToUserDefaults();
    std::string userDefaultsKey() const;

    // Keychain form of the item data: the class set and the value as property-list data;
    // and back, reading the stored value with a second query (null and `status` set on failure).
    platform::Value dictionaryToSecItemFormat(const platform::Value& itemData) const;
    platform::Value secItemFormatToDictionary_result(const platform::Value& attributes, Status& status);
    // Binary property list of a dictionary, and back; null on failure.
    static platform::Value dataFromDictionary(const platform::Value& dictionary);
    static platform::Value dictionaryFromData(const platform::Value& data);
    static std::string defaultServiceName();

    // Errors
    void reportError_keychainFunction_code(std::string_view operation, std::string_view function, Status status);
    // The delegate is kept (owned) until replaced; pass null to clear it.
    template <typename T> static void setErrorDelegate(const Ref<T>& delegate)
    {
        static_assert(std::is_base_of_v<platform::Object, T> && std::is_base_of_v<LKeychainItemErrorDelegate, T>);
        setErrorDelegateObject(Ref<platform::Object>(delegate), delegate.get());
    }
    static void setErrorDelegate(std::nullptr_t) { setErrorDelegateObject(nullptr, nullptr); }

    // State
    const std::string& identifier() const { return m_identifier; }
    const std::optional<std::string>& accessGroup() const { return m_accessGroup; }
    const std::string& serviceName() const { return m_serviceName; }
    // True once the keychain failed for this item: from then on it lives in the mirror only.
    bool isUsingUserDefaultsOnly() const { return m_fallBack; }
    // The item's attributes with the value dictionary under Keychain::kValueData.
    platform::Value itemData() const;

    LKeychainItemWrapper(Passkey, std::string identifier, std::optional<std::string> accessGroup,
        std::optional<std::string> serviceName);

private:
    static void setErrorDelegateObject(Ref<platform::Object> owner, LKeychainItemErrorDelegate* delegate);
    void open();
    void fallBackToUserDefaults(const platform::Value& mirror);
    void adoptItemData(platform::Value itemData);
    platform::Value attributesQuery() const;

    std::string m_identifier;
    platform::Value m_encodedIdentifier; // the identifier's UTF-8 bytes, as data
    std::string m_serviceName;
    std::optional<std::string> m_accessGroup;
    platform::Value m_query;
    platform::Value m_attributes; // the item data less its value; null before the item is prepared
    platform::Value m_value; // the value dictionary
    bool m_fallBack = false;
};
