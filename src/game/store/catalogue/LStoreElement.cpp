/*
 * Turns one record of the store data into a catalogue element. elementWithStore_archiveDictionary
 * checks the record, finds the class through storeClassForKey, creates the element, loads it with
 * initWithStore_archiveInfo and only then files it in the catalogue. Subclasses join in through
 * two hooks: didSetIdentifier, run at each identifier change, and didLoadArchiveInfo, run once the
 * keys are in.
 */
#include "game/store/catalogue/LStoreElement.h"

#include "base/core/KeyValueLoading.h"
#include "base/core/LTrace.h"
#include "game/store/catalogue/LStore.h"
#include "platform/foundation/Format.h"

#include <cctype>
#include <map>

QV_DEFINE_CLASS(LStoreElement, platform::Object, builder)
{
    builder.property("identifier", &LStoreElement::identifier, &LStoreElement::setIdentifier);
}

namespace {

// The seven kinds of record the store data holds, by their camelCase names.
const char* const kStoreElementKinds[]
    = { "currency", "lock", "item", "category", "promotion", "currencyPack", "bundle" };

// A short name of a refused record for log lines: its place and what it calls itself.
std::string storeRecordName(const platform::Value& record)
{
    // Either value may be missing or of another type, as refused records are what gets named here,
    // so anything but text prints as empty.
    const platform::Value& identifier = record["identifier"];
    const platform::Value& kind = record["class"];
    return platform::stringWithFormat("\"%@\" (class \"%@\")", identifier.isString() ? identifier.stringValue() : "",
        kind.isString() ? kind.stringValue() : "");
}

} // namespace

const platform::Class* LStoreElement::storeClassForKey(const std::string& kind)
{
    static std::map<std::string, const platform::Class*, std::less<>>* cache
        = new std::map<std::string, const platform::Class*, std::less<>>;
    // The cache is keyed by the spelling given, so "currency_pack" and "currencyPack" have an
    // entry each. Failed lookups are kept too, which is why the element classes must be registered
    // before the first request for a kind.
    auto cached = cache->find(kind);
    if (cached != cache->end())
        return cached->second;
    const std::string& camel = NSString::standardizedKey(kind);
    const platform::Class* found = nullptr;
    for (const char* known : kStoreElementKinds) {
        if (camel == known) {
            std::string name = "LStore" + camel;
            // Index 6 is the first letter after "LStore": "currencyPack" first gives
            // "LStorecurrencyPack", then "LStoreCurrencyPack".
            name[6] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[6])));
            found = platform::Class::named(name);
            break;
        }
    }
    cache->emplace(kind, found);
    return found;
}

std::string LStoreElement::archiveKeyForClass(const platform::Class& cls)
{
    std::string key = cls.name();
    // The prefix test is case-sensitive, so it has to come before the lower-casing.
    // LStoreCurrencyPack becomes "currencypack", without an underscore; a class without the prefix
    // keeps its whole name.
    if (key.rfind("LStore", 0) == 0)
        key.erase(0, 6);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

Ref<LStoreElement> LStoreElement::elementWithStore_archiveDictionary(LStore& store, const platform::Value& record)
{
    if (!record.isDictionary()) {
        LTrace("LStore: refused a store record that is %s, not an object", platform::Value::typeName(record.type()));
        return {};
    }
    const platform::Value& kind = record["class"];
    const platform::Class* cls = kind.isString() ? storeClassForKey(kind.stringValue()) : nullptr;
    if (!cls) {
        LTrace(
            "LStore: refused the store record %@: its class is not a kind of store element", storeRecordName(record));
        return {};
    }
    const platform::Value& identifier = record["identifier"];
    if (!identifier.isString() || identifier.stringValue().empty()) {
        LTrace("LStore: refused the store record %@: it has no identifier", storeRecordName(record));
        return {};
    }
    Ref<LStoreElement> element = dynamicRefCast<LStoreElement>(cls->create());
    // The cast gives none if the class made something other than a store element, and such a
    // record is refused like one that fails to load.
    if (!element || !element->initWithStore_archiveInfo(store, record)) {
        LTrace("LStore: refused the store record %@", storeRecordName(record));
        return {};
    }
    // Filing comes last because the adders need a loaded element, and a refused record must not
    // reach them. The kind is passed in its standardized spelling, whichever one the record used.
    store.addElement_forClassKey(*element, NSString::standardizedKey(kind.stringValue()));
    return element;
}

bool LStoreElement::initWithStore_archiveInfo(LStore& store, const platform::Value& record)
{
    // The catalogue is set before any key loads, so that setters and didLoadArchiveInfo can
    // already call store().
    setStore(&store);
    platform::Value keys = record;
    // "class" only selects the element class and is no property of the element, so it is taken out
    // of a copy and the caller's record stays whole.
    keys.remove("class");
    if (!NSObject::initWithArchiveInfo(*this, keys))
        return false;
    didLoadArchiveInfo();
    return true;
}

void LStoreElement::setIdentifier(std::string identifier)
{
    m_identifier = std::move(identifier);
    // Runs after the assignment because the hook reads identifier(); LStoreCurrency registers
    // itself under the new value there.
    didSetIdentifier();
}

Ref<LStore> LStoreElement::store() const
{
    return m_store.lock();
}

void LStoreElement::setStore(LStore* store)
{
    m_store = Weak<LStore>(store);
}

std::string LStoreElement::description() const
{
    return platform::stringWithFormat("<%@ %@>", objectClass()->name(), m_identifier);
}
