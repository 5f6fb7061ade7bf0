#include "core/LPersistableObjectLoader.h"

#include "core/ArchiveTree.h"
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
class LPersistableObjectLoaderLevel {
public:
    LPersistableObjectLoaderLevel()
    {
        if (s_pool.size() <= s_level)
            s_pool.resize(s_level + 1);
        Ref<LPersistableObjectLoader>& slot = s_pool[s_level];
        if (!slot || slot->retainCount() != 1)
            slot = makeRef<LPersistableObjectLoader>();
        m_loader = slot;
        ++s_level;
    }
    ~LPersistableObjectLoaderLevel()
    {
        --s_level;
        // Let go of the tree (unless someone kept the loader to read later). The load is
        // kept for the next object at this level, which nearly always belongs to the same
        // load, until the outermost object of the load is done.
        if (m_loader->retainCount() == 2)
            m_loader->m_dictionary = platform::Value();
        if (s_level == 0) {
            m_loader = nullptr;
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
    Ref<LPersistableObjectLoader> m_loader;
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
    : m_dictionary(std::move(dictionary))
{
}

LPersistableObjectLoader::Session& LPersistableObjectLoader::session()
{
    if (!m_session)
        m_session = std::make_shared<Session>();
    return *m_session;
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
    m_dictionary = std::move(dictionary);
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
template <size_t N> const platform::Value* findArchiveMarker(const platform::Value& dictionary, const char (&marker)[N])
{
    constexpr size_t length = N - 1;
    const std::vector<platform::Value::Entry>& entries = dictionary.dictionaryEntries();
    for (size_t i = entries.size(), tried = 0; i > 0 && tried < 2; --i, ++tried) {
        const platform::DictionaryKey& key = entries[i - 1].key;
        if (key.size() == length && std::memcmp(key.data(), marker, length) == 0)
            return &entries[i - 1].value;
    }
    return dictionary.find(std::string_view(marker, length));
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
            if (const LPersistableClass* cls = persistedClassOf(dictionary)) {
                c = true;
                return rebuildObject(*cls, dictionary);
            }
            return ArchiveTree::mapDictionary(dictionary, c, walk);
        },
        [this](const platform::Value& other, bool&) {
            fail(LPersistableObjectError::UnsupportedValueType,
                platform::stringWithFormat("Unsupported value type: %@", ArchiveTree::platformClassName(other)));
            return platform::Value();
        });
}

const LPersistableClass* LPersistableObjectLoader::persistedClassOf(const platform::Value& dictionary)
{
    const platform::Value* marker = findArchiveMarker(dictionary, "__class__");
    if (!marker || !marker->isString())
        return nullptr;
    std::string_view name = marker->stringView();
    std::vector<std::pair<std::string, const LPersistableClass*>>& met = session().classes;
    // Names of the same length mostly differ in their first eight bytes: those are
    // compared as a word before the rest is.
    uint64_t head = 0;
    if (name.size() >= sizeof head)
        std::memcpy(&head, name.data(), sizeof head);
    for (const auto& [metName, cls] : met) {
        if (metName.size() != name.size())
            continue;
        if (name.size() >= sizeof head) {
            uint64_t metHead;
            std::memcpy(&metHead, metName.data(), sizeof metHead);
            if (metHead != head)
                continue;
        }
        if (metName == name)
            return cls;
    }
    const LPersistableClass* cls = classForName(name);
    met.emplace_back(name, cls);
    return cls;
}

platform::Value LPersistableObjectLoader::rebuildObject(const LPersistableClass& cls, const platform::Value& dictionary)
{
    return platform::Value(makeObject(cls, dictionary));
}

Ref<platform::Object> LPersistableObjectLoader::makeObject(
    const LPersistableClass& cls, const platform::Value& dictionary)
{
    // A stored version at or above the current one is read as it is.
    const platform::Value* version = findArchiveMarker(dictionary, "__version__");
    uint32_t storedVersion = version ? version->unsignedIntValue() : 0;
    platform::Value patched = dictionary;
    for (uint32_t version = storedVersion; version < cls.versionToPersist; ++version) {
        const LPersistablePatcher& patcher = cls.patchers[version];
        if (!patcher)
            continue;
        patched = patcher(std::move(patched));
        QV_ASSERT(patched.isDictionary(), "patch %u of %@ returned %s, not a dictionary", version,
            cls.classNameToPersist, platform::Value::typeName(patched.type()));
    }
    session();
    LPersistableObjectLoaderLevel level;
    LPersistableObjectLoader& loader = level.loader();
    loader.m_dictionary = std::move(patched);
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
    const platform::Value* entry = m_dictionary.find(key);
    return entry ? rebuildEntry(key, *entry) : platform::Value();
}

Ref<platform::Object> LPersistableObjectLoader::rebuiltObjectForKey(std::string_view key)
{
    const platform::Value* entry = m_dictionary.find(key);
    if (!entry)
        return {};
    // The common case, a persisted object, is made directly (not held in a Value first).
    if (entry->isDictionary() && !failed()) {
        if (const LPersistableClass* cls = persistedClassOf(*entry)) {
            Ref<platform::Object> object = makeObject(*cls, *entry);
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
        if (const LPersistableClass* cls = persistedClassOf(item))
            return makeObject(*cls, item);
    }
    bool changed = false;
    other = rebuild(item, changed);
    return {};
}

const platform::Value* LPersistableObjectLoader::arrayEntry(std::string_view key)
{
    const platform::Value* entry = m_dictionary.find(key);
    if (entry && !entry->isArray()) {
        failWrongKind(key, *entry, "an array");
        return nullptr;
    }
    return failed() ? nullptr : entry;
}

const platform::Value* LPersistableObjectLoader::dictionaryEntry(std::string_view key)
{
    const platform::Value* entry = m_dictionary.find(key);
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
    const platform::Value* entry = m_dictionary.find(key);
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
    const platform::Value* entry = m_dictionary.find(key);
    if (!entry)
        return platform::Value();
    platform::Value rebuilt = rebuildEntry(key, *entry);
    if (!rebuilt.isDictionary()) {
        failWrongKind(key, rebuilt.isNull() ? *entry : rebuilt, "a dictionary");
        return platform::Value();
    }
    return rebuilt;
}

const platform::Value& LPersistableObjectLoader::numberForKey(std::string_view key) const
{
    // get() gives the shared null for an absent key (and for a dictionary that is none).
    return m_dictionary.get(key);
}

const platform::Value& LPersistableObjectLoader::stringForKey(std::string_view key) const
{
    return m_dictionary.get(key);
}
