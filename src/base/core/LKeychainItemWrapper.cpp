/*
 * Keeps one dictionary per item in a generic-password keychain entry, with a copy in the user
 * defaults to work from when the keychain fails. Opening an item reads that mirror, looks up the
 * keychain attributes and then, in a second query, the data; what is found is adopted, otherwise
 * the item is reset and filled from the mirror. Changes come in through setValue, which writes the
 * keychain and then the mirror. Once m_fallBack is set, writes go to the mirror alone. Errors go
 * to one delegate shared by the whole process.
 */
#include "base/core/LKeychainItemWrapper.h"

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/foundation/UserDefaults.h"

#include <mutex>

using platform::Keychain;
using platform::Value;

namespace {

// The delegate is a bare pointer, so the owner reference beside it is what keeps an object alive
// for it. The mutex guards the two as a pair, so that a reader does not see one without the other.
struct DelegateSlot {
    std::mutex mutex;
    Ref<platform::Object> owner;
    LKeychainItemErrorDelegate* delegate = nullptr;
};

DelegateSlot& delegateSlot()
{
    // The process's: the application sets it once, at launch, and a data reset must not drop it.
    static platform::SharedSlot<DelegateSlot> slot(platform::SharedSlotScope::Process);
    return slot.value();
}

} // namespace

Ref<LKeychainItemWrapper> LKeychainItemWrapper::initWithIdentifier_accessGroup_serviceName(
    std::string_view identifier, std::optional<std::string> accessGroup, std::optional<std::string> serviceName)
{
    QV_ASSERT_MAIN_THREAD();
    auto item = makeRef<LKeychainItemWrapper>(
        Passkey(), std::string(identifier), std::move(accessGroup), std::move(serviceName));
    // Opening is a separate step after construction: an error met there hands the item to the
    // delegate under a Ref, so the item must already be complete and owned.
    item->open();
    return item;
}

LKeychainItemWrapper::LKeychainItemWrapper(
    Passkey, std::string identifier, std::optional<std::string> accessGroup, std::optional<std::string> serviceName)
    : m_identifier(std::move(identifier))
    , m_encodedIdentifier(Value::data(m_identifier.data(), m_identifier.size()))
    , m_serviceName(serviceName ? std::move(*serviceName) : defaultServiceName())
    , m_accessGroup(std::move(accessGroup))
{
    // The lookup asks for attributes only and for at most one match; the data is fetched later by
    // a query built from those attributes.
    m_query = Value::dictionary({
        { Keychain::kClass, Value(Keychain::kClassGenericPassword) },
        { Keychain::kGeneric, m_encodedIdentifier },
        { Keychain::kAccount, m_encodedIdentifier },
        { Keychain::kService, Value(m_serviceName) },
        { Keychain::kMatchLimit, Value(Keychain::kMatchLimitOne) },
        { Keychain::kReturnAttributes, Value(true) },
    });
    if (m_accessGroup)
        m_query.set(Keychain::kAccessGroup, Value(*m_accessGroup));
}

void LKeychainItemWrapper::open()
{
    Value mirror = readFromUserDefaults();
    Value attributes;
    Status status = Keychain::copyMatching(m_query, &attributes);
    if (status == Keychain::errSecItemNotFound) {
        resetKeychainItem();
        // The keychain lost the item (or never had it): the mirror puts it back.
        if (!mirror.isNull())
            setValue(mirror);
        return;
    }
    if (status != Keychain::errSecSuccess) {
        reportError_keychainFunction_code("initWithIdentifier", "SecItemCopyMatching", status);
        fallBackToUserDefaults(mirror);
        return;
    }
    Status readStatus = Keychain::errSecSuccess;
    Value stored = secItemFormatToDictionary_result(attributes, readStatus);
    // The failed read has already been reported by secItemFormatToDictionary_result, so it is not
    // reported a second time here.
    if (readStatus != Keychain::errSecSuccess) {
        fallBackToUserDefaults(mirror);
        return;
    }
    // The keychain's value wins over the mirror. A mirror that exists is left alone even if it
    // differs, and catches up at the next write.
    adoptItemData(std::move(stored));
    if (mirror.isNull())
        writeToUserDefaults();
}

void LKeychainItemWrapper::fallBackToUserDefaults(const Value& mirror)
{
    // The flag has to be set before setValue, so that the write it triggers stays in the mirror
    // instead of going to the keychain that has just failed.
    m_fallBack = true;
    resetKeychainItem();
    if (!mirror.isNull())
        setValue(mirror);
}

void LKeychainItemWrapper::setValue(const Value& value)
{
    // Null and unchanged values cause no write. After a reset m_value is an empty dictionary, so
    // restoring an empty mirror stores nothing, while a mirror with one key differs and is
    // written.
    if (value.isNull() || value == m_value)
        return;
    QV_ASSERT(value.isDictionary(), "a keychain item's value is a dictionary, not %s", Value::typeName(value.type()));
    m_value = value;
    writeToKeychain();
}

void LKeychainItemWrapper::writeToKeychain()
{
    QV_ASSERT_MAIN_THREAD();
    if (m_fallBack) {
        writeToUserDefaults();
        return;
    }
    // This lookup decides between adding and updating. The function name is changed along with
    // each call, so that an error is reported under the call that returned it.
    Value found;
    Status status = Keychain::copyMatching(m_query, &found);
    const char* function = "SecItemCopyMatching";
    if (status == Keychain::errSecItemNotFound) {
        function = "SecItemAdd";
        status = Keychain::add(dictionaryToSecItemFormat(itemData()));
    } else if (status == Keychain::errSecSuccess) {
        function = "SecItemUpdate";
        // The attributes just found serve as the search query, which needs the class to say what
        // kind of item is meant. The changes must not contain it, since the class of a stored item
        // cannot be updated.
        Value query = found;
        query.set(Keychain::kClass, Value(Keychain::kClassGenericPassword));
        Value changes = dictionaryToSecItemFormat(itemData());
        changes.remove(Keychain::kClass);
        status = Keychain::update(query, changes);
    }
    if (status != Keychain::errSecSuccess) {
        reportError_keychainFunction_code("writeToKeychain", function, status);
        // A failed write still goes on to the mirror below, so the new value is kept; later writes
        // then skip the keychain.
        m_fallBack = true;
    }
    writeToUserDefaults();
}

void LKeychainItemWrapper::resetKeychainItem()
{
    // Null attributes mean that no stored item was adopted and no fresh data was made yet, so
    // there is nothing to delete. An item that is not found counts as deleted.
    if (!m_attributes.isNull()) {
        Status status = Keychain::deleteMatching(attributesQuery());
        if (status != Keychain::errSecSuccess && status != Keychain::errSecItemNotFound)
            reportError_keychainFunction_code("resetKeychainItem", "SecItemDelete", status);
    }
    // The generic attribute and the access group belong to the fresh data too: the
    // item's query looks for both, so an item stored without them would never be
    // found again and the next write would collide with it.
    m_attributes = Value::dictionary({
        { Keychain::kAccount, m_encodedIdentifier },
        { Keychain::kService, Value(m_serviceName) },
        { Keychain::kLabel, Value("") },
        { Keychain::kDescription, Value("") },
        { Keychain::kGeneric, m_encodedIdentifier },
    });
    if (m_accessGroup)
        m_attributes.set(Keychain::kAccessGroup, Value(*m_accessGroup));
    // Only the value in memory is emptied; the mirror keeps its contents until the next write.
    m_value = Value::dictionary();
}

// The mirror is not a secret store (the preferences file is only protected by its
// mode): it is kept because the game relies on it to carry on when the keychain
// fails, and to put back an item the keychain lost.
Value LKeychainItemWrapper::readFromUserDefaults() const
{
    Value mirrored = platform::UserDefaults::standardUserDefaults()->objectForKey(userDefaultsKey());
    return mirrored.isDictionary() ? mirrored : Value();
}

void LKeychainItemWrapper::writeToUserDefaults()
{
    Ref<platform::UserDefaults> defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setObject_forKey(m_value, userDefaultsKey());
    defaults->synchronize();
}

std::string LKeychainItemWrapper::userDefaultsKey() const
{
    // Service "S" and identifier "token" give the key "LKC.S.token".
    return platform::stringWithFormat("LKC.%@.%@", m_serviceName, m_identifier);
}

Value LKeychainItemWrapper::dictionaryToSecItemFormat(const Value& itemData) const
{
    Value result = itemData;
    result.set(Keychain::kClass, Value(Keychain::kClassGenericPassword));
    // A value without a property-list form is stored without data rather than not at all.
    Value data = dataFromDictionary(itemData.get(Keychain::kValueData));
    if (data.isNull())
        result.remove(Keychain::kValueData);
    else
        result.set(Keychain::kValueData, std::move(data));
    return result;
}

Value LKeychainItemWrapper::secItemFormatToDictionary_result(const Value& attributes, Status& status)
{
    Value result = attributes;
    result.set(Keychain::kClass, Value(Keychain::kClassGenericPassword));
    // The query is a copy, so the request for data stays out of the result, whose attributes are
    // kept and written back later.
    Value query = result;
    query.set(Keychain::kReturnData, Value(true));
    Value data;
    status = Keychain::copyMatching(query, &data);
    if (status == Keychain::errSecSuccess) {
        Value dictionary = dictionaryFromData(data);
        // Stored data that is not a dictionary's property list cannot be used: a failure too.
        if (dictionary.isNull())
            status = Keychain::errSecDecode;
        else
            result.set(Keychain::kValueData, std::move(dictionary));
    }
    if (status != Keychain::errSecSuccess) {
        reportError_keychainFunction_code("secItemFormatToDictionary", "SecItemCopyMatching", status);
        return {};
    }
    return result;
}

// Gives the dictionary as binary property-list bytes, or null when the value is not a dictionary
// or cannot be converted; dictionaryToSecItemFormat then leaves the data out.
Value LKeychainItemWrapper::dataFromDictionary(const Value& dictionary)
{
    if (!dictionary.isDictionary())
        return {};
    auto bytes = platform::binaryPropertyListFromValue(dictionary);
    return bytes ? Value::data(std::move(*bytes)) : Value();
}

// The reverse of dataFromDictionary. Bytes that decode to something other than a dictionary give
// null too, which the caller turns into errSecDecode.
Value LKeychainItemWrapper::dictionaryFromData(const Value& data)
{
    if (!data.isData())
        return {};
    auto value = platform::valueFromBinaryPropertyList(data.dataValue());
    return value && value->isDictionary() ? *value : Value();
}

std::string LKeychainItemWrapper::defaultServiceName()
{
    return std::string(Keychain::kBundleIdentifier);
}

void LKeychainItemWrapper::reportError_keychainFunction_code(
    std::string_view operation, std::string_view function, Status status)
{
    std::string domain
        = platform::stringWithFormat("LKeychainItemWrapper:%@(%@,%@,%@) - error (%ld) from %@", operation, m_identifier,
            m_accessGroup ? *m_accessGroup : std::string("(null)"), m_serviceName, static_cast<long>(status), function);
    platform::Error error(std::move(domain), status);
    Ref<platform::Object> owner;
    LKeychainItemErrorDelegate* delegate = nullptr;
    {
        // Both fields are copied under the lock and the delegate is called after its release, so a
        // delegate that sets another one does not deadlock on the mutex. The local owner reference
        // keeps the object alive through the call even if it is replaced meanwhile.
        std::lock_guard lock(delegateSlot().mutex);
        owner = delegateSlot().owner;
        delegate = delegateSlot().delegate;
    }
    if (delegate) {
        // The delegate may drop the last outside reference to this item during the call.
        Ref<LKeychainItemWrapper> protect { *this };
        delegate->keychainItem_didEncounterError(*this, error);
    }
}

void LKeychainItemWrapper::setErrorDelegateObject(Ref<platform::Object> owner, LKeychainItemErrorDelegate* delegate)
{
    // A null delegate turns reporting off, as reportError_keychainFunction_code checks for it.
    std::lock_guard lock(delegateSlot().mutex);
    delegateSlot().owner = std::move(owner);
    delegateSlot().delegate = delegate;
}

Value LKeychainItemWrapper::itemData() const
{
    // Attributes and value are held apart and joined only for writing; adoptItemData splits them
    // again.
    Value data = m_attributes;
    data.set(Keychain::kValueData, m_value);
    return data;
}

void LKeychainItemWrapper::adoptItemData(Value itemData)
{
    // The value is taken out before its key is removed, so that m_attributes never holds the data
    // that attributesQuery would otherwise search by.
    m_value = itemData.get(Keychain::kValueData);
    itemData.remove(Keychain::kValueData);
    m_attributes = std::move(itemData);
}

// The stored item as its attributes name it, for deleting it.
Value LKeychainItemWrapper::attributesQuery() const
{
    Value query = m_attributes;
    // Attributes made by resetKeychainItem carry no class, so it is added here for the delete.
    query.set(Keychain::kClass, Value(Keychain::kClassGenericPassword));
    return query;
}
