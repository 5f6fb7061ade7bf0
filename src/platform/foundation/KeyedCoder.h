#pragma once

// Keyed archives: a graph of objects written into bytes and made again from them.
//
// An object that can be archived conforms to `Coding`: it writes what it holds under
// keys of its own choosing, and a new object of its class (made by name through the
// class runtime, so the class must be declared and registered) reads the same keys
// back. Plain values (text, numbers, data) go under keys as they are; objects and
// arrays of objects go as references, so an object met twice is written once and
// read back as one object: shared elements keep their identity, and a cycle ends.
//
// The bytes are a binary property list of one dictionary:
//   "$archiver": "QVKeyedArchiver", "$version": 1,
//   "$top": { "root": reference },
//   "$objects": [ "$null", record, record, ... ]
// where a reference is the index of a record in "$objects" (0, "$null": no object)
// and a record is { "$class": class name, "$values": { key: value },
// "$objects": { key: reference }, "$arrays": { key: [reference, ...] } }.
//
// Reading takes outside bytes: every reference is checked, and a class that is
// unknown, cannot be made or cannot be archived, a record that is not one, too deep a
// nesting of objects, or an object refusing what it reads fails the whole reading
// with an error. Writing an object that cannot be archived fails the writing.

#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

inline constexpr const char* KeyedArchiveErrorDomain = "KeyedArchiveErrorDomain";
enum KeyedArchiveError : int64_t {
    KeyedArchiveReadCorruptError = 4864, // the bytes are not an archive this reader can use
    KeyedArchiveInvalidValueError = 4866, // an object that cannot be archived was met
};

class KeyedArchiver;
class KeyedUnarchiver;

class Coding {
public:
    virtual ~Coding() = default;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
    // Fills a newly made object; false when what the decoder holds cannot make one.
    virtual bool initWithCoder(KeyedUnarchiver& decoder) = 0;
};

class KeyedArchiver {
public:
    static Expected<std::vector<uint8_t>> archivedDataWithRootObject(const Object& root);

    // Into the object being written
    void encodeValue_forKey(const Value& value, std::string_view key);
    void encodeObject_forKey(const Object* object, std::string_view key); // null: no object
    void encodeArray_forKey(const std::vector<Ref<Object>>& objects, std::string_view key);

private:
    KeyedArchiver() = default;
    uint64_t referenceTo(const Object* object);
    Value& record();

    std::vector<Value> m_objects;
    std::unordered_map<const Object*, uint64_t> m_references;
    std::vector<uint64_t> m_writing; // the records being written, innermost last
    std::optional<Error> m_error;
};

class KeyedUnarchiver {
public:
    static constexpr uint32_t kMaximumDepth = 256;

    static Expected<Ref<Object>> unarchiveObjectWithData(std::span<const uint8_t> bytes);

    // From the object being read
    bool containsValueForKey(std::string_view key) const;
    // Null when the key holds no plain value.
    Value decodeValueForKey(std::string_view key) const;
    // Null when the key holds no object.
    Ref<Object> decodeObjectForKey(std::string_view key);
    // None when the key holds no array (an empty array is an array).
    std::optional<std::vector<Ref<Object>>> decodeArrayForKey(std::string_view key);

private:
    explicit KeyedUnarchiver(Value archive);
    Ref<Object> objectAt(const Value& reference);
    const Value& record() const;
    void fail(std::string reason);

    Value m_archive;
    std::vector<Ref<Object>> m_made; // by reference; empty until made
    std::vector<uint64_t> m_reading; // the records being read, innermost last
    std::optional<Error> m_error;
};

} // namespace platform
