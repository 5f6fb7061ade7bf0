#pragma once

// The game's dynamic value: decoded JSON, archive trees, user-info dictionaries,
// property lists. Number kinds stay apart (signed, unsigned, floating, bool),
// because readers of saved games and definitions depend on them. Arrays,
// dictionaries, strings and data are shared by reference count and copied on
// write, so passing a large tree around costs nothing.
//
// Threads: copies of one Value may be read and dropped on several threads at
// once (the count is atomic); a write goes through one Value object, which
// must not be used by another thread meanwhile.

#include "platform/foundation/Object.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

class Value;
struct Error;
template <typename T> class Expected;
namespace detail {
struct ValueAccess;

// The element buffers of arrays and dictionaries. While the JSON reader builds a
// tree they are cut from the reading thread's document arena together with the
// tree's nodes (one malloc per array or dictionary was most of the reader's cost);
// everywhere else they come from the heap. A word before each buffer says which,
// so a buffer made while reading can grow, move and be freed like any other.
void* allocateElements(size_t bytes);
void releaseElements(void* elements, size_t bytes) noexcept;

template <typename T> struct ElementAllocator {
    using value_type = T;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using propagate_on_container_move_assignment = std::true_type;
    using is_always_equal = std::true_type;

    [[nodiscard]] T* allocate(size_t count)
    {
        if (count > (size_t(-1) >> 1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(allocateElements(count * sizeof(T)));
    }
    void deallocate(T* elements, size_t count) noexcept { releaseElements(elements, count * sizeof(T)); }
};

} // namespace detail
} // namespace platform

// std::vector<Value> and std::vector<Value::Entry> (below) keep their names, and
// every caller's code, but allocate through the functions above. Declared before
// anything can use the general std::allocator for them.
namespace std {
template <> class allocator<platform::Value> : public platform::detail::ElementAllocator<platform::Value> {
public:
    constexpr allocator() noexcept = default;
    template <typename U> constexpr allocator(const allocator<U>&) noexcept { }
    friend constexpr bool operator==(const allocator&, const allocator&) noexcept { return true; }
};
} // namespace std

namespace platform {

// A dictionary entry's key. Keys are nearly always short: up to 15 bytes are held in
// place (the key is two words, half a std::string), a longer one on the heap. It reads
// like a std::string_view and converts to one; `std::string(key)` makes a copy.
class DictionaryKey {
public:
    static constexpr size_t kInlineCapacity = 15;

    DictionaryKey() noexcept { clear(); }
    explicit DictionaryKey(std::string_view text)
    {
        if (text.size() <= kInlineCapacity) {
            clear();
            if (!text.empty())
                std::memcpy(m_bytes, text.data(), text.size());
            m_bytes[kMarkByte] = char(text.size());
        } else {
            makeLong(text);
        }
    }
    DictionaryKey(const DictionaryKey& other)
        : DictionaryKey(other.view())
    {
    }
    DictionaryKey(DictionaryKey&& other) noexcept
    {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.clear();
    }
    DictionaryKey& operator=(const DictionaryKey& other)
    {
        if (this != &other)
            *this = DictionaryKey(other);
        return *this;
    }
    DictionaryKey& operator=(DictionaryKey&& other) noexcept
    {
        if (this != &other) {
            releaseLong();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.clear();
        }
        return *this;
    }
    ~DictionaryKey() { releaseLong(); }

    size_t size() const noexcept { return isLong() ? longSize() : size_t(uint8_t(m_bytes[kMarkByte])); }
    size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* data() const noexcept { return isLong() ? longCharacters() : m_bytes; }
    std::string_view view() const noexcept { return { data(), size() }; }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }

    char operator[](size_t i) const noexcept { return data()[i]; }
    char front() const noexcept { return data()[0]; }
    char back() const noexcept { return data()[size() - 1]; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    bool starts_with(std::string_view prefix) const noexcept { return view().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const noexcept { return view().ends_with(suffix); }

    friend bool operator==(const DictionaryKey& a, const DictionaryKey& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const DictionaryKey& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const DictionaryKey& a, const char* b) noexcept { return a.view() == b; }
    friend bool operator==(const DictionaryKey& a, const std::string& b) noexcept { return a.view() == b; }
    friend auto operator<=>(const DictionaryKey& a, const DictionaryKey& b) noexcept { return a.view() <=> b.view(); }
    friend auto operator<=>(const DictionaryKey& a, std::string_view b) noexcept { return a.view() <=> b; }
    friend std::string operator+(std::string a, const DictionaryKey& b) { return std::move(a.append(b.view())); }
    friend std::string operator+(const DictionaryKey& a, std::string_view b)
    {
        std::string text;
        text.reserve(a.size() + b.size());
        return std::move(text.append(a.view()).append(b));
    }
    friend std::string operator+(const char* a, const DictionaryKey& b) { return std::string(a) + b; }

    // For readers that know `from` has 16 readable bytes even when the key is shorter:
    // makes a short key with two fixed-size loads instead of a copy of variable length.
    [[gnu::always_inline]] static void makeShortFromPadded(DictionaryKey* slot, const char* from, size_t size) noexcept
    {
        uint64_t low, high;
        std::memcpy(&low, from, 8);
        std::memcpy(&high, from + 8, 8);
        // Bytes past the key are cleared, so that equal keys are equal bytes.
        low &= size >= 8 ? ~uint64_t(0) : (uint64_t(1) << (size * 8)) - 1;
        high &= size <= 8 ? 0 : (uint64_t(1) << ((size - 8) * 8)) - 1;
        high |= uint64_t(size) << 56;
        auto* key = new (slot) DictionaryKey(Uninitialized {});
        std::memcpy(key->m_bytes, &low, 8);
        std::memcpy(key->m_bytes + 8, &high, 8);
    }
    // For readers that keep a long key's characters (`size` of them, below 4 GB) for as
    // long as the key lives: the key points at them and never frees them. A copy of the
    // key has characters of its own.
    static void makeBorrowedLong(DictionaryKey* slot, const char* characters, size_t size) noexcept
    {
        auto* key = new (slot) DictionaryKey(Uninitialized {});
        auto count = uint32_t(size);
        std::memcpy(key->m_bytes, &characters, sizeof characters);
        std::memcpy(key->m_bytes + 8, &count, sizeof count);
        key->m_bytes[12] = 0;
        key->m_bytes[13] = 0;
        key->m_bytes[kBorrowedByte] = 1;
        key->m_bytes[kMarkByte] = kLongMark;
    }

private:
    struct Uninitialized { };
    explicit DictionaryKey(Uninitialized) noexcept { }

    static constexpr size_t kMarkByte = 15;
    static constexpr size_t kBorrowedByte = 14; // of a long key: its characters are not its own
    static constexpr char kLongMark = char(0xFF);

    bool isLong() const noexcept { return m_bytes[kMarkByte] == kLongMark; }
    size_t longSize() const noexcept
    {
        uint32_t size;
        std::memcpy(&size, m_bytes + 8, sizeof size);
        return size;
    }
    char* longCharacters() const noexcept
    {
        char* characters;
        std::memcpy(&characters, m_bytes, sizeof characters);
        return characters;
    }
    void clear() noexcept { std::memset(m_bytes, 0, sizeof m_bytes); }
    void makeLong(std::string_view text);
    void releaseLong() noexcept
    {
        if (isLong() && !m_bytes[kBorrowedByte])
            delete[] longCharacters();
    }

    // Short: the characters, then zeros, and the size in the last byte. Long: a pointer
    // to the characters, their count (32 bits), zeros, whether they are borrowed, and
    // kLongMark in the last byte.
    alignas(8) char m_bytes[16];
};
static_assert(sizeof(DictionaryKey) == 16);

std::ostream& operator<<(std::ostream& out, const DictionaryKey& key);

// Seconds since 1970 (device or server time), kept apart from plain numbers.
struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
};

class Value {
public:
    enum class Type : uint8_t { Null, Bool, Int, UInt, Double, String, Data, Date, Array, Dictionary, Object };

    // Creation
    Value() noexcept = default;
    Value(std::nullptr_t) noexcept { }
    Value(bool v) noexcept;
    Value(int v) noexcept;
    Value(long v) noexcept;
    Value(long long v) noexcept;
    Value(unsigned v) noexcept;
    Value(unsigned long v) noexcept;
    Value(unsigned long long v) noexcept;
    Value(float v) noexcept;
    Value(double v) noexcept;
    Value(const char* v);
    Value(char* v)
        : Value(static_cast<const char*>(v))
    {
    }
    // Any other raw pointer would silently become a bool; hold objects as Ref<T>.
    template <typename T> Value(T*) = delete;
    Value(std::string_view v);
    Value(const std::string& v);
    Value(std::string&& v);
    Value(Date v) noexcept;
    // An object held by reference (user-info dictionaries carry models, nodes, ...).
    Value(Ref<Object> object) noexcept;
    template <typename T, typename = std::enable_if_t<std::is_base_of_v<Object, T>>>
    Value(const Ref<T>& object) noexcept
        : Value(Ref<Object>(object))
    {
    }
    static Value data(std::vector<uint8_t> bytes);
    static Value data(const void* bytes, size_t length);
    static Value array(std::vector<Value> items = {});
    // Keys keep their insertion order; a repeated key replaces the earlier value.
    static Value dictionary(std::initializer_list<std::pair<std::string_view, Value>> entries = {});

    Value(const Value& other) noexcept;
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value();

    // Kind
    Type type() const noexcept { return m_type; }
    bool isNull() const noexcept { return m_type == Type::Null; }
    bool isBool() const noexcept { return m_type == Type::Bool; }
    bool isNumber() const noexcept; // Bool, Int, UInt or Double
    bool isInteger() const noexcept { return m_type == Type::Int || m_type == Type::UInt; }
    bool isDouble() const noexcept { return m_type == Type::Double; }
    bool isString() const noexcept { return m_type == Type::String; }
    bool isData() const noexcept { return m_type == Type::Data; }
    bool isDate() const noexcept { return m_type == Type::Date; }
    bool isArray() const noexcept { return m_type == Type::Array; }
    bool isDictionary() const noexcept { return m_type == Type::Dictionary; }
    bool isObject() const noexcept { return m_type == Type::Object; }
    static const char* typeName(Type type);

    // Number readings with the platform's conversions:
    // - null, data, dates, arrays, dictionaries and objects read as 0 / false;
    // - integers out of a narrower type's range wrap as a C cast does;
    // - doubles convert to integers by truncation toward zero, saturating at the
    //   type's range (NaN reads 0, and true as a bool);
    // - text is parsed like the platform's text readers: leading blanks, an
    //   optional sign, then digits ("12abc" is 12, "abc" is 0). Integer readings
    //   stop at the first non-digit and saturate at the type's range (a negative
    //   text read as unsigned wraps, as strtoul does); the double reading also
    //   takes a fraction and an exponent ("-4.2e1x" is -42). boolValue is true
    //   when the first character after blanks, an optional sign and leading
    //   zeros is Y, y, T, t or a digit 1-9 ("YES", "true", "1", "007").
    bool boolValue() const noexcept;
    int32_t intValue() const noexcept;
    int64_t longLongValue() const noexcept;
    uint32_t unsignedIntValue() const noexcept;
    uint64_t unsignedLongLongValue() const noexcept;
    float floatValue() const noexcept;
    double doubleValue() const noexcept;

    // Text: the string itself; empty for every other kind.
    const std::string& stringValue() const noexcept;
    // The same characters as a view, which never makes a std::string (a parsed text
    // makes its std::string on first request); valid while this Value holds its text.
    std::string_view stringView() const noexcept;
    // Data: the bytes; empty for every other kind.
    const std::vector<uint8_t>& dataValue() const noexcept;
    Date dateValue() const noexcept;
    // Object: the held object; empty for every other kind.
    const Ref<Object>& objectValue() const noexcept;
    template <typename T> Ref<T> objectAs() const { return dynamicRefCast<T>(objectValue()); }

    // Arrays: reading out of range gives null. Mutating an array shared with
    // another Value first copies it. A null Value becomes an empty array on append.
    size_t size() const noexcept; // items of an array, entries of a dictionary, else 0
    bool empty() const noexcept { return size() == 0; }
    const Value& at(size_t index) const noexcept;
    const Value& operator[](size_t index) const noexcept { return at(index); }
    // Any integer index, so that v[0] is not taken for a null key; a negative
    // index reads null like any other out-of-range one.
    template <typename I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    const Value& operator[](I index) const noexcept
    {
        return at(static_cast<size_t>(index));
    }
    const std::vector<Value>& arrayItems() const noexcept; // empty for non-arrays
    std::vector<Value>& mutableArrayItems(); // converts null to an empty array
    void append(Value item);

    // Dictionaries: reading a missing key gives null. A null Value becomes an
    // empty dictionary on set.
    struct Entry;
    const Value& get(std::string_view key) const noexcept;
    const Value& operator[](std::string_view key) const noexcept { return get(key); }
    const Value& operator[](const char* key) const noexcept { return get(key); }
    const Value* find(std::string_view key) const noexcept;
    bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
    void set(std::string_view key, Value value);
    bool remove(std::string_view key);
    // Dotted path through nested dictionaries ("a.b.c"); null when any step is missing.
    const Value& valueForKeyPath(std::string_view path) const noexcept;
    const std::vector<Entry>& dictionaryEntries() const noexcept; // insertion order; empty for non-dictionaries
    std::vector<std::string> keys() const;

    // Deep equality. Numbers (bools included) compare by value across kinds
    // (true, 1, 1u and 1.0 are equal); dictionaries regardless of key order;
    // objects by identity.
    bool operator==(const Value& other) const noexcept;

    // A short readable form for logs ("%@"): JSON-like, objects by description.
    std::string description() const;

    // Internal storage; public so the JSON reader and writer can use it directly.
    struct Storage;

private:
    friend struct detail::ValueAccess;

    bool hasStorage() const noexcept { return m_type >= Type::String && m_type != Type::Date; }
    void releaseStorage() noexcept;
    Storage* mutableStorage(); // copies shared storage before a write

    Type m_type = Type::Null;
    union {
        bool m_bool;
        int64_t m_int = 0;
        uint64_t m_uint;
        double m_double; // Double, Date
        Storage* m_storage; // String, Data, Array, Dictionary, Object
    };
};

// The hot paths of building and dropping trees, inline.
inline Value::Value(bool v) noexcept
    : m_type(Type::Bool)
{
    m_bool = v;
}
inline Value::Value(int v) noexcept
    : m_type(Type::Int)
{
    m_int = v;
}
inline Value::Value(long v) noexcept
    : m_type(Type::Int)
{
    m_int = v;
}
inline Value::Value(long long v) noexcept
    : m_type(Type::Int)
{
    m_int = v;
}
inline Value::Value(unsigned v) noexcept
    : m_type(Type::UInt)
{
    m_uint = v;
}
inline Value::Value(unsigned long v) noexcept
    : m_type(Type::UInt)
{
    m_uint = v;
}
inline Value::Value(unsigned long long v) noexcept
    : m_type(Type::UInt)
{
    m_uint = v;
}
inline Value::Value(float v) noexcept
    : m_type(Type::Double)
{
    m_double = v;
}
inline Value::Value(double v) noexcept
    : m_type(Type::Double)
{
    m_double = v;
}
inline Value::Value(Value&& other) noexcept
    : m_type(other.m_type)
{
    m_uint = other.m_uint;
    other.m_type = Type::Null;
    other.m_uint = 0;
}
inline Value::~Value()
{
    if (hasStorage())
        releaseStorage();
}

// One key and its value, in a dictionary's insertion order.
struct Value::Entry {
    DictionaryKey key;
    Value value;
};

} // namespace platform

namespace std {
template <>
class allocator<platform::Value::Entry> : public platform::detail::ElementAllocator<platform::Value::Entry> {
public:
    constexpr allocator() noexcept = default;
    template <typename U> constexpr allocator(const allocator<U>&) noexcept { }
    friend constexpr bool operator==(const allocator&, const allocator&) noexcept { return true; }
};
} // namespace std

namespace platform {

std::string describeForFormat(const Value& value);

// JSON. The reader accepts one document (RFC 8259); a damaged document gives an
// Error ("JSONErrorDomain", JSONReadCorruptError), never a crash. Integers that fit int64
// read as Int, larger non-negative ones as UInt, everything with a fraction or exponent
// as Double. A text that could not be read for want of memory (or one of 4 GB or more)
// gives JSONReadOutOfMemoryError: nothing says the text is damaged, and the next one
// reads as if it had never been tried.
inline constexpr int64_t JSONReadCorruptError = 3840;
inline constexpr int64_t JSONReadOutOfMemoryError = 3841;
Expected<Value> parseJSON(std::string_view text);

namespace detail {
class DocumentArena;
}

// A JSON text read for one use (a save file loaded into models): the same tree as
// parseJSON's, read the same way, which lives exactly as long as the document and is
// freed all at once with it, without visiting its nodes. The tree is read only. A Value
// copied out of it holds a copy of its contents, which outlives the document; a
// reference into it (root(), an item, stringValue()) does not.
class JSONDocument {
public:
    JSONDocument(JSONDocument&& other) noexcept;
    JSONDocument& operator=(JSONDocument&& other) noexcept;
    ~JSONDocument();

    const Value& root() const noexcept { return m_root; }

private:
    friend Expected<JSONDocument> parseJSONDocument(std::string_view text);
    JSONDocument(std::unique_ptr<detail::DocumentArena> arena, Value root) noexcept;

    std::unique_ptr<detail::DocumentArena> m_arena; // outlives m_root
    Value m_root;
};
// Reads as parseJSON does, with the same errors.
Expected<JSONDocument> parseJSONDocument(std::string_view text);
// Whether the error is parseJSON's finding that the text itself is damaged (what a
// caller may set aside), not a failure of this run.
bool isDamagedJSON(const Error& error);

struct JSONWriteOptions {
    bool pretty = false; // two-space indentation, one entry per line
    bool sortKeys = false; // otherwise insertion order
};
// Doubles print in the shortest form that reads back to the same value; NaN and
// infinities (which JSON cannot hold) print as null; data prints as Base64 text,
// dates as seconds since 1970, objects as their description text.
std::string toJSON(const Value& value, const JSONWriteOptions& options = {});

} // namespace platform
