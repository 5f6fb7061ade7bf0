/*
 * Stores dictionaries in the keychain as binary property lists, one item for each pair of key and
 * app name. Reading fetches the item's data and decodes it; writing reads first, then decides
 * between keeping, updating, adding or replacing the item. Failures return null or false and fill
 * the error when the caller passed one.
 */
#include "core/LKeychainWrapper.h"

#include "core/LTrace.h"
#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Keychain.h"

using platform::Error;
using platform::Keychain;
using platform::Value;

namespace {

// Shares the error domain with keychain statuses. It marks unusable arguments and stored data that
// does not decode, and the setter relies on it to tell a damaged item from a keychain failure.
constexpr int64_t kMissingOrUnreadable = -1;

// Returns false so that a caller can report and leave in one statement.
bool fail(Error* error, int64_t code)
{
    if (error)
        *error = Error(LKeychainWrapper::kErrorDomain, code);
    return false;
}

// Holds only the identifying attributes, so the same query can find, update or delete an item and
// serve as the base of a new one.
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

Value LKeychainWrapper::getDictionaryForKey_andAppName_error(
    std::string_view key, std::string_view appName, Error* error)
{
    if (key.empty() || appName.empty()) {
        fail(error, kMissingOrUnreadable);
        return {};
    }
    Value query = itemQuery(key, appName);
    query.set(Keychain::kReturnData, Value(true));
    Value data;
    // Success is zero, so any other status enters the branch and becomes the error code.
    if (Keychain::Status status = Keychain::copyMatching(query, &data)) {
        fail(error, status);
        return {};
    }
    Value dictionary = data.isData() ? dictionaryFromData(data) : Value();
    if (dictionary.isNull())
        fail(error, kMissingOrUnreadable);
    return dictionary;
}

bool LKeychainWrapper::setDictionary_withKey_andAppName_updateExisting_error(
    const Value& dictionary, std::string_view key, std::string_view appName, bool updateExisting, Error* error)
{
    if (!dictionary.isDictionary() || key.empty() || appName.empty())
        return fail(error, kMissingOrUnreadable);
    // The read reports into a local error, because a missing item is normal here and must not show
    // up in the caller's error.
    Error readError;
    Value existing = getDictionaryForKey_andAppName_error(key, appName, &readError);
    if (existing.isNull()) {
        if (readError.code == kMissingOrUnreadable) {
            // The arguments were checked above, so this code means the item exists but cannot be
            // decoded. It is deleted first because a keychain refuses to add a duplicate, and the
            // add below then takes its place, even when updateExisting is false.
            if (!deleteItemForKey_andAppName_error(key, appName, error))
                return false;
        } else if (readError.code != Keychain::errSecItemNotFound) {
            // With another read failure it is unknown whether an item exists, so nothing is
            // written.
            if (error)
                *error = readError;
            return false;
        }
    }
    // A freshly read dictionary is never the caller's own, so only the flag decides.
    if (!existing.isNull() && !updateExisting)
        return true;
    Value data = dataFromDictionary(dictionary);
    if (data.isNull())
        return fail(error, kMissingOrUnreadable);
    Keychain::Status status;
    if (!existing.isNull()) {
        // An update takes the search query and the changed attributes separately; a new item below
        // needs both in one dictionary.
        status = Keychain::update(itemQuery(key, appName), Value::dictionary({ { Keychain::kValueData, data } }));
    } else {
        Value item = itemQuery(key, appName);
        item.set(Keychain::kValueData, data);
        status = Keychain::add(item);
    }
    if (status != Keychain::errSecSuccess)
        return fail(error, status);
    return true;
}

bool LKeychainWrapper::deleteItemForKey_andAppName_error(std::string_view key, std::string_view appName, Error* error)
{
    if (key.empty() || appName.empty())
        return fail(error, kMissingOrUnreadable);
    // No status is excused: errSecItemNotFound would be passed on as a failure too.
    if (Keychain::Status status = Keychain::deleteMatching(itemQuery(key, appName)))
        return fail(error, status);
    return true;
}

bool LKeychainWrapper::removeKeychainForKey_andAppName_error(
    std::string_view key, std::string_view appName, Error* error)
{
    return deleteItemForKey_andAppName_error(key, appName, error);
}

Value LKeychainWrapper::dataFromDictionary(const Value& dictionary)
{
    // A value that is not a dictionary is turned into a write error here, so both kinds of failure
    // share the logging below.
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
    // A valid property list may hold an array or a string at its top level, so decoding alone is
    // not enough.
    if (!value || !value->isDictionary()) {
        std::string reason = value ? std::string("not a dictionary") : value.error().description();
        LTrace(
            "Failed to convert data to dictionary in keychain wrapper, error = %@. data = %@.", reason, shapeOf(data));
        return {};
    }
    return *value;
}
