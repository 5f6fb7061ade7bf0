#include "base/core/LPersistableObjectLoader.h"

#include "base/core/ArchiveTree.h"
#include "base/core/NameWords.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Format.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Filled at start-up and read by every load afterwards (saves may load on
// another thread than the one that registered).
class LoadableClasses {
public:
    static LoadableClasses& shared()
    {
        static LoadableClasses* classes = new LoadableClasses;
        return *classes;
    }

    void add(const LPersistableClass& cls)
    {
        std::unique_lock lock(m_mutex);
        // Replaced records stay alive: a load may still be using them.
        m_records.push_back(cls);
        m_byName.insert_or_assign(cls.classNameToPersist, &m_records.back());
    }

    const LPersistableClass* named(std::string_view name) const
    {
        std::shared_lock lock(m_mutex);
        auto found = m_byName.find(name);
        return found == m_byName.end() ? nullptr : found->second;
    }

private:
    mutable std::shared_mutex m_mutex;
    std::deque<LPersistableClass> m_records;
    std::map<std::string, const LPersistableClass*, std::less<>> m_byName;
};

} // namespace

// Loaders are reused per nesting level on each thread: a saved game loads thousands of
// objects, and an object's loader is done once the object is made, before the next
// object at its level starts. One that someone kept is left to them.
//
// The level uses its loader through the pool's reference, without one of its own: a
// count taken and given back for each object was a locked instruction each way, which
// waits for every store of the object made just before (most of makeObject's time).
// The pool's slot for a level is only replaced when that level starts again, so the
// loader outlives the level.
class LPersistableObjectLoaderLevel {
public:
    LPersistableObjectLoaderLevel()
    {
        if (s_pool.size() <= s_level)
            s_pool.resize(s_level + 1);
        Ref<LPersistableObjectLoader>& slot = s_pool[s_level];
        if (!slot || slot->retainCount() != 1)
            slot = makeRef<LPersistableObjectLoader>();
        m_loader = slot.get();
        ++s_level;
    }
    ~LPersistableObjectLoaderLevel()
    {
        --s_level;
        // Let go of the tree (unless someone kept the loader to read later). The load is
        // kept for the next object at this level, which nearly always belongs to the same
        // load, until the outermost object of the load is done.
        if (m_loader->retainCount() == 1)
            m_loader->forgetDictionary();
        else if (m_loader->m_borrowed)
            m_loader->setDictionary(*m_loader->m_borrowed); // kept: it needs a dictionary of its own
        if (s_level == 0) {
            for (Ref<LPersistableObjectLoader>& pooled : s_pool) {
                if (pooled && pooled->retainCount() == 1)
                    pooled->m_session.reset();
            }
        }
    }
    LPersistableObjectLoaderLevel(const LPersistableObjectLoaderLevel&) = delete;
    LPersistableObjectLoaderLevel& operator=(const LPersistableObjectLoaderLevel&) = delete;

    LPersistableObjectLoader& loader() { return *m_loader; }

private:
    static thread_local std::vector<Ref<LPersistableObjectLoader>> s_pool;
    static thread_local size_t s_level;
    LPersistableObjectLoader* m_loader;
};

thread_local std::vector<Ref<LPersistableObjectLoader>> LPersistableObjectLoaderLevel::s_pool;
thread_local size_t LPersistableObjectLoaderLevel::s_level = 0;

// ---- Registry ---------------------------------------------------------------------------

void LPersistableObjectLoader::registerLoadableClass(const LPersistableClass& cls)
{
    QV_ASSERT(!cls.classNameToPersist.empty(), "a loadable class needs a persisted name");
    QV_ASSERT(cls.makeUsingLoader, "loadable class %@ cannot make objects", cls.classNameToPersist);
    QV_ASSERT(cls.patchers.size() >= cls.versionToPersist, "%@ is at version %u but has only %u patch entries",
        cls.classNameToPersist, cls.versionToPersist, cls.patchers.size());
    LoadableClasses::shared().add(cls);
}

const LPersistableClass* LPersistableObjectLoader::classForName(std::string_view name)
{
    return LoadableClasses::shared().named(name);
}

// ---- Loading ----------------------------------------------------------------------------

Ref<LPersistableObjectLoader> LPersistableObjectLoader::initWithDictionary(platform::Value dictionary)
{
    return makeRef<LPersistableObjectLoader>(std::move(dictionary));
}

LPersistableObjectLoader::LPersistableObjectLoader(platform::Value dictionary)
{
    setDictionary(std::move(dictionary));
}

void LPersistableObjectLoader::setDictionary(platform::Value dictionary)
{
    m_borrowed = nullptr;
    m_dictionary = std::move(dictionary);
    const std::vector<platform::Value::Entry>& entries = m_dictionary.dictionaryEntries();
    m_entries = entries.data();
    m_entryCount = uint32_t(entries.size());
    m_nextEntry = 0;
}

void LPersistableObjectLoader::borrowDictionary(const platform::Value& dictionary)
{
    if (!m_dictionary.isNull())
        m_dictionary = platform::Value();
    m_borrowed = &dictionary;
    const std::vector<platform::Value::Entry>& entries = dictionary.dictionaryEntries();
    m_entries = entries.data();
    m_entryCount = uint32_t(entries.size());
    m_nextEntry = 0;
}

void LPersistableObjectLoader::forgetDictionary()
{
    if (!m_dictionary.isNull())
        m_dictionary = platform::Value();
    m_borrowed = nullptr;
    m_entries = nullptr;
    m_entryCount = 0;
    m_nextEntry = 0;
}

const platform::Value& LPersistableObjectLoader::absentEntry() noexcept
{
    static const platform::Value absent {};
    return absent;
}

const platform::Value* LPersistableObjectLoader::searchEntryForKey(std::string_view key) const
{
    const platform::Value* found = dictionary().find(key);
    if (found) {
        // The entry's place, for the next read to try the one after it.
        auto offset = reinterpret_cast<const char*>(found) - reinterpret_cast<const char*>(&m_entries->value);
        m_nextEntry = uint32_t(offset / ptrdiff_t(sizeof(platform::Value::Entry))) + 1;
    }
    return found;
}

platform::Expected<void> LPersistableObjectLoader::outcome() const
{
    if (failed())
        return m_session->damage;
    return {};
}

platform::Expected<platform::Value> LPersistableObjectLoader::load(const platform::Value& value)
{
    if (value.isNull())
        return platform::Value();
    Ref<LPersistableObjectLoader> loader = makeRef<LPersistableObjectLoader>();
    bool changed = false;
    platform::Value rebuilt = loader->rebuild(value, changed);
    return loader->result(std::move(rebuilt));
}

platform::Expected<platform::Value> LPersistableObjectLoader::loadRootObject(platform::Value dictionary)
{
    setDictionary(std::move(dictionary));
    if (m_dictionary.isNull())
        return platform::Value();
    bool changed = false;
    return result(rebuild(m_dictionary, changed));
}

platform::Expected<platform::Value> LPersistableObjectLoader::result(platform::Value value) const
{
    if (failed())
        return m_session->damage;
    return value;
}

namespace {

// The archiver writes the class and version markers after the object's own fields:
// they are looked for among the last entries before the whole dictionary is searched.
// The marker's length is known here, so its comparison needs no call.
template <size_t N> bool isMarker(const platform::DictionaryKey& key, const char (&marker)[N])
{
    constexpr size_t length = N - 1;
    return key.size() == length && std::memcmp(key.data(), marker, length) == 0;
}

template <size_t N> const platform::Value* findArchiveMarker(const platform::Value& dictionary, const char (&marker)[N])
{
    const std::vector<platform::Value::Entry>& entries = dictionary.dictionaryEntries();
    for (size_t i = entries.size(), tried = 0; i > 0 && tried < 2; --i, ++tried) {
        if (isMarker(entries[i - 1].key, marker))
            return &entries[i - 1].value;
    }
    return dictionary.find(std::string_view(marker, N - 1));
}

} // namespace

platform::Value LPersistableObjectLoader::rebuild(const platform::Value& value, bool& changed)
{
    // After the first damage the tree is refused as a whole: stop walking it.
    if (failed())
        return platform::Value();
    auto walk = [this](const platform::Value& item, bool& c) { return rebuild(item, c); };
    return ArchiveTree::map(
        value, changed, walk,
        [&](const platform::Value& dictionary, bool& c) {
            const platform::Value* version;
            if (const LPersistableClass* cls = persistedClassOf(dictionary, &version)) {
                c = true;
                return platform::Value(makeObject(*cls, dictionary, version));
            }
            return ArchiveTree::mapDictionary(dictionary, c, walk);
        },
        [this](const platform::Value& other, bool&) {
            fail(LPersistableObjectError::UnsupportedValueType,
                platform::stringWithFormat("Unsupported value type: %@", ArchiveTree::platformClassName(other)));
            return platform::Value();
        });
}

const LPersistableClass* LPersistableObjectLoader::persistedClassOf(
    const platform::Value& dictionary, const platform::Value** versionMarker)
{
    // Both markers are looked for in one pass over the last entries; the version, when
    // it is there, is handed to makeObject with the class.
    const std::vector<platform::Value::Entry>& entries = dictionary.dictionaryEntries();
    const platform::Value* marker = nullptr;
    const platform::Value* version = nullptr;
    for (size_t i = entries.size(), tried = 0; i > 0 && tried < 2; --i, ++tried) {
        const platform::Value::Entry& entry = entries[i - 1];
        if (isMarker(entry.key, "__class__"))
            marker = &entry.value;
        else if (isMarker(entry.key, "__version__"))
            version = &entry.value;
    }
    if (versionMarker)
        *versionMarker = version;
    if (!marker)
        marker = dictionary.find("__class__");
    if (!marker || !marker->isString())
        return nullptr;
    std::string_view name = marker->stringView();
    Session& met = session();
    const NameWords words(name);
    auto same = [&](const Session::MetClass& candidate) {
        return candidate.head == words.head && candidate.tail == words.tail && candidate.name.size() == name.size()
            && (NameWords::wordsDecide(name.size()) || candidate.name == name);
    };
    uint16_t& slot = met.classSlots[words.slot(met.classSlots.size())];
    if (slot != 0 && same(met.classes[slot - 1]))
        return met.classes[slot - 1].cls;
    for (size_t i = 0; i < met.classes.size(); ++i) {
        if (same(met.classes[i])) {
            slot = uint16_t(i + 1);
            return met.classes[i].cls;
        }
    }
    const LPersistableClass* cls = classForName(name);
    met.classes.push_back({ words.head, words.tail, std::string(name), cls });
    if (met.classes.size() <= UINT16_MAX)
        slot = uint16_t(met.classes.size());
    return cls;
}

Ref<platform::Object> LPersistableObjectLoader::makeObject(
    const LPersistableClass& cls, const platform::Value& dictionary, const platform::Value* versionMarker)
{
    // A stored version at or above the current one is read as it is.
    const platform::Value* version = versionMarker ? versionMarker : findArchiveMarker(dictionary, "__version__");
    uint32_t storedVersion = version ? version->unsignedIntValue() : 0;
    // A record at the current version (nearly all of them) is read in place; a patched
    // one is the loader's own.
    platform::Value patched;
    bool isPatched = false;
    for (uint32_t version = storedVersion; version < cls.versionToPersist; ++version) {
        const LPersistablePatcher& patcher = cls.patchers[version];
        if (!patcher)
            continue;
        patched = patcher(isPatched ? std::move(patched) : dictionary);
        isPatched = true;
        QV_ASSERT(patched.isDictionary(), "patch %u of %@ returned %s, not a dictionary", version,
            cls.classNameToPersist, platform::Value::typeName(patched.type()));
    }
    session();
    LPersistableObjectLoaderLevel level;
    LPersistableObjectLoader& loader = level.loader();
    if (isPatched)
        loader.setDictionary(std::move(patched));
    else
        loader.borrowDictionary(dictionary);
    if (loader.m_session != m_session)
        loader.m_session = m_session;
    return cls.makeUsingLoader(loader);
}

// ---- Reading fields ---------------------------------------------------------------------

void LPersistableObjectLoader::fail(LPersistableObjectError code, std::string message, std::string_view key)
{
    if (failed())
        return;
    platform::Value userInfo = platform::Value::dictionary({ { "NSLocalizedDescription", std::move(message) } });
    if (!key.empty())
        userInfo.set("LPersistableObjectKey", key);
    session().damage = platform::Error(LPersistableObjectErrorDomain, int64_t(code), std::move(userInfo));
    m_session->damaged = true;
}

void LPersistableObjectLoader::failWrongKind(
    std::string_view key, const platform::Value& entry, std::string_view expected)
{
    fail(LPersistableObjectError::WrongKind,
        platform::stringWithFormat("Entry \"%@\" is %@, not %@", key, ArchiveTree::platformClassName(entry), expected),
        key);
}

platform::Value LPersistableObjectLoader::rebuildEntry(std::string_view key, const platform::Value& entry)
{
    bool changed = false;
    platform::Value rebuilt = rebuild(entry, changed);
    noteDamagedKey(key);
    return rebuilt;
}

void LPersistableObjectLoader::noteDamagedKey(std::string_view key)
{
    if (failed() && !m_session->damage.userInfo.contains("LPersistableObjectKey"))
        m_session->damage.userInfo.set("LPersistableObjectKey", key);
}

platform::Value LPersistableObjectLoader::objectForKey(std::string_view key)
{
    const platform::Value* entry = entryForKey(key);
    return entry ? rebuildEntry(key, *entry) : platform::Value();
}

Ref<platform::Object> LPersistableObjectLoader::rebuiltObjectForKey(std::string_view key)
{
    const platform::Value* entry = entryForKey(key);
    if (!entry)
        return {};
    // The common case, a persisted object, is made directly (not held in a Value first).
    if (entry->isDictionary() && !failed()) {
        const platform::Value* version;
        if (const LPersistableClass* cls = persistedClassOf(*entry, &version)) {
            Ref<platform::Object> object = makeObject(*cls, *entry, version);
            noteDamagedKey(key);
            return object;
        }
    }
    platform::Value rebuilt = rebuildEntry(key, *entry);
    if (!rebuilt.isNull() && !rebuilt.isObject()) {
        failWrongKind(key, rebuilt, "a persisted object");
        return {};
    }
    return rebuilt.objectValue();
}

Ref<platform::Object> LPersistableObjectLoader::rebuildItem(const platform::Value& item, platform::Value& other)
{
    if (item.isDictionary() && !failed()) {
        const platform::Value* version;
        if (const LPersistableClass* cls = persistedClassOf(item, &version))
            return makeObject(*cls, item, version);
    }
    bool changed = false;
    other = rebuild(item, changed);
    return {};
}

const platform::Value* LPersistableObjectLoader::arrayEntry(std::string_view key)
{
    const platform::Value* entry = entryForKey(key);
    if (entry && !entry->isArray()) {
        failWrongKind(key, *entry, "an array");
        return nullptr;
    }
    return failed() ? nullptr : entry;
}

const platform::Value* LPersistableObjectLoader::dictionaryEntry(std::string_view key)
{
    const platform::Value* entry = entryForKey(key);
    if (!entry || failed())
        return nullptr;
    if (!entry->isDictionary() || persistedClassOf(*entry)) {
        // Reported as dictionaryForKey reports it (a persisted object by its class).
        dictionaryForKey(key);
        return nullptr;
    }
    return entry;
}

platform::Value LPersistableObjectLoader::arrayForKey(std::string_view key)
{
    const platform::Value* entry = entryForKey(key);
    if (!entry)
        return platform::Value();
    if (!entry->isArray()) {
        failWrongKind(key, *entry, "an array");
        return platform::Value();
    }
    return rebuildEntry(key, *entry);
}

platform::Value LPersistableObjectLoader::dictionaryForKey(std::string_view key)
{
    const platform::Value* entry = entryForKey(key);
    if (!entry)
        return platform::Value();
    platform::Value rebuilt = rebuildEntry(key, *entry);
    if (!rebuilt.isDictionary()) {
        failWrongKind(key, rebuilt.isNull() ? *entry : rebuilt, "a dictionary");
        return platform::Value();
    }
    return rebuilt;
}
