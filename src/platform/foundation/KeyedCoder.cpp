/*
 * Turns a graph of objects into numbered records and back, recursing from the root in both
 * directions. While archiving, each object's encodeWithCoder calls back into the encode methods,
 * which number further objects through referenceTo; unarchiving mirrors this with initWithCoder,
 * the decode methods and objectAt. A stack of record indexes tells the callbacks which record they
 * work on, so they may be used only inside those two calls. Both sides enter an object in their
 * table before its contents are handled, which is what ends cycles. The first error is kept and
 * stops further objects from being handled.
 */
#include "platform/foundation/KeyedCoder.h"

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/Class.h"

#include <utility>

namespace platform {

namespace {

constexpr const char* kArchiverName = "QVKeyedArchiver";
// The reader compares for equality, so raising this makes it refuse archives already written with
// 1.
constexpr int64_t kArchiveVersion = 1;

Error archiveError(int64_t code, std::string reason)
{
    return Error(KeyedArchiveErrorDomain, code, Value::dictionary({ { "NSLocalizedDescription", std::move(reason) } }));
}

// Sets a key of a part of a record ("$values", "$objects", "$arrays"), made on its first key.
void setInRecord(Value& record, std::string_view part, std::string_view key, Value value)
{
    Value entries = record.contains(part) ? record[part] : Value::dictionary();
    entries.set(key, std::move(value));
    record.set(part, std::move(entries));
}

} // namespace

// Writing

Expected<std::vector<uint8_t>> KeyedArchiver::archivedDataWithRootObject(const Object& root)
{
    KeyedArchiver archiver;
    // Takes index 0, so that 0 can mean no object and the root gets 1. A root A holding B and a
    // link back to itself gives "$null", A, B, with references 1 for A and 2 for B.
    archiver.m_objects.emplace_back("$null");
    const uint64_t reference = archiver.referenceTo(&root);
    if (archiver.m_error)
        return *archiver.m_error;
    Value archive = Value::dictionary({
        { "$archiver", kArchiverName },
        { "$version", kArchiveVersion },
        { "$top", Value::dictionary({ { "root", reference } }) },
        { "$objects", Value::array(std::move(archiver.m_objects)) },
    });
    return binaryPropertyListFromValue(archive);
}

uint64_t KeyedArchiver::referenceTo(const Object* object)
{
    if (!object || m_error)
        return 0;
    // Identity is the address, not equality: two equal objects get two records. Objects must stay
    // alive until the archive is finished, or another made at the same address would be taken for
    // the first.
    if (auto found = m_references.find(object); found != m_references.end())
        return found->second;
    const auto* coding = dynamic_cast<const Coding*>(object);
    const Class& objectClass = classOf(*object);
    // Only the class name is stored, so looking that name up must lead back to this very class and
    // it must be able to create objects; otherwise the reader could not make the object again.
    if (!coding || !objectClass.canCreate() || Class::named(objectClass.name()) != &objectClass) {
        m_error = archiveError(
            KeyedArchiveInvalidValueError, "an object of class " + objectClass.name() + " cannot be archived");
        return 0;
    }
    const uint64_t reference = m_objects.size();
    // Must come before encodeWithCoder: an object reached again through its own contents then
    // finds its number here instead of recursing without end.
    m_references.emplace(object, reference);
    m_objects.push_back(Value::dictionary({ { "$class", objectClass.name() } }));
    // An index is kept rather than a pointer, because nested objects append to m_objects and may
    // move its elements.
    m_writing.push_back(reference);
    coding->encodeWithCoder(*this);
    m_writing.pop_back();
    return reference;
}

Value& KeyedArchiver::record()
{
    QV_ASSERT(!m_writing.empty(), "KeyedArchiver: no object is being written");
    return m_objects[m_writing.back()];
}

void KeyedArchiver::encodeValue_forKey(const Value& value, std::string_view key)
{
    // A value that wraps an object is filed under "$objects", so it is read back with
    // decodeObjectForKey, not decodeValueForKey.
    if (value.isObject()) {
        encodeObject_forKey(value.objectValue().get(), key);
        return;
    }
    setInRecord(record(), "$values", key, value);
}

void KeyedArchiver::encodeObject_forKey(const Object* object, std::string_view key)
{
    // The number is fetched before record() is called: referenceTo can grow m_objects, which would
    // leave an earlier record reference dangling.
    const uint64_t reference = referenceTo(object);
    setInRecord(record(), "$objects", key, reference);
}

void KeyedArchiver::encodeArray_forKey(const std::vector<Ref<Object>>& objects, std::string_view key)
{
    std::vector<Value> references;
    references.reserve(objects.size());
    for (const Ref<Object>& object : objects)
        references.emplace_back(referenceTo(object.get()));
    setInRecord(record(), "$arrays", key, Value::array(std::move(references)));
}

// Reading

KeyedUnarchiver::KeyedUnarchiver(Value archive)
    : m_archive(std::move(archive))
{
    // One slot for each record, "$null" included, so a reference indexes both tables alike.
    m_made.resize(m_archive["$objects"].size());
}

Expected<Ref<Object>> KeyedUnarchiver::unarchiveObjectWithData(std::span<const uint8_t> bytes)
{
    Expected<Value> read = valueFromBinaryPropertyList(bytes);
    if (!read)
        return archiveError(
            KeyedArchiveReadCorruptError, "not a keyed archive: " + read.error().localizedDescription());
    const Value& archive = *read;
    if (!archive.isDictionary() || archive["$archiver"].stringView() != kArchiverName
        || !archive["$version"].isInteger() || archive["$version"].longLongValue() != kArchiveVersion
        || !archive["$objects"].isArray() || !archive["$top"].isDictionary())
        return archiveError(KeyedArchiveReadCorruptError, "not a keyed archive of this version");
    KeyedUnarchiver unarchiver(archive);
    Ref<Object> root = unarchiver.objectAt(archive["$top"]["root"]);
    if (unarchiver.m_error)
        return *unarchiver.m_error;
    // A root reference of 0 yields null without setting m_error, so it needs an error of its own.
    if (!root)
        return archiveError(KeyedArchiveReadCorruptError, "the archive has no root object");
    return root;
}

void KeyedUnarchiver::fail(std::string reason)
{
    // The innermost cause is reported: the refusals of the enclosing objects that follow it do not
    // replace it.
    if (!m_error)
        m_error = archiveError(KeyedArchiveReadCorruptError, std::move(reason));
}

Ref<Object> KeyedUnarchiver::objectAt(const Value& reference)
{
    if (m_error)
        return nullptr;
    // With "$null" and two records, 0 to 2 are accepted; 3, a negative number or a value that is
    // no integer fails.
    if (!reference.isInteger() || reference.unsignedLongLongValue() >= m_made.size()
        || (reference.type() == Value::Type::Int && reference.longLongValue() < 0)) {
        fail("a reference outside the archive's objects");
        return nullptr;
    }
    const uint64_t index = reference.unsignedLongLongValue();
    if (index == 0)
        return nullptr;
    // In a cycle this may be an object whose initWithCoder is still running, so an initWithCoder
    // must not count on the objects it decodes being filled already.
    if (m_made[index])
        return m_made[index];
    // Bounds the recursion: a chain of 256 new objects is read and the 257th fails. Objects
    // already made return above and do not count.
    if (m_reading.size() >= kMaximumDepth) {
        fail("objects nested too deeply");
        return nullptr;
    }
    const Value& entry = m_archive["$objects"][index];
    const Class* objectClass
        = entry.isDictionary() && entry["$class"].isString() ? Class::named(entry["$class"].stringView()) : nullptr;
    Ref<Object> object = objectClass && objectClass->canCreate() ? objectClass->create() : nullptr;
    auto* coding = dynamic_cast<Coding*>(object.get());
    if (!coding) {
        fail("an object of an unknown class or one that cannot be archived");
        return nullptr;
    }
    // Stored before initWithCoder, so that a reference back to this record finds the object
    // instead of making a second one.
    m_made[index] = object;
    m_reading.push_back(index);
    const bool filled = coding->initWithCoder(*this);
    m_reading.pop_back();
    if (!filled)
        fail("an object of class " + objectClass->name() + " refused what the archive holds");
    // A failure in a nested object also makes this one null, even if its own initWithCoder
    // returned true.
    return m_error ? nullptr : object;
}

const Value& KeyedUnarchiver::record() const
{
    QV_ASSERT(!m_reading.empty(), "KeyedUnarchiver: no object is being read");
    return m_archive["$objects"][m_reading.back()];
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const
{
    const Value& entry = record();
    // A key written with a null object counts as present, since its reference 0 is stored, though
    // decodeObjectForKey gives null for it.
    return entry["$values"].contains(key) || entry["$objects"].contains(key) || entry["$arrays"].contains(key);
}

Value KeyedUnarchiver::decodeValueForKey(std::string_view key) const
{
    return record()["$values"][key];
}

Ref<Object> KeyedUnarchiver::decodeObjectForKey(std::string_view key)
{
    const Value* reference = record()["$objects"].find(key);
    return reference ? objectAt(*reference) : nullptr;
}

std::optional<std::vector<Ref<Object>>> KeyedUnarchiver::decodeArrayForKey(std::string_view key)
{
    const Value* references = record()["$arrays"].find(key);
    if (!references || !references->isArray())
        return std::nullopt;
    std::vector<Ref<Object>> objects;
    objects.reserve(references->size());
    for (const Value& reference : references->arrayItems()) {
        Ref<Object> object = objectAt(reference);
        // Reference 0 is accepted under a key of its own but not inside an array, where it fails
        // the whole reading.
        if (!object) {
            fail("an array holding no object");
            return std::nullopt;
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

} // namespace platform
