#pragma once

// Turns an archive tree back into objects. A dictionary whose "__class__" names
// a registered class becomes a new object of that class, after the class's patch
// functions brought a dictionary of an older "__version__" up to date; any other
// dictionary (an unregistered class too) stays a dictionary, arrays stay arrays.
//
// The tree comes from a save file or the server, so it may be damaged: a value
// that has no place in a tree (a null, data, a date) or an entry of the wrong kind
// for the getter reading it is refused with an Error ("Unsupported value type:
// NSNull"). The first such error stops the rest of the load (later reads give
// none) and is what load() and loadRootObject() report, so the caller can set
// the damaged file aside.

#include "base/core/LPersistableObject.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr const char* LPersistableObjectErrorDomain = "LPersistableObjectErrorDomain";

enum class LPersistableObjectError : int64_t {
    UnsupportedValueType = 1, // a value that has no place in an archive tree
    WrongKind = 2, // an entry of another kind than its getter reads
};

class LPersistableObjectLoader : public platform::Object {
public:
    // The registry of loadable classes, by persisted name. A later class of the
    // same name replaces the earlier one; nothing is ever removed.
    static void registerLoadableClass(const LPersistableClass& cls);
    template <typename T> static void registerLoadableClass() { registerLoadableClass(LPersistableClass::of<T>()); }
    static const LPersistableClass* classForName(std::string_view name);

    // The rebuilt value of a tree; none for none.
    static platform::Expected<platform::Value> load(const platform::Value& value);

    // A loader over one object's dictionary (what initUsingLoader reads).
    static Ref<LPersistableObjectLoader> initWithDictionary(platform::Value dictionary);
    // Use initWithDictionary(); public for makeRef.
    LPersistableObjectLoader() = default;
    explicit LPersistableObjectLoader(platform::Value dictionary);
    // Makes the dictionary this loader's own and rebuilds it.
    platform::Expected<platform::Value> loadRootObject(platform::Value dictionary);

    // Reading fields. The converting getters rebuild the entry as load() does
    // (persisted objects inside become new objects on every call): none when the key
    // is absent, and when the entry is damaged (see outcome()). The plain ones
    // (numberForKey, stringForKey) give the entry exactly as stored, of whatever kind,
    // and the caller's reading decides: one drifted field does not fail a whole load. Hold the result in a local before
    // walking it: a range-for over `arrayForKey(k).arrayItems()` outlives the temporary.
    platform::Value objectForKey(std::string_view key);
    // The entry rebuilt as an object of class T.
    template <typename T> Ref<T> objectForKey(std::string_view key);
    platform::Value arrayForKey(std::string_view key);
    platform::Value dictionaryForKey(std::string_view key);
    // The plain getters hand out the stored entry itself (a null when absent): it lives
    // as long as this loader's dictionary, so copy it to keep it past the loader.
    const platform::Value& numberForKey(std::string_view key) const { return valueOf(entryForKey(key)); }
    const platform::Value& stringForKey(std::string_view key) const { return valueOf(entryForKey(key)); }
    // The items of the array under `key`, each rebuilt as arrayForKey rebuilds it, handed
    // over one by one without making the array: an object of class T to `onObject(Ref<T>)`,
    // any other item (an object of another class too) to `onOther(const Value&)`. Nothing
    // when the key is absent; an entry that is not an array is damage, as for arrayForKey,
    // and the walk stops at the first damage.
    template <typename T, typename OnObject, typename OnOther>
    void forEachItemOfArrayForKey(std::string_view key, OnObject&& onObject, OnOther&& onOther);
    // The same over the entries of the dictionary under `key`: `onObject(entryKey, Ref<T>)`,
    // `onOther(entryKey, const Value&)`; an entry that is not a dictionary is damage, as
    // for dictionaryForKey.
    template <typename T, typename OnObject, typename OnOther>
    void forEachEntryOfDictionaryForKey(std::string_view key, OnObject&& onObject, OnOther&& onOther);

    const platform::Value& dictionary() const { return m_borrowed ? *m_borrowed : m_dictionary; }
    // dictionary()'s entries, in their order (none when it is no dictionary).
    std::span<const platform::Value::Entry> entries() const { return { m_entries, m_entryCount }; }
    // Success, or the first damage met by this loader or by the loaders of the objects
    // inside it.
    platform::Expected<void> outcome() const;

private:
    // Shared by the loaders of one load, so that damage deep inside reaches the top.
    struct Session {
        bool damaged = false;
        platform::Error damage; // the first one met, once damaged
        // The classes met so far, by persisted name: a saved game names the same few
        // classes thousands of times, and the registry is behind a lock. A name's first
        // and last eight bytes and its length tell names of up to 16 bytes apart without
        // comparing them; `classSlots` finds the one met under a name at once (its place
        // in `classes` plus one, by a hash of those words), mostly.
        struct MetClass {
            uint64_t head;
            uint64_t tail;
            std::string name;
            const LPersistableClass* cls;
        };
        std::vector<MetClass> classes;
        std::array<uint16_t, 64> classSlots {};
    };

    // The entry under `key`, or null. A class reads its fields mostly in the order it
    // wrote them, so the entry after the last one found is tried first, in place (with
    // the key known where the caller names it, the comparison is a few instructions),
    // before the dictionary is searched.
    const platform::Value* entryForKey(std::string_view key) const
    {
        if (m_nextEntry < m_entryCount) {
            const platform::Value::Entry& next = m_entries[m_nextEntry];
            if (next.key == key) {
                ++m_nextEntry;
                return &next.value;
            }
        }
        return searchEntryForKey(key);
    }
    const platform::Value* searchEntryForKey(std::string_view key) const;
    // While one item of an array or dictionary is made, the records of the next two are
    // fetched into the cache (`soon`'s entries, `later`'s dictionary; either may be null).
    // A parsed tree is read once, record after record, each first at its end (its class
    // and version) and mostly from memory: each record would otherwise be waited for.
    static void prefetchRecords(const platform::Value* soon, const platform::Value* later) noexcept
    {
        if (later)
            __builtin_prefetch(&later->dictionaryEntries());
        if (soon) {
            // The entries of a record (a few hundred bytes); a huge one only in part.
            constexpr size_t kLine = 64, kMostBytes = 1024;
            const std::vector<platform::Value::Entry>& entries = soon->dictionaryEntries();
            const char* begin = reinterpret_cast<const char*>(entries.data());
            const char* end = begin + std::min(entries.size() * sizeof(platform::Value::Entry), kMostBytes);
            for (const char* line = begin; line < end; line += kLine)
                __builtin_prefetch(line);
            if (!entries.empty())
                __builtin_prefetch(&entries.back());
        }
    }
    // `object` as a T, taking over its count (no count taken and given back for each
    // object made: a locked instruction each way); none when it is no T, and then
    // `object` is left as it was.
    template <typename T> static Ref<T> takeAs(Ref<platform::Object>& object) noexcept
    {
        T* typed = platform::detail::rememberedDynamicCast<T>(object.get());
        if (!typed)
            return {};
        object.leakRef();
        return Ref<T>::adopt(typed);
    }
    static const platform::Value& valueOf(const platform::Value* entry) { return entry ? *entry : absentEntry(); }
    static const platform::Value& absentEntry() noexcept; // a null
    // Makes `dictionary` the one read (and its entries the ones searched).
    void setDictionary(platform::Value dictionary);
    // The same for a dictionary of the tree being loaded, read in place while its object
    // is made (no count taken and given back for each object of a saved game).
    void borrowDictionary(const platform::Value& dictionary);
    void forgetDictionary();

    Session& session()
    {
        if (!m_session) [[unlikely]]
            m_session = std::make_shared<Session>();
        return *m_session;
    }
    bool failed() const { return m_session && m_session->damaged; }
    platform::Value rebuild(const platform::Value& value, bool& changed);
    // `versionMarker`: the dictionary's "__version__" entry when persistedClassOf found it,
    // else null (then it is looked for here).
    Ref<platform::Object> makeObject(const LPersistableClass& cls, const platform::Value& dictionary,
        const platform::Value* versionMarker = nullptr);
    // The registered class a dictionary's "__class__" names, or null. `versionMarker`, when
    // given, is set to the "__version__" entry if it was met among the last entries, else null.
    const LPersistableClass* persistedClassOf(
        const platform::Value& dictionary, const platform::Value** versionMarker = nullptr);
    platform::Value rebuildEntry(std::string_view key, const platform::Value& entry);
    // An item rebuilt: a persisted object comes back as the object (held in no Value);
    // anything else is rebuilt into `other` and null comes back.
    Ref<platform::Object> rebuildItem(const platform::Value& item, platform::Value& other);
    // The entry under `key` when it is an array (a dictionary that is no persisted object);
    // null when absent, or after noting the damage when of another kind.
    const platform::Value* arrayEntry(std::string_view key);
    const platform::Value* dictionaryEntry(std::string_view key);
    // After a read of `key` met damage: names the key in the error, unless a deeper one is named.
    void noteDamagedKey(std::string_view key);
    void fail(LPersistableObjectError code, std::string message, std::string_view key = {});
    void failWrongKind(std::string_view key, const platform::Value& entry, std::string_view expected);
    platform::Expected<platform::Value> result(platform::Value value) const;
    Ref<platform::Object> rebuiltObjectForKey(std::string_view key);

    platform::Value m_dictionary;
    const platform::Value* m_borrowed = nullptr; // read instead of m_dictionary when set
    // dictionary()'s entries (none when it is no dictionary) and where the next read
    // looks first.
    const platform::Value::Entry* m_entries = nullptr;
    uint32_t m_entryCount = 0;
    mutable uint32_t m_nextEntry = 0;
    std::shared_ptr<Session> m_session; // made when first needed

    friend class LPersistableObjectLoaderLevel;
};

template <typename T> Ref<T> LPersistableObjectLoader::objectForKey(std::string_view key)
{
    Ref<platform::Object> object = rebuiltObjectForKey(key);
    Ref<T> typed = takeAs<T>(object);
    if (object && !typed) {
        if constexpr (requires { T::classNameToPersist(); })
            failWrongKind(key, platform::Value(object), T::classNameToPersist());
        else
            failWrongKind(key, platform::Value(object), "an object of the expected class");
    }
    return typed;
}

template <typename T, typename OnObject, typename OnOther>
void LPersistableObjectLoader::forEachItemOfArrayForKey(std::string_view key, OnObject&& onObject, OnOther&& onOther)
{
    const platform::Value* entry = arrayEntry(key);
    if (!entry)
        return;
    const std::vector<platform::Value>& items = entry->arrayItems();
    for (size_t i = 0; i < items.size(); ++i) {
        const platform::Value& item = items[i];
        prefetchRecords(i + 1 < items.size() ? &items[i + 1] : nullptr, i + 2 < items.size() ? &items[i + 2] : nullptr);
        platform::Value other;
        Ref<platform::Object> object = rebuildItem(item, other);
        if (failed())
            break;
        if (Ref<T> typed = takeAs<T>(object))
            onObject(std::move(typed));
        else if (!object)
            onOther(static_cast<const platform::Value&>(other));
        else
            onOther(static_cast<const platform::Value&>(platform::Value(std::move(object))));
    }
    noteDamagedKey(key);
}

template <typename T, typename OnObject, typename OnOther>
void LPersistableObjectLoader::forEachEntryOfDictionaryForKey(
    std::string_view key, OnObject&& onObject, OnOther&& onOther)
{
    const platform::Value* entry = dictionaryEntry(key);
    if (!entry)
        return;
    const std::vector<platform::Value::Entry>& entries = entry->dictionaryEntries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const platform::Value::Entry& item = entries[i];
        prefetchRecords(i + 1 < entries.size() ? &entries[i + 1].value : nullptr,
            i + 2 < entries.size() ? &entries[i + 2].value : nullptr);
        platform::Value other;
        Ref<platform::Object> object = rebuildItem(item.value, other);
        if (failed())
            break;
        // Handed over as a std::string, which short keys hold in place.
        const std::string itemKey(item.key);
        if (Ref<T> typed = takeAs<T>(object))
            onObject(itemKey, std::move(typed));
        else if (!object)
            onOther(itemKey, static_cast<const platform::Value&>(other));
        else
            onOther(itemKey, static_cast<const platform::Value&>(platform::Value(std::move(object))));
    }
    noteDamagedKey(key);
}
