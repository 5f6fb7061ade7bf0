#include "base/core/LPersistableObjectArchiver.h"

#include "base/core/ArchiveTree.h"
#include "base/core/LPersistableObject.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/JSONStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>
#include <vector>

#include <optional>
#include <utility>

namespace {

// A value the persisting class should never have handed over: our own bug.
[[noreturn]] void unsupported(const std::string& className)
{
    platform::assertionFailed(
        __FILE__, __LINE__, "archivable value", platform::stringWithFormat("Unsupported value type: %@", className));
}

// Archivers are reused per nesting level on each thread: a saved game persists
// thousands of objects, and an object's archiver is done before the next object
// at its level starts. One that someone kept is left to them.
class ArchiverLevel {
public:
    ArchiverLevel()
    {
        if (s_pool.size() <= s_level)
            s_pool.resize(s_level + 1);
        Ref<LPersistableObjectArchiver>& slot = s_pool[s_level];
        if (!slot || slot->retainCount() != 1)
            slot = makeRef<LPersistableObjectArchiver>();
        m_archiver = slot;
        ++s_level;
    }
    ~ArchiverLevel() { --s_level; }
    ArchiverLevel(const ArchiverLevel&) = delete;
    ArchiverLevel& operator=(const ArchiverLevel&) = delete;

    LPersistableObjectArchiver& archiver() { return *m_archiver; }

private:
    static thread_local std::vector<Ref<LPersistableObjectArchiver>> s_pool;
    static thread_local size_t s_level;
    Ref<LPersistableObjectArchiver> m_archiver;
};

thread_local std::vector<Ref<LPersistableObjectArchiver>> ArchiverLevel::s_pool;
thread_local size_t ArchiverLevel::s_level = 0;

// The persistable side of an object in the graph, or null. A cast across from Object
// to LPersistableObject searches the class's type information every time, and a big
// saved game has tens of thousands of objects; the distance between the two parts is
// the same for every object of one class, so the search runs once per class and thread.
LPersistableObject* persistableOf(platform::Object& object)
{
    constexpr ptrdiff_t kNotPersistable = PTRDIFF_MIN;
    struct Known {
        const std::type_info* type;
        ptrdiff_t offset;
    };
    static thread_local std::vector<Known> known;
    const std::type_info* type = &typeid(object);
    char* base = reinterpret_cast<char*>(&object);
    for (const Known& k : known) {
        if (k.type == type)
            return k.offset == kNotPersistable ? nullptr : reinterpret_cast<LPersistableObject*>(base + k.offset);
    }
    auto* persistable = dynamic_cast<LPersistableObject*>(&object);
    known.push_back({ type, persistable ? reinterpret_cast<char*>(persistable) - base : kNotPersistable });
    return persistable;
}

// An object wrote a key twice (the tree keeps the last value at the first place):
// the text is then made from the tree instead.
struct RepeatedArchiveKey { };

// A cheap fingerprint of a key: its length and its first and last eight bytes. Two
// keys of one object that share it only cost the text its shortcut.
uint64_t archiveKeyHash(std::string_view key)
{
    uint64_t head = 0;
    uint64_t tail = 0;
    if (key.size() >= 8) {
        std::memcpy(&head, key.data(), 8);
        std::memcpy(&tail, key.data() + key.size() - 8, 8);
    } else if (!key.empty()) {
        std::memcpy(&head, key.data(), key.size());
    }
    return (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ key.size();
}

} // namespace

platform::Value LPersistableObjectArchiver::archiveObject(const Ref<platform::Object>& object)
{
    LPersistableObject* persistable = persistableOf(*object);
    if (!persistable)
        unsupported(platform::classOf(*object).name());
    ArchiverLevel level;
    LPersistableObjectArchiver& archiver = level.archiver();
    archiver.m_dict = platform::Value();
    persistable->persist(archiver);
    // Taken, not shared, so adding the markers does not copy it.
    platform::Value dictionary = std::move(archiver.m_dict);
    const LPersistableClass& cls = persistable->persistableClass();
    dictionary.set("__class__", cls.classNameToPersist);
    if (cls.versionToPersist != 0)
        dictionary.set("__version__", cls.versionToPersist);
    return dictionary;
}

platform::Value LPersistableObjectArchiver::archive(const platform::Value& value, bool& changed)
{
    return ArchiveTree::map(
        value, changed, archive,
        [](const platform::Value& dictionary, bool& c) { return ArchiveTree::mapDictionary(dictionary, c, archive); },
        [](const platform::Value& other, bool& c) {
            if (!other.isObject())
                unsupported(ArchiveTree::platformClassName(other));
            c = true;
            return archiveObject(other.objectValue());
        });
}

void LPersistableObjectArchiver::streamObject(const Ref<platform::Object>& object, platform::JSONStream& out)
{
    LPersistableObject* persistable = persistableOf(*object);
    if (!persistable)
        unsupported(platform::classOf(*object).name());
    ArchiverLevel level;
    LPersistableObjectArchiver& archiver = level.archiver();
    archiver.m_dict = platform::Value();
    archiver.m_stream = &out;
    archiver.m_streamedKeys.clear();
    archiver.m_streamedKeyBits = 0;
    out.beginObject();
    try {
        persistable->persist(archiver);
        const LPersistableClass& cls = persistable->persistableClass();
        archiver.streamKey("__class__");
        out.string(cls.classNameToPersist);
        if (cls.versionToPersist != 0) {
            archiver.streamKey("__version__");
            out.value(platform::Value(cls.versionToPersist));
        }
    } catch (...) {
        archiver.m_stream = nullptr;
        throw;
    }
    archiver.m_stream = nullptr;
    out.endObject();
}

void LPersistableObjectArchiver::streamArchived(const platform::Value& value, platform::JSONStream& out)
{
    switch (value.type()) {
    case platform::Value::Type::Bool:
    case platform::Value::Type::Int:
    case platform::Value::Type::UInt:
    case platform::Value::Type::Double:
    case platform::Value::Type::String:
        out.value(value);
        return;
    case platform::Value::Type::Array:
        out.beginArray();
        for (const platform::Value& item : value.arrayItems())
            streamArchived(item, out);
        out.endArray();
        return;
    case platform::Value::Type::Dictionary:
        // A dictionary's keys are unique already.
        out.beginObject();
        for (const platform::Value::Entry& entry : value.dictionaryEntries()) {
            out.key(entry.key);
            streamArchived(entry.value, out);
        }
        out.endObject();
        return;
    case platform::Value::Type::Object:
        streamObject(value.objectValue(), out);
        return;
    default:
        unsupported(ArchiveTree::platformClassName(value));
    }
}

void LPersistableObjectArchiver::streamKey(std::string_view key)
{
    uint64_t hash = archiveKeyHash(key);
    // Objects write a dozen keys or so: one bit per fingerprint tells most new keys
    // apart, and only the others are looked for among the fingerprints so far.
    uint64_t bit = uint64_t(1) << (hash >> 58);
    if ((m_streamedKeyBits & bit)
        && std::find(m_streamedKeys.begin(), m_streamedKeys.end(), hash) != m_streamedKeys.end())
        throw RepeatedArchiveKey {};
    m_streamedKeyBits |= bit;
    m_streamedKeys.push_back(hash);
    m_stream->key(key);
}

std::string LPersistableObjectArchiver::persistJSON(const platform::Value& root)
{
    if (root.isNull())
        unsupported("(null)");
    try {
        platform::JSONStream out;
        streamArchived(root, out);
        return out.text();
    } catch (const RepeatedArchiveKey&) {
        return platform::toJSON(persist(root));
    }
}

platform::Value LPersistableObjectArchiver::persist(const platform::Value& root)
{
    return makeRef<LPersistableObjectArchiver>()->persistRootObject(root);
}

platform::Value LPersistableObjectArchiver::persistRootObject(const platform::Value& root)
{
    if (root.isNull())
        unsupported("(null)");
    bool changed = false;
    m_dict = archive(root, changed);
    return m_dict;
}

void LPersistableObjectArchiver::setObject_forKey(const platform::Value& value, std::string_view key)
{
    setObject_forKey_required(value, key, true);
}

void LPersistableObjectArchiver::setObject_forKey_required(
    const platform::Value& value, std::string_view key, bool required)
{
    if (value.isNull()) {
        if (required)
            unsupported("(null)");
        return;
    }
    storeArchived(value, key);
}

void LPersistableObjectArchiver::setArray_forKey(const platform::Value& value, std::string_view key)
{
    setObject_forKey(value, key);
}

void LPersistableObjectArchiver::setDictionary_forKey(const platform::Value& value, std::string_view key)
{
    setObject_forKey(value, key);
}

void LPersistableObjectArchiver::setNumber_forKey(const platform::Value& number, std::string_view key)
{
    QV_ASSERT(number.isNumber(), "setNumber_forKey \"%s\" needs a number, not %s", key,
        platform::Value::typeName(number.type()));
    if (m_stream) {
        streamKey(key);
        m_stream->value(number);
        return;
    }
    m_dict.set(key, number);
}

void LPersistableObjectArchiver::setString_forKey(const platform::Value& text, std::string_view key)
{
    QV_ASSERT(
        text.isString(), "setString_forKey \"%s\" needs a text, not %s", key, platform::Value::typeName(text.type()));
    if (m_stream) {
        streamKey(key);
        m_stream->value(text);
        return;
    }
    m_dict.set(key, text);
}

void LPersistableObjectArchiver::setText_forKey(std::string_view text, std::string_view key)
{
    if (m_stream) {
        streamKey(key);
        m_stream->string(text);
        return;
    }
    m_dict.set(key, platform::Value(text));
}

void LPersistableObjectArchiver::beginStreamedArray(std::string_view key)
{
    streamKey(key);
    m_stream->beginArray();
}

void LPersistableObjectArchiver::streamArrayItem(const Ref<platform::Object>& object)
{
    if (!object) {
        streamArchived(platform::Value(), *m_stream); // refused as an array of values refuses it
        return;
    }
    streamObject(object, *m_stream);
}

void LPersistableObjectArchiver::endStreamedArray()
{
    m_stream->endArray();
}

void LPersistableObjectArchiver::storeArchived(const platform::Value& value, std::string_view key)
{
    if (m_stream) {
        streamKey(key);
        streamArchived(value, *m_stream);
        return;
    }
    bool changed = false;
    m_dict.set(key, archive(value, changed));
}
