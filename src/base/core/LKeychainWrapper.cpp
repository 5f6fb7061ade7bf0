/*
 * Stores dictionaries in keychain items as property-list bytes and reads them back, keeping no
 * state between calls. Lookups, updates and deletes build their query in one helper, so they agree
 * on which item a key and application name mean. A store starts with a read, and its outcome
 * decides whether the item is left alone, updated, or added. Empty arguments are turned away
 * before the keychain is touched, and a failing status travels back unchanged as the error code.
 */
#include "base/core/LKeychainWrapper.h"

#include "base/core/LTrace.h"
#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Keychain.h"

using platform::Error;
using platform::Keychain;
using platform::Value;

namespace {

// Shared by refused arguments, failed conversions and stored bytes that do not decode. The store
// compares against it, so it must stay distinct from the keychain statuses handled there.
constexpr int64_t kMissingOrUnreadable = -1;

Error keychainWrapperError(int64_t code)
{
    return Error(LKeychainWrapper::kErrorDomain, code);
}

// Holds just the attributes that identify the item. Callers add the return flag or the value
// themselves, which lets the same dictionary serve as a search, an update target or the start of a
// new item.
Value itemQuery(std::string_view key, std::string_view appName)
{
    return Value::dictionary({
        { Keychain::kClass, Value(Keychain::kClassKey) },
        { Keychain::kLabel, Value(key) },
        { Keychain::kApplicationLabel, Value(appName) },
    });
}

// Keychain values hold credentials: a log line names their shape, never their contents.
std::string shapeOf(const Value& value)
{
    if (value.isData())
        return platform::stringWithFormat("<%zu bytes>", value.dataValue().size());
    if (value.isDictionary())
        return platform::stringWithFormat("<dictionary of %zu entries>", value.size());
    return platform::stringWithFormat("<%s>", Value::typeName(value.type()));
}

} // namespace

platform::Expected<Value> LKeychainWrapper::getDictionaryForKey_andAppName_error(
    std::string_view key, std::string_view appName)
{
    if (key.empty() || appName.empty())
        return keychainWrapperError(kMissingOrUnreadable);
    Value query = itemQuery(key, appName);
    query.set(Keychain::kReturnData, Value(true));
    Value data;
    // Success is zero, so any other status enters the branch. Keeping the code as it is lets the
    // store recognise errSecItemNotFound.
    if (Keychain::Status status = Keychain::copyMatching(query, &data))
        return keychainWrapperError(status);
    // A result of another type skips decoding and ends in the same null check as bytes that fail
    // to decode.
    Value dictionary = data.isData() ? dictionaryFromData(data) : Value();
    if (dictionary.isNull())
        return keychainWrapperError(kMissingOrUnreadable);
    return dictionary;
}

platform::Expected<void> LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
    const Value& dictionary, std::string_view key, std::string_view appName, bool updateExisting)
{
    if (!dictionary.isDictionary() || key.empty() || appName.empty())
        return keychainWrapperError(kMissingOrUnreadable);
    platform::Expected<Value> existing = getDictionaryForKey_andAppName_error(key, appName);
    if (!existing) {
        // The key and name were checked above, so -1 from the read points to an item that exists
        // but cannot be decoded. It has to go first, since adding over it would collide. Not found
        // (-25300) passes straight on to the add, while another status returns with nothing
        // written.
        if (existing.error().code == kMissingOrUnreadable)
            QV_TRY(deleteItemForKey_andAppName_error(key, appName));
        else if (existing.error().code != Keychain::errSecItemNotFound)
            return existing.error();
    }
    // A freshly read dictionary is never the caller's own, so only the flag decides.
    if (existing && !updateExisting)
        return {};
    Value data = dataFromDictionary(dictionary);
    if (data.isNull())
        return keychainWrapperError(kMissingOrUnreadable);
    Keychain::Status status;
    // After an unreadable item was deleted, `existing` still holds the read's error, so the add
    // branch runs. An update takes the search and the changed attributes separately; an add takes
    // both in one dictionary.
    if (existing) {
        status = Keychain::update(itemQuery(key, appName), Value::dictionary({ { Keychain::kValueData, data } }));
    } else {
        Value item = itemQuery(key, appName);
        item.set(Keychain::kValueData, data);
        status = Keychain::add(item);
    }
    if (status != Keychain::errSecSuccess)
        return keychainWrapperError(status);
    return {};
}

platform::Expected<void> LKeychainWrapper::deleteItemForKey_andAppName_error(
    std::string_view key, std::string_view appName)
{
    if (key.empty() || appName.empty())
        return keychainWrapperError(kMissingOrUnreadable);
    // A not-found status counts as a failure here too, so a caller that accepts a missing item
    // must check for that code.
    if (Keychain::Status status = Keychain::deleteMatching(itemQuery(key, appName)))
        return keychainWrapperError(status);
    return {};
}

platform::Expected<void> LKeychainWrapper::removeKeychainForKey_andAppName_error(
    std::string_view key, std::string_view appName)
{
    return deleteItemForKey_andAppName_error(key, appName);
}

Value LKeychainWrapper::dataFromDictionary(const Value& dictionary)
{
    // A value that is not a dictionary gets a ready-made write error, so it shares the logging and
    // null return below with a failed serialization.
    auto bytes = dictionary.isDictionary()
        ? platform::binaryPropertyListFromValue(dictionary)
        : platform::Expected<std::vector<uint8_t>>(
            Error(platform::PropertyListErrorDomain, platform::PropertyListWriteInvalidError));
    if (!bytes) {
        LTrace("Failed to convert dictionary to nsdata in keychainwrapper, error = %@. dictionary = %@.",
            bytes.error().description(), shapeOf(dictionary));
        return {};
    }
    return Value::data(std::move(*bytes));
}

Value LKeychainWrapper::dictionaryFromData(const Value& data)
{
    auto value = platform::valueFromBinaryPropertyList(data.dataValue());
    // A property list can have an array or a string at its root, so decoding alone is not enough.
    // The error is read only when decoding failed; a wrong root type gets its own text.
    if (!value || !value->isDictionary()) {
        std::string reason = value ? std::string("not a dictionary") : value.error().description();
        LTrace(
            "Failed to convert data to dictionary in keychain wrapper, error = %@. data = %@.", reason, shapeOf(data));
        return {};
    }
    return *value;
}
