/*
 * Holds one value of any plain kind: small kinds sit in the object itself, larger ones in a
 * counted storage node that copies share until one of them is written to. A node lives on the
 * heap, in a shared arena chunk freed when its last node goes, or in a document's own arena, which
 * frees everything together. Nodes of a document are read only and not counted, so copying or
 * changing such a value first clones the node to the heap. Dictionaries keep their entries in
 * insertion order and find keys through a hint, a filter, and then a scan or a hash index built on
 * demand. Readers may build that index or a string from several threads at once; writers need the
 * node to themselves.
 */
#include "platform/foundation/Value.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/ValueStorage.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <stdexcept>
#include <sys/random.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#else
// Without AddressSanitizer the macros still evaluate their arguments, so callers need no
// conditionals of their own and their variables count as used.
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace platform {

using detail::ArrayStorage;
using detail::DataStorage;
using detail::DictionaryStorage;
using detail::ObjectStorage;
using detail::StringStorage;

namespace {

// The one null that get(), at() and valueForKeyPath() refer to when there is nothing to return, so
// their references stay valid.
const Value& nullValue() noexcept
{
    static const Value value {};
    return value;
}

// The characters of a String value (the caller checked the type), without making its std::string.
std::string_view textView(const Value& value) noexcept
{
    return static_cast<const StringStorage*>(detail::ValueAccess::storage(value))->view();
}

// The kinds whose payload is a pointer to a node. Copying, releasing and comparing depend on this
// answer, and a kind listed here also needs its case in destroyStorage() and cloneStorage().
bool usesStorage(Value::Type type) noexcept
{
    switch (type) {
    case Value::Type::String:
    case Value::Type::Data:
    case Value::Type::Array:
    case Value::Type::Dictionary:
    case Value::Type::Object:
        return true;
    default:
        return false;
    }
}

// A heap node is simply deleted. An arena node did not come from new, so its destructor is run by
// hand and its bytes go back to the chunk.
template <typename T> void destroy(Value::Storage* storage) noexcept
{
    T* node = static_cast<T*>(storage);
    if (node->home == Value::Storage::kHeap) {
        delete node;
        return;
    }
    node->~T();
    detail::DocumentArena::release(node, sizeof(T));
}

void destroyStorage(Value::Type type, Value::Storage* storage) noexcept
{
    // A document's nodes go with their document, all at once.
    if (storage->home == Value::Storage::kDocument)
        return;
    switch (type) {
    case Value::Type::String: {
        auto* node = static_cast<StringStorage*>(storage);
        if (node->isPlain()) {
            delete static_cast<detail::PlainStringStorage*>(node);
            break;
        }
        // The size is worked out from the node's own fields, so it has to be read before the
        // destructor runs.
        size_t size = node->arenaSize();
        node->~StringStorage();
        detail::DocumentArena::release(node, size);
        break;
    }
    case Value::Type::Data:
        destroy<DataStorage>(storage);
        break;
    case Value::Type::Array:
        destroy<ArrayStorage>(storage);
        break;
    case Value::Type::Dictionary:
        destroy<DictionaryStorage>(storage);
        break;
    case Value::Type::Object:
        destroy<ObjectStorage>(storage);
        break;
    default:
        break;
    }
}

// Makes a heap node with a single reference. The copy is shallow: nested values are copied as
// Values, which share counted storage, so cloning an array of big arrays does not copy the inner
// ones.
Value::Storage* cloneStorage(Value::Type type, const Value::Storage* storage)
{
    switch (type) {
    case Value::Type::String: {
        // The two string layouts both come out as a plain heap string, so a clone never depends on
        // an arena.
        return new detail::PlainStringStorage(std::string(static_cast<const StringStorage*>(storage)->view()));
    }
    case Value::Type::Data: {
        auto* copy = new DataStorage;
        copy->bytes = static_cast<const DataStorage*>(storage)->bytes;
        return copy;
    }
    case Value::Type::Array: {
        auto* copy = new ArrayStorage;
        copy->items = static_cast<const ArrayStorage*>(storage)->items;
        return copy;
    }
    case Value::Type::Dictionary: {
        return new DictionaryStorage(*static_cast<const DictionaryStorage*>(storage));
    }
    case Value::Type::Object: {
        auto* copy = new ObjectStorage;
        copy->object = static_cast<const ObjectStorage*>(storage)->object;
        return copy;
    }
    default:
        return nullptr;
    }
}

// A copy of a document's node that outlives the document: its contents, on the heap (the
// copies of its items copy theirs in turn). Out of memory here ends the process, as any
// allocation failure does where a Value is copied.
Value::Storage* copyOfDocumentNode(Value::Type type, const Value::Storage* storage) noexcept
{
    return cloneStorage(type, storage);
}

// ---- Text readings -------------------------------------------------------

bool isBlank(char c) noexcept
{
    // The blanks of the C locale, spelled out so that the process's locale cannot change how a
    // text reads.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

struct LeadingInteger {
    bool negative = false;
    uint64_t magnitude = 0; // saturated at UINT64_MAX
};

// Leading blanks, an optional sign, then digits; anything after is ignored.
LeadingInteger parseLeadingInteger(std::string_view text) noexcept
{
    LeadingInteger result;
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // A sign without digits is allowed and leaves the magnitude at 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        result.negative = text[i++] == '-';
    for (; i < text.size() && isDigit(text[i]); ++i) {
        uint64_t digit = uint64_t(text[i] - '0');
        // Asks before multiplying whether the result would overflow. At 1844674407370955161 a next
        // digit 5 gives exactly the maximum and passes, while with 6 the limit becomes
        // 1844674407370955160 and the result saturates.
        if (result.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
            result.magnitude = std::numeric_limits<uint64_t>::max();
            break;
        }
        result.magnitude = result.magnitude * 10 + digit;
    }
    return result;
}

// Fits the parsed number into the target type. Positive numbers stop at its maximum: "5000000000"
// as int32_t gives 2147483647.
template <typename I> I saturate(const LeadingInteger& n) noexcept
{
    using Limits = std::numeric_limits<I>;
    if (!n.negative)
        return n.magnitude > uint64_t(Limits::max()) ? Limits::max() : I(n.magnitude);
    if constexpr (std::is_signed_v<I>) {
        // The negative side reaches one further than the positive, for example 2147483648 for
        // int32_t. Testing against the limit first also avoids negating a magnitude that int64_t
        // cannot hold.
        uint64_t limit = uint64_t(Limits::max()) + 1;
        return n.magnitude >= limit ? Limits::min() : I(-int64_t(n.magnitude));
    } else {
        // A negative text read as unsigned wraps, as strtoul does.
        int64_t s = saturate<int64_t>(n);
        // "-1" read as uint32_t becomes -1 as int64_t, then all ones, and keeps its low 32 bits:
        // 4294967295.
        return I(uint64_t(s));
    }
}

// Leading blanks, then [sign] digits [. digits] [e [sign] digits]; "" reads 0.
double parseLeadingDouble(std::string_view text) noexcept
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // The number is handed over without its sign, since from_chars does not accept a plus; the
    // sign is put back at the end.
    size_t start = i;
    // These counts estimate the size of the number. They are used only when it does not fit a
    // double, to tell too large from too small.
    long significantIntegerDigits = 0;
    bool seenNonZero = false;
    long leadingFractionZeros = 0;
    size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
        seenNonZero |= text[i] != '0';
        // Counting begins at the first digit that is not zero, so "007" counts one digit.
        significantIntegerDigits += seenNonZero;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i, ++digits) {
            if (!seenNonZero && text[i] == '0')
                ++leadingFractionZeros;
            seenNonZero |= text[i] != '0';
        }
    }
    // Texts such as "." or "-" hold no digit and read as plain 0.
    if (digits == 0)
        return 0;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Looks ahead with a second index: the exponent belongs to the number only if a digit
        // follows, so "5e" and "5e+" read as 5.
        size_t j = i + 1;
        bool negativeExponent = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            negativeExponent = text[j++] == '-';
        if (j < text.size() && isDigit(text[j])) {
            // The cap keeps the sum from overflowing on endless digits. It affects only the size
            // estimate, as from_chars reads the exponent from the text itself.
            for (; j < text.size() && isDigit(text[j]); ++j)
                exponent = std::min(exponent * 10 + (text[j] - '0'), 100000L);
            if (negativeExponent)
                exponent = -exponent;
            i = j;
        }
    }
    double value = 0;
    auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    (void)end;
    // from_chars reports too large and too small alike and leaves the value untouched, so the case
    // is decided here. "1e400" gives 400 + 1, above zero, and becomes infinity; "0.001e-400" gives
    // -400 - 2 and becomes 0.
    if (error == std::errc::result_out_of_range) {
        if (!seenNonZero)
            value = 0;
        else {
            long magnitude
                = exponent + (significantIntegerDigits > 0 ? significantIntegerDigits : -leadingFractionZeros);
            value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    } else if (error != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

// True when the first non-blank, after an optional sign and leading zeros, is
// Y, y, T, t or a digit 1-9.
bool parseTextBool(std::string_view text) noexcept
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Leading zeros decide nothing: "007" is true by its 7, while "0" and "00x" are false.
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i == text.size())
        return false;
    char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Truncation toward zero, saturating at the type's range; NaN reads 0.
template <typename I> I saturateDouble(double d) noexcept
{
    using Limits = std::numeric_limits<I>;
    // Converting NaN to an integer is undefined, and it would pass each of the comparisons below
    // unnoticed.
    if (std::isnan(d))
        return 0;
    // The first whole number past the type's maximum (a power of two, so exact).
    constexpr double upper = std::is_signed_v<I> ? -double(Limits::min()) : 2.0 * double(I(1) << (sizeof(I) * 8 - 1));
    // Compares with the first value out of range instead of the maximum, because the largest
    // int64_t is not exact as a double. For int32_t the bound is 2147483648, so 2147483647.9 still
    // truncates normally.
    if (d >= upper)
        return Limits::max();
    if constexpr (std::is_signed_v<I>) {
        if (d < double(Limits::min()))
            return Limits::min();
    } else {
        // Values between -1 and 0 truncate to 0 by themselves, so only -1 and below need catching
        // before the conversion.
        if (d <= -1.0)
            return 0;
    }
    return I(d);
}

} // namespace

// ---- Creation ---------------------------------------------------------------

Value::Value(const char* v)
{
    // A null pointer makes a null value, not an empty string.
    if (v)
        *this = Value(std::string_view(v));
}
Value::Value(std::string_view v)
    : m_type(Type::String)
{
    m_storage = new detail::PlainStringStorage(std::string(v));
}
Value::Value(const std::string& v)
    : Value(std::string_view(v))
{
}
Value::Value(std::string&& v)
    : m_type(Type::String)
{
    m_storage = new detail::PlainStringStorage(std::move(v));
}
Value::Value(Date v) noexcept
    : m_type(Type::Date)
{
    m_double = v.secondsSince1970;
}
Value::Value(Ref<Object> object) noexcept
{
    // An empty Ref likewise becomes null, so a value of kind Object always starts out with an
    // object.
    if (!object)
        return;
    auto* storage = new ObjectStorage;
    storage->object = std::move(object);
    m_type = Type::Object;
    m_storage = storage;
}

Value Value::data(std::vector<uint8_t> bytes)
{
    auto* storage = new DataStorage;
    storage->bytes = std::move(bytes);
    // adopt() takes over the node's first reference, so the count is not raised here.
    return detail::ValueAccess::adopt(Type::Data, storage);
}

Value Value::data(const void* bytes, size_t length)
{
    auto* begin = static_cast<const uint8_t*>(bytes);
    // The bytes are copied, and the caller's buffer may go away afterwards.
    return data(std::vector<uint8_t>(begin, begin + length));
}

Value Value::array(std::vector<Value> items)
{
    auto* storage = new ArrayStorage;
    storage->items = std::move(items);
    return detail::ValueAccess::adopt(Type::Array, storage);
}

Value Value::dictionary(std::initializer_list<std::pair<std::string_view, Value>> entries)
{
    auto* storage = new DictionaryStorage;
    // The result owns the node before it is filled, so an allocation failure part way frees it.
    Value result = detail::ValueAccess::adopt(Type::Dictionary, storage);
    storage->entries.reserve(entries.size());
    // Goes through setValue(), so a key given twice keeps its first place and its last value. The
    // list's elements are const, which is why each value is copied.
    for (const auto& [key, value] : entries)
        storage->setValue(key, Value(value));
    return result;
}

Value::Value(const Value& other) noexcept
    : m_type(other.m_type)
{
    // Copies the payload's bits whichever kind they are, a node pointer included; the pointer then
    // still needs a reference or a clone.
    m_uint = other.m_uint;
    // The source holds a reference during the copy, so the count cannot reach zero here and a
    // relaxed increment is enough.
    if (usesStorage(m_type)) {
        if (m_storage->home == Storage::kDocument) [[unlikely]]
            m_storage = copyOfDocumentNode(m_type, m_storage);
        else
            m_storage->refCount.fetch_add(1, std::memory_order_relaxed);
    }
}

Value& Value::operator=(const Value& other) noexcept
{
    if (this != &other) {
        // The copy takes its own reference before the old payload is released, so assigning an
        // element of this very value to it works.
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept
{
    if (this != &other) {
        // Take the other's payload first: it may live inside our own storage
        // (v = std::move(v.mutableArrayItems()[0])).
        Type type = other.m_type;
        uint64_t payload = other.m_uint;
        // The source is emptied before anything is released. If it sits inside our own storage,
        // its destructor then has nothing left to free.
        other.m_type = Type::Null;
        other.m_uint = 0;
        releaseStorage();
        m_type = type;
        m_uint = payload;
    }
    return *this;
}

void Value::releaseStorage() noexcept
{
    // Document nodes are skipped because their arena frees them and they carry no count. For the
    // others, whoever takes the count from 1 to 0 destroys the node.
    if (usesStorage(m_type) && m_storage->home != Storage::kDocument
        && m_storage->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        destroyStorage(m_type, m_storage);
    // Ends as null, so a second call does nothing.
    m_type = Type::Null;
    m_uint = 0;
}

// Every change to a node goes through here: it returns one that only this value uses, cloning it
// first if needed. References taken from the value earlier may afterwards point at the old node.
Value::Storage* Value::mutableStorage()
{
    // The acquire pairs with the release of other owners dropping their count,
    // so their last reads happen before this write.
    if (m_storage->home == Storage::kDocument) {
        // A document's tree is read only: the write goes to a copy.
        m_storage = cloneStorage(m_type, m_storage);
    } else if (m_storage->refCount.load(std::memory_order_acquire) != 1) {
        // Cloned while our reference is still held, so the source cannot vanish during the copy,
        // and a failed allocation leaves the value as it was.
        Storage* copy = cloneStorage(m_type, m_storage);
        // The other owners may have let go since the count was read. This is then the last
        // reference, and the old node has to be destroyed here.
        if (m_storage->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroyStorage(m_type, m_storage);
        m_storage = copy;
    }
    return m_storage;
}

// ---- Kind -------------------------------------------------------------------

bool Value::isNumber() const noexcept
{
    // A bool counts as a number, so code that treats the two differently must ask about the bool
    // first.
    return m_type == Type::Bool || m_type == Type::Int || m_type == Type::UInt || m_type == Type::Double;
}

const char* Value::typeName(Type type)
{
    switch (type) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return "bool";
    case Type::Int:
        return "int";
    case Type::UInt:
        return "uint";
    case Type::Double:
        return "double";
    case Type::String:
        return "string";
    case Type::Data:
        return "data";
    case Type::Date:
        return "date";
    case Type::Array:
        return "array";
    case Type::Dictionary:
        return "dictionary";
    case Type::Object:
        return "object";
    }
    return "unknown";
}

// ---- Number readings ---------------------------------------------------------

bool Value::boolValue() const noexcept
{
    switch (m_type) {
    case Type::Bool:
        return m_bool;
    case Type::Int:
    case Type::UInt:
        // Signed and unsigned integers share the same 64 bits, and either is zero only when all of
        // them are.
        return m_uint != 0;
    case Type::Double:
        return m_double != 0;
    case Type::String:
        return parseTextBool(textView(*this));
    default:
        return false;
    }
}

int32_t Value::intValue() const noexcept
{
    switch (m_type) {
    case Type::Double:
        return saturateDouble<int32_t>(m_double);
    case Type::String:
        return saturate<int32_t>(parseLeadingInteger(textView(*this)));
    default:
        // An integer keeps its low 32 bits instead of saturating as doubles and texts do:
        // 4294967297 reads as 1.
        return int32_t(longLongValue());
    }
}

int64_t Value::longLongValue() const noexcept
{
    switch (m_type) {
    case Type::Bool:
        return m_bool ? 1 : 0;
    case Type::Int:
        return m_int;
    case Type::UInt:
        // Values above the signed maximum wrap, so 18446744073709551615 reads as -1.
        return int64_t(m_uint);
    case Type::Double:
        return saturateDouble<int64_t>(m_double);
    case Type::String:
        return saturate<int64_t>(parseLeadingInteger(textView(*this)));
    default:
        return 0;
    }
}

uint32_t Value::unsignedIntValue() const noexcept
{
    switch (m_type) {
    case Type::Double:
        return saturateDouble<uint32_t>(m_double);
    case Type::String:
        return saturate<uint32_t>(parseLeadingInteger(textView(*this)));
    default:
        return uint32_t(unsignedLongLongValue());
    }
}

uint64_t Value::unsignedLongLongValue() const noexcept
{
    switch (m_type) {
    case Type::Bool:
        return m_bool ? 1 : 0;
    case Type::Int:
        // A negative integer wraps, -1 giving 18446744073709551615, whereas a negative double of
        // -1 or below reads as 0.
        return uint64_t(m_int);
    case Type::UInt:
        return m_uint;
    case Type::Double:
        return saturateDouble<uint64_t>(m_double);
    case Type::String:
        return saturate<uint64_t>(parseLeadingInteger(textView(*this)));
    default:
        return 0;
    }
}

float Value::floatValue() const noexcept
{
    return float(doubleValue());
}

double Value::doubleValue() const noexcept
{
    switch (m_type) {
    case Type::Bool:
        return m_bool ? 1 : 0;
    case Type::Int:
        // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
        return double(m_int);
    case Type::UInt:
        return double(m_uint);
    case Type::Double:
        return m_double;
    case Type::String:
        return parseLeadingDouble(textView(*this));
    default:
        return 0;
    }
}

// ---- Other readings -------------------------------------------------------------

const std::string& Value::stringValue() const noexcept
{
    static const std::string empty;
    // For a string kept in an arena this may build a std::string on the first call; stringView()
    // reads the characters without doing so.
    return m_type == Type::String ? static_cast<const StringStorage*>(m_storage)->string() : empty;
}

std::string_view Value::stringView() const noexcept
{
    return m_type == Type::String ? static_cast<const StringStorage*>(m_storage)->view() : std::string_view();
}

const std::vector<uint8_t>& Value::dataValue() const noexcept
{
    static const std::vector<uint8_t> empty;
    return m_type == Type::Data ? static_cast<const DataStorage*>(m_storage)->bytes : empty;
}

Date Value::dateValue() const noexcept
{
    return m_type == Type::Date ? Date { m_double } : Date {};
}

const Ref<Object>& Value::objectValue() const noexcept
{
    // A shared empty Ref, so the function can return a reference for the other kinds too.
    static const Ref<Object> none;
    return m_type == Type::Object ? static_cast<const ObjectStorage*>(m_storage)->object : none;
}

// ---- Arrays ---------------------------------------------------------------------

size_t Value::size() const noexcept
{
    if (m_type == Type::Array)
        return static_cast<const ArrayStorage*>(m_storage)->items.size();
    if (m_type == Type::Dictionary)
        return static_cast<const DictionaryStorage*>(m_storage)->entries.size();
    // Other kinds have no elements, and that includes the characters of a string or the bytes of
    // data.
    return 0;
}

const Value& Value::at(size_t index) const noexcept
{
    const auto& items = arrayItems();
    // An index past the end gives null, and so does each index on a value that is not an array.
    return index < items.size() ? items[index] : nullValue();
}

const std::vector<Value>& Value::arrayItems() const noexcept
{
    static const std::vector<Value> empty;
    return m_type == Type::Array ? static_cast<const ArrayStorage*>(m_storage)->items : empty;
}

std::vector<Value>& Value::mutableArrayItems()
{
    // A null value turns into an empty array on its first change; other kinds are a caller's
    // mistake and hit the assertion.
    if (m_type == Type::Null)
        *this = array();
    QV_ASSERT(m_type == Type::Array, "mutating a %s value as an array", typeName(m_type));
    return static_cast<ArrayStorage*>(mutableStorage())->items;
}

void Value::append(Value item)
{
    // The item is taken by value, so appending an array to itself is fine: the extra reference
    // makes mutableStorage() clone the node first, and the array never contains itself.
    mutableArrayItems().push_back(std::move(item));
}

// ---- Dictionaries -------------------------------------------------------------------

const Value& Value::get(std::string_view key) const noexcept
{
    const Value* found = find(key);
    // A missing key and a key that holds null look the same here; find() tells them apart.
    return found ? *found : nullValue();
}

const Value* Value::find(std::string_view key) const noexcept
{
    if (m_type != Type::Dictionary)
        return nullptr;
    auto* storage = static_cast<const DictionaryStorage*>(m_storage);
    ptrdiff_t index = storage->indexOf(key);
    // Points into the entry list, so it is good only until the dictionary changes.
    return index < 0 ? nullptr : &storage->entries[size_t(index)].value;
}

void Value::set(std::string_view key, Value value)
{
    if (m_type == Type::Null)
        *this = dictionary();
    QV_ASSERT(m_type == Type::Dictionary, "setting key \"%s\" on a %s value", std::string(key), typeName(m_type));
    static_cast<DictionaryStorage*>(mutableStorage())->setValue(key, std::move(value));
}

bool Value::remove(std::string_view key)
{
    // Looks first, so that removing an absent key neither clones a shared node nor trips over a
    // value that is not a dictionary.
    if (!contains(key))
        return false;
    return static_cast<DictionaryStorage*>(mutableStorage())->removeKey(key);
}

const Value& Value::valueForKeyPath(std::string_view path) const noexcept
{
    const Value* current = this;
    while (true) {
        // Takes one step per dot: "a.b" looks up "a", then "b" in the result. A key that itself
        // contains a dot cannot be reached this way.
        size_t dot = path.find('.');
        // find() returns null on anything but a dictionary, so a path that runs through a number
        // or an array ends as null. Without a dot left, substr() takes the whole rest.
        current = current->find(path.substr(0, dot));
        if (!current)
            return nullValue();
        if (dot == std::string_view::npos)
            return *current;
        path.remove_prefix(dot + 1);
    }
}

const std::vector<Value::Entry>& Value::dictionaryEntries() const noexcept
{
    static const std::vector<Entry> empty;
    return m_type == Type::Dictionary ? static_cast<const DictionaryStorage*>(m_storage)->entries : empty;
}

std::vector<std::string> Value::keys() const
{
    std::vector<std::string> result;
    result.reserve(size());
    for (const Entry& entry : dictionaryEntries())
        result.emplace_back(entry.key);
    return result;
}

// ---- Equality and description ----------------------------------------------------------

namespace {

// Compares by mathematical value across the number kinds, so true equals 1 and 1 equals 1.0.
bool numbersEqual(const Value& a, const Value& b) noexcept
{
    using Type = Value::Type;
    auto integral = [](const Value& v) { return v.type() != Type::Double; };
    if (integral(a) && integral(b)) {
        // Int -1 and the largest UInt have the same bits, so the signs must agree as well.
        bool aNegative = a.type() == Type::Int && a.longLongValue() < 0;
        bool bNegative = b.type() == Type::Int && b.longLongValue() < 0;
        return aNegative == bNegative && a.unsignedLongLongValue() == b.unsignedLongLongValue();
    }
    if (!integral(a) && !integral(b))
        return a.doubleValue() == b.doubleValue();
    const Value& d = integral(a) ? b : a;
    const Value& i = integral(a) ? a : b;
    double x = d.doubleValue();
    // A fraction equals no integer. NaN also leaves here, since it differs from itself.
    if (x != std::trunc(x))
        return false;
    // The range is tested first because casting a double outside it is undefined; infinity fails
    // that test too. Comparing as integers is exact: 9007199254740993 differs from
    // 9007199254740992.0, though as doubles they would be equal.
    if (i.type() == Type::Int)
        return x >= -0x1p63 && x < 0x1p63 && int64_t(x) == i.longLongValue();
    return x >= 0 && x < 0x1p64 && uint64_t(x) == i.unsignedLongLongValue();
}

} // namespace

bool Value::operator==(const Value& other) const noexcept
{
    if (isNumber() && other.isNumber())
        return numbersEqual(*this, other);
    if (m_type != other.m_type)
        return false;
    // A shared node is equal without walking its contents. This also makes a container that holds
    // NaN equal to its own copies.
    if (usesStorage(m_type) && m_storage == other.m_storage)
        return true;
    switch (m_type) {
    case Type::Null:
        return true;
    case Type::Date:
        return m_double == other.m_double;
    case Type::String:
        return textView(*this) == textView(other);
    case Type::Data:
        return dataValue() == other.dataValue();
    case Type::Array:
        return arrayItems() == other.arrayItems();
    case Type::Dictionary: {
        // With equal sizes and no repeated keys, finding each of our entries on the other side is
        // enough; the reverse need not be checked.
        if (size() != other.size())
            return false;
        // Order does not matter for equality, only keys and values.
        for (const Entry& entry : dictionaryEntries()) {
            const Value* theirs = other.find(entry.key);
            if (!theirs || !(*theirs == entry.value))
                return false;
        }
        return true;
    }
    case Type::Object:
        return objectValue() == other.objectValue();
    default:
        return false;
    }
}

std::string Value::description() const
{
    return toJSON(*this);
}

std::string describeForFormat(const Value& value)
{
    // Text at the top level appears bare, while strings inside an array or dictionary keep their
    // JSON quotes.
    return value.isString() ? std::string(textView(value)) : value.description();
}

// ---- Dictionary storage -------------------------------------------------------------

namespace detail {

// ---- Document arena ------------------------------------------------------------------

namespace {

// Chunks are aligned to their own size, which must stay a power of two for the mask in chunkOf()
// to work.
constexpr size_t kChunkSize = size_t(64) << 10;
// A fresh chunk is charged with this many references up front, so the owning
// thread counts its allocations without atomics; retiring the chunk returns
// the unused part of the charge.
constexpr int64_t kPrecharge = int64_t(1) << 40;

// The header at the start of each chunk. Its alignment also makes the first node begin at a
// multiple of 16.
struct alignas(16) Chunk {
    std::atomic<int64_t> live { kPrecharge };
    DocumentArena* owner = nullptr; // the document's own arena; null in a shared one
};

Chunk* chunkOf(const void* node) noexcept
{
    // Clears the low 16 bits: a node at 0x7f12345678 belongs to the chunk at 0x7f12340000. It
    // holds only for addresses inside a chunk, not for heap nodes or the separate big blocks.
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(node) & ~(kChunkSize - 1));
}

// In a document's own arena, a request bigger than this gets a block of its own (nodes
// never do: they stay in chunks, where ownerOf finds their document).
constexpr size_t kOwnBlockAbove = kChunkSize / 4;

void dropReferences(Chunk* chunk, int64_t count) noexcept
{
    // fetch_sub returns the count from before, so equality means nothing is left. The ordering
    // makes other threads' last uses of their nodes happen before the free.
    if (chunk->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        chunk->~Chunk();
        ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkSize);
        std::free(chunk);
    }
}

} // namespace

// One arena per thread, so handing out memory needs no lock; nodes may still be released from
// another thread through the chunk's atomic count.
DocumentArena& DocumentArena::forThisThread()
{
    thread_local DocumentArena arena;
    return arena;
}

void DocumentArena::retire() noexcept
{
    // Turns the advance charge into the true count. With 3 nodes handed out it drops kPrecharge -
    // 3, leaving those not yet released; if all are gone already, the chunk is freed right here.
    if (m_chunk)
        dropReferences(static_cast<Chunk*>(m_chunk), kPrecharge - m_allocated);
    m_chunk = nullptr;
    m_next = m_end = nullptr;
}

void* DocumentArena::allocateSlowly(size_t size)
{
    if (m_owned && size > kOwnBlockAbove) {
        // Room in the list is made before the block is allocated, so recording it cannot throw and
        // leak it.
        m_bigBlocks.reserve(m_bigBlocks.size() + 1);
        void* block = std::malloc(size);
        if (!block)
            throw std::bad_alloc();
        m_bigBlocks.push_back(block);
        return block;
    }
    // Whatever was left of the current chunk stays unused. The request must fit in a new chunk
    // beside its header, since it is not checked again.
    openChunk();
    void* node = m_next;
    m_next += size;
    ++m_allocated;
    unpoison(node, size);
    return node;
}

DocumentArena& DocumentArena::ownerOf(const void* node) noexcept
{
    // Valid only for nodes in the chunks of a document's own arena; the owner is null in a shared
    // chunk.
    return *chunkOf(node)->owner;
}

void DocumentArena::notePartOf(Value::Type type, Value::Storage* node) noexcept
{
    try {
        // Readers on several threads may each make an index or a string for the same document, so
        // the list needs its lock.
        std::lock_guard lock(m_partsMutex);
        m_parts.emplace_back(type, node);
    } catch (...) {
        // Out of memory: the part stays until the process ends.
    }
}

void DocumentArena::freeOwned() noexcept
{
    // Document nodes do not get their destructors run, so the heap pieces they made are freed one
    // by one from this list. It must happen before the chunks go, because the nodes themselves lie
    // in them.
    for (auto [type, node] : m_parts) {
        if (type == Value::Type::Dictionary) {
            static_cast<DictionaryStorage*>(node)->dropIndex();
        } else if (auto* text = static_cast<StringStorage*>(node); text->isPlain()) {
            delete static_cast<PlainStringStorage*>(text); // a huge text, kept on the heap
        } else {
            text->dropMadeString();
        }
    }
    for (void* chunk : m_blocks) {
        ASAN_UNPOISON_MEMORY_REGION(chunk, kChunkSize);
        std::free(chunk);
    }
    for (void* block : m_bigBlocks)
        std::free(block);
}

void DocumentArena::openChunk()
{
    // A document's arena keeps each chunk until the end and reserves its place first, so that
    // recording it cannot fail. A shared arena lets go of its old chunk, which then lives as long
    // as its nodes.
    if (m_owned)
        m_blocks.reserve(m_blocks.size() + 1);
    else
        retire();
    // The alignment equals the size, which is what chunkOf() depends on.
    void* memory = std::aligned_alloc(kChunkSize, kChunkSize);
    if (!memory)
        throw std::bad_alloc();
    m_chunk = new (memory) Chunk;
    if (m_owned) {
        static_cast<Chunk*>(m_chunk)->owner = this;
        m_blocks.push_back(memory);
    }
    m_next = static_cast<char*>(memory) + sizeof(Chunk);
    m_end = static_cast<char*>(memory) + kChunkSize;
    m_allocated = 0;
    // The free part is off limits under AddressSanitizer until allocation unpoisons it piece by
    // piece.
    ASAN_POISON_MEMORY_REGION(m_next, size_t(m_end - m_next));
}

void DocumentArena::unpoison(void* node, size_t size) noexcept
{
    ASAN_UNPOISON_MEMORY_REGION(node, size);
}

// May run on any thread. The bytes are not handed out again; the chunk is freed when its last node
// is released. Sizes are rounded up to 8, so 13 bytes poison 16.
void DocumentArena::release(void* node, size_t size) noexcept
{
    // Poisoned, so a use after free still shows under AddressSanitizer.
    ASAN_POISON_MEMORY_REGION(node, (size + 7) & ~size_t(7));
    dropReferences(chunkOf(node), 1);
}

// ---- Element buffers ----------------------------------------------------------------

namespace {

// The arena that element buffers made on this thread come from; null sends them to the heap.
thread_local DocumentArena* t_elementArena = nullptr;

// Bigger buffers go to the heap even while reading: a chunk stays small, and a huge
// array does not pin one.
constexpr size_t kArenaElementsLimit = 4096;
// A word with one of these tags stands in front of each buffer, so it can be released correctly
// whichever thread does it and whatever arena is set by then.
constexpr uint64_t kHeapElements = 0x51564845;
constexpr uint64_t kArenaElements = 0x51564145;
constexpr uint64_t kDocumentElements = 0x51564445;

} // namespace

// Remembers the arena set before, so these scopes can nest. They must end in reverse order, on the
// thread that opened them.
ElementsFromArena::ElementsFromArena(DocumentArena& arena) noexcept
    : m_previous(t_elementArena)
{
    t_elementArena = &arena;
}

ElementsFromArena::~ElementsFromArena()
{
    t_elementArena = m_previous;
}

void* allocateElements(size_t bytes)
{
    uint64_t* tag;
    // A document's own arena takes buffers of any size, because it can give big ones a block of
    // their own; a shared one takes only small ones.
    if (DocumentArena* arena = t_elementArena; arena && (bytes <= kArenaElementsLimit || arena->owned())) {
        tag = static_cast<uint64_t*>(arena->allocate(bytes + sizeof(uint64_t)));
        *tag = arena->owned() ? kDocumentElements : kArenaElements;
    } else {
        tag = static_cast<uint64_t*>(::operator new(bytes + sizeof(uint64_t)));
        *tag = kHeapElements;
    }
    // The caller gets the address just past the tag, 8 bytes into the allocation.
    return tag + 1;
}

void releaseElements(void* elements, size_t bytes) noexcept
{
    // Steps back to the tag, so the pointer must be exactly the one allocateElements() returned.
    uint64_t* tag = static_cast<uint64_t*>(elements) - 1;
    if (*tag == kDocumentElements)
        return; // freed with its document
    if (*tag == kArenaElements) {
        // The byte count must match the one asked for at allocation, with the tag's 8 bytes added
        // again.
        DocumentArena::release(tag, bytes + sizeof(uint64_t));
        return;
    }
    ::operator delete(tag);
}

} // namespace detail

void DictionaryKey::makeLong(std::string_view text)
{
    // The size is stored in 32 bits, and a longer key would be cut without this check.
    if (text.size() > UINT32_MAX)
        throw std::length_error("dictionary key too long");
    char* characters = new char[text.size() + 1];
    std::memcpy(characters, text.data(), text.size());
    characters[text.size()] = 0;
    auto size = uint32_t(text.size());
    // The pointer fills bytes 0 to 7, the size 8 to 11, then three zeros and the mark. memcpy is
    // used because the key is an array of plain bytes, not fields.
    std::memcpy(m_bytes, &characters, sizeof characters);
    std::memcpy(m_bytes + 8, &size, sizeof size);
    std::memset(m_bytes + 12, 0, 3);
    m_bytes[kMarkByte] = kLongMark;
}

std::ostream& operator<<(std::ostream& out, const DictionaryKey& key)
{
    return out << key.view();
}

namespace detail {

const std::string& StringStorage::makeString() const noexcept
{
    auto* text = new std::string(characters(), length);
    const std::string* expected = nullptr;
    // Several readers may get here together. One publishes its string; for the others the exchange
    // fails and puts the published pointer in expected, so all return the same object.
    if (made.compare_exchange_strong(expected, text, std::memory_order_acq_rel, std::memory_order_acquire)) {
        // Only the winner registers the node, so the document frees the string exactly once.
        if (home == kDocument)
            DocumentArena::ownerOf(this).notePartOf(Value::Type::String, const_cast<StringStorage*>(this));
        return *text;
    }
    // Another thread made it first.
    delete text;
    return *expected;
}

namespace {

// The secret of the key hash, drawn from the system's random source the first time a
// key is hashed: keys that land in one slot of the hash tables can then not be worked
// out ahead of a run, so a text of many keys costs the reader linear time whoever wrote it.
struct KeyHashSecret {
    uint64_t k0 = 0;
    uint64_t k1 = 0;
};

KeyHashSecret drawKeyHashSecret() noexcept
{
    uint8_t bytes[16] = {};
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so it is called
    // until all 16 are there.
    while (got < sizeof bytes) {
        ssize_t read = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (read > 0)
            got += size_t(read);
        else if (read < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    KeyHashSecret secret;
    if (got == sizeof bytes) {
        std::memcpy(&secret.k0, bytes, 8);
        std::memcpy(&secret.k1, bytes + 8, 8);
        return secret;
    }
    // No random source (a sandbox without getrandom): the clock, the process and where
    // this process was loaded, which at least differ from run to run.
    uint64_t ticks = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t wall = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    secret.k0 = ticks * 0x9e3779b97f4a7c15ull ^ uint64_t(::getpid());
    secret.k1 = wall * 0xbf58476d1ce4e5b9ull ^ uint64_t(reinterpret_cast<uintptr_t>(&drawKeyHashSecret));
    return secret;
}

const KeyHashSecret& keyHashSecret() noexcept
{
    // Drawn once, with threads that race for it waiting. It must not change afterwards, since the
    // indexes store hashes made with it; and as it differs between runs, a hash has no meaning in
    // a file.
    static const KeyHashSecret secret = drawKeyHashSecret();
    return secret;
}

inline uint64_t rotateLeft(uint64_t x, int bits) noexcept
{
    // Works for 1 to 63 bits; with 0 the second shift would be by 64, which is undefined.
    return (x << bits) | (x >> (64 - bits));
}

// The four words of SipHash's state. The order of the steps in a round is fixed by the algorithm,
// and later steps use what earlier ones changed.
struct SipState {
    uint64_t v0, v1, v2, v3;

    inline void round() noexcept
    {
        v0 += v1;
        v1 = rotateLeft(v1, 13);
        v1 ^= v0;
        v0 = rotateLeft(v0, 32);
        v2 += v3;
        v3 = rotateLeft(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotateLeft(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotateLeft(v1, 17);
        v1 ^= v2;
        v2 = rotateLeft(v2, 32);
    }
    inline void absorb(uint64_t word) noexcept
    {
        v3 ^= word;
        round();
        v0 ^= word;
    }
};

} // namespace

uint32_t hashKey(std::string_view key) noexcept
{
    // SipHash-1-3 under the process's secret, folded to 32 bits: one round per 8 bytes
    // (keys are short), and no way to choose keys that collide without the secret.
    const KeyHashSecret& secret = keyHashSecret();
    SipState state { secret.k0 ^ 0x736f6d6570736575ull, secret.k1 ^ 0x646f72616e646f6dull,
        secret.k0 ^ 0x6c7967656e657261ull, secret.k1 ^ 0x7465646279746573ull };
    const char* at = key.data();
    size_t left = key.size();
    for (; left >= 8; at += 8, left -= 8) {
        uint64_t word;
        // Copied instead of read through a cast pointer, since a key may start at any address.
        std::memcpy(&word, at, 8);
        state.absorb(word);
    }
    // The last word holds the length in its top byte and the 0 to 7 bytes left over below it. For
    // "abc" that is 3 in the top byte and 0x636261 at the bottom, so keys that differ only in
    // trailing zeros still give different words.
    uint64_t last = uint64_t(key.size()) << 56;
    for (size_t i = 0; i < left; ++i)
        last |= uint64_t(static_cast<unsigned char>(at[i])) << (8 * i);
    state.absorb(last);
    state.v2 ^= 0xff;
    state.round();
    state.round();
    state.round();
    uint64_t h = state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
    // Mixes the upper half into the lower one, so all 64 bits have a say in the 32 that are kept.
    return uint32_t(h ^ (h >> 32));
}

namespace {

// Powers of two, so that a mask can replace a division, and at least twice the entries: 20 entries
// need 40 slots and get 64. The free slots are what ends a probe for an absent key.
size_t indexCapacityFor(size_t entries)
{
    size_t capacity = 32;
    while (capacity < entries * 2)
        capacity *= 2;
    return capacity;
}

} // namespace

// Builds the index on the first lookup that wants it, although the dictionary is const. The
// finished table is published in one atomic step, so other readers see either nothing or all of
// it.
const DictionaryStorage::Index* DictionaryStorage::indexForLookup() const noexcept
{
    if (Index* existing = index.load(std::memory_order_acquire))
        return existing;
    Index* built;
    try {
        // Position 0 marks an empty slot, so entries are numbered from 1 in the index.
        built = new Index(indexCapacityFor(entries.size()), Slot { 0, 0 });
    } catch (...) {
        return nullptr; // out of memory: the caller scans instead
    }
    for (size_t i = 0; i < entries.size(); ++i)
        insertIntoIndex(*built, entries, hashKey(entries[i].key), uint32_t(i + 1));
    Index* expected = nullptr;
    if (index.compare_exchange_strong(expected, built, std::memory_order_acq_rel, std::memory_order_acquire)) {
        // The index is on the heap while the node is in the document's arena, which has to be told
        // to free it.
        if (home == kDocument)
            DocumentArena::ownerOf(this).notePartOf(Value::Type::Dictionary, const_cast<DictionaryStorage*>(this));
        return built;
    }
    delete built; // another reader published the same index first
    return expected;
}

void DictionaryStorage::dropIndex() noexcept
{
    // Called by code that is changing or freeing the node. No reader may be using the index at
    // that moment, as it is deleted at once.
    delete index.exchange(nullptr, std::memory_order_acq_rel);
}

namespace {

// Whether `size` bytes at `a` and `b` are equal, in loads of fixed size that overlap
// at the ends rather than a call to memcmp: keys are short, and the loaders of a saved
// game compare hundreds of thousands of them.
[[gnu::always_inline]] inline bool sameBytes(const char* a, const char* b, size_t size) noexcept
{
    auto word = [](const char* p) {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    auto half = [](const char* p) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    // For 11 bytes the loop compares 0 to 7 and the final load 3 to 10; the overlap does no harm.
    // For exactly 8 the loop does not run and the final load covers them all.
    if (size >= 8) {
        for (size_t i = 0; i + 8 < size; i += 8) {
            if (word(a + i) != word(b + i))
                return false;
        }
        return word(a + size - 8) == word(b + size - 8);
    }
    // For 6 bytes the two loads cover 0 to 3 and 2 to 5, and neither reads outside the key.
    if (size >= 4)
        return half(a) == half(b) && half(a + size - 4) == half(b + size - 4);
    // Up to three bytes: the first, middle and last cover them all.
    return size == 0 || (a[0] == b[0] && a[size / 2] == b[size / 2] && a[size - 1] == b[size - 1]);
}

// A key of at most DictionaryKey::kInlineCapacity bytes as a DictionaryKey holds it in
// place (the characters, zeros, the size in the last byte), as two words: a scan then
// compares each candidate in two loads, its size included. A long key's last byte is a
// mark no size equals, so it never matches.
struct ShortKeyImage {
    uint64_t low = 0;
    uint64_t high = 0;

    explicit ShortKeyImage(std::string_view key) noexcept
    {
        const char* p = key.data();
        size_t n = key.size();
        if (n >= 8) {
            std::memcpy(&low, p, 8);
            if (n > 8) {
                // For 11 bytes this loads bytes 3 to 10, and the shift by 40 bits drops 3 to 7,
                // which low holds already. Bytes 8 to 10 remain, with zeros above them, and
                // nothing past the key's end is read.
                uint64_t tail;
                std::memcpy(&tail, p + n - 8, 8);
                high = tail >> ((16 - n) * 8);
            }
        } else if (n >= 4) {
            uint32_t head, tail;
            std::memcpy(&head, p, 4);
            std::memcpy(&tail, p + n - 4, 4);
            // For 6 bytes the tail holds bytes 2 to 5 and is shifted by 16 bits into place. Bytes
            // 2 and 3 are set twice to the same value, which the OR leaves alone.
            low = uint64_t(head) | uint64_t(tail) << ((n - 4) * 8);
        } else {
            for (size_t i = 0; i < n; ++i)
                low |= uint64_t(uint8_t(p[i])) << (i * 8);
        }
        // On a little-endian machine the top byte of this word is the last of the 16, where a key
        // stored in place keeps its size.
        high |= uint64_t(n) << 56;
    }

    bool matches(const DictionaryKey& candidate) const noexcept
    {
        uint64_t words[2];
        std::memcpy(words, static_cast<const void*>(&candidate), sizeof words);
        return words[0] == low && words[1] == high;
    }
};
// matches() reads a key as exactly two words, so a change of the key's size must stop the build.
static_assert(sizeof(DictionaryKey) == 2 * sizeof(uint64_t));

bool keyMatches(const DictionaryKey& candidate, std::string_view key) noexcept
{
    // Lengths first: most keys of a record differ in length, and comparing a string
    // with a view would compare bytes before lengths.
    return candidate.size() == key.size() && sameBytes(candidate.data(), key.data(), key.size());
}

} // namespace

ptrdiff_t DictionaryStorage::indexOf(std::string_view key) const noexcept
{
    // Readers of a record mostly ask for its keys in the order they were written: the
    // entry after the last hit is tried first, before the filter and the search.
    size_t count = entries.size();
    // The hint is only a guess, possibly left by another reader or from before a removal. It is
    // checked against the count and the key before use, so relaxed order will do.
    size_t start = scanHint.load(std::memory_order_relaxed);
    if (start < count && keyMatches(entries[start].key, key)) {
        scanHint.store(uint32_t(start + 1), std::memory_order_relaxed);
        return ptrdiff_t(start);
    }
    // Passes on which entry was tried; the count itself stands for none.
    return search(key, start < count ? start : count);
}

ptrdiff_t DictionaryStorage::search(std::string_view key, size_t tried) const noexcept
{
    // A clear bit proves the key was never added, while a set one proves nothing. Removal leaves
    // bits set, which costs a needless search but never a wrong answer.
    if (!(keyFilter & keyFilterBit(keyFingerprint(key))))
        return -1;
    size_t count = entries.size();
    // Small dictionaries are scanned, and so are large ones when there was no memory for the
    // index.
    const Index* slots = count < kIndexThreshold ? nullptr : indexForLookup();
    if (!slots) {
        // The scan goes on after the entry tried already (if any), round to it.
        auto next = [count](size_t i) { return i + 1 >= count ? 0 : i + 1; };
        // With 10 entries and number 3 tried, the scan takes 9 steps: 4 to 9, then 0 to 2. With
        // none tried it starts at 0 and takes 10; an empty dictionary takes none.
        size_t first = next(tried), steps = count - (tried < count);
        if (key.size() <= DictionaryKey::kInlineCapacity) {
            const ShortKeyImage probe(key);
            for (size_t step = 0, i = first; step < steps; ++step, i = next(i)) {
                if (probe.matches(entries[i].key)) {
                    scanHint.store(uint32_t(i + 1), std::memory_order_relaxed);
                    return ptrdiff_t(i);
                }
            }
            return -1;
        }
        for (size_t step = 0, i = first; step < steps; ++step, i = next(i)) {
            if (keyMatches(entries[i].key, key)) {
                scanHint.store(uint32_t(i + 1), std::memory_order_relaxed);
                return ptrdiff_t(i);
            }
        }
        return -1;
    }
    uint32_t hash = hashKey(key);
    size_t mask = slots->size() - 1;
    // Walks from the key's home slot to the first empty one. It ends because the table is kept at
    // most half full.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = (*slots)[i];
        if (slot.position == 0)
            return -1;
        // The stored hash is compared first, so the entry's key is read only when all 32 bits
        // agree.
        if (slot.hash == hash && keyMatches(entries[slot.position - 1].key, key)) {
            // Positions count from 1, so this number is already the index of the entry after the
            // hit.
            scanHint.store(slot.position, std::memory_order_relaxed);
            return ptrdiff_t(slot.position - 1);
        }
    }
}

// Returns false (and leaves the slot out) when the key is already indexed.
bool DictionaryStorage::insertIntoIndex(
    Index& slots, const std::vector<Value::Entry>& entries, uint32_t hash, uint32_t position) noexcept
{
    size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    for (; slots[i].position != 0; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        // Equal keys have equal hashes and share a probe chain, so a repeat is met before the
        // first empty slot.
        if (slot.hash == hash && entries[slot.position - 1].key == entries[position - 1].key)
            return false;
    }
    slots[i] = Slot { hash, position };
    return true;
}

void DictionaryStorage::appendNew(std::string_view key, Value&& value)
{
    appendNewEntry(Value::Entry { DictionaryKey(key), std::move(value) });
}

// The caller must know that the key is not there yet; no check is made here.
void DictionaryStorage::appendNewEntry(Value::Entry&& entry)
{
    // Taken before the entry is moved into the list, after which its key may no longer be read.
    keyFilter |= keyFilterBit(keyFingerprint(entry.key));
    entries.push_back(std::move(entry));
    Index* slots = index.load(std::memory_order_relaxed);
    if (!slots)
        return;
    // Keeps the table at most half full: the 17th entry needs 34 slots, so a table of 32 is
    // dropped.
    if (slots->size() < entries.size() * 2)
        dropIndex(); // the next lookup builds a bigger one
    else
        insertIntoIndex(*slots, entries, hashKey(entries.back().key), uint32_t(entries.size()));
}

void DictionaryStorage::setValue(std::string_view key, Value&& value)
{
    ptrdiff_t found = indexOf(key);
    // Replacing a value leaves the entry in its place, so the order, the filter and the index all
    // stay right.
    if (found >= 0)
        entries[size_t(found)].value = std::move(value);
    else
        appendNew(key, std::move(value));
}

bool DictionaryStorage::removeKey(std::string_view key)
{
    ptrdiff_t found = indexOf(key);
    if (found < 0)
        return false;
    // Later entries move down by one to keep the order, which makes their positions in the index
    // wrong until removeFromIndex() corrects them.
    entries.erase(entries.begin() + found);
    if (Index* slots = index.load(std::memory_order_relaxed)) {
        if (entries.size() < kIndexThreshold)
            dropIndex();
        else
            removeFromIndex(*slots, hashKey(key), uint32_t(found + 1), entries.size());
    }
    return true;
}

void DictionaryStorage::removeFromIndex(Index& slots, uint32_t hash, uint32_t position, size_t remaining) noexcept
{
    size_t mask = slots.size() - 1;
    size_t hole = hash & mask;
    // Searches by position instead of key, as the entry is already gone from the list. The
    // position must be in the index, or the walk would not end.
    while (slots[hole].position != position)
        hole = (hole + 1) & mask;
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    for (size_t j = (hole + 1) & mask; slots[j].position != 0; j = (j + 1) & mask) {
        size_t home = slots[j].hash & mask;
        // A slot may move into the hole only if its own probe passes the hole on the way. With the
        // hole at 5 and a slot at 7, home 5 moves, while home 6 stays, since a probe from 6 never
        // looks at 5. The second form covers a chain that wraps round the end of the table.
        bool reachable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (reachable) {
            slots[hole] = slots[j];
            hole = j;
        }
    }
    slots[hole] = Slot { 0, 0 };
    // The position counts from 1 and the remaining number was taken after the removal, so only the
    // last entry can exceed it.
    if (position > remaining)
        return; // it was the last entry: nothing moved
    // Entries after the removed one moved down by one.
    for (Slot& slot : slots) {
        // After removing position 3, the entry that was at 4 is now at 3. This visits the whole
        // table, so a removal costs time in proportion to its size.
        if (slot.position > position)
            --slot.position;
    }
}

bool DictionaryStorage::hasRepeatedKeys() const
{
    if (entries.size() > 64) {
        // A temporary table, used only to spot repeats and not kept for lookups.
        Index slots(indexCapacityFor(entries.size()), Slot { 0, 0 });
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!insertIntoIndex(slots, entries, hashKey(entries[i].key), uint32_t(i + 1)))
                return true;
        }
        return false;
    }
    // Few keys: a 256-bit filter of cheap fingerprints; only a key whose bit
    // is already set is compared with the keys before it.
    uint64_t seen[4] = { 0, 0, 0, 0 };
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string_view key = entries[i].key;
        // Length, first, middle and last byte: "ab" gives 74 + 679 + 294 + 98 = 1145, which is bit
        // 57 of word 1. Empty keys are set apart because they have no bytes to read.
        size_t fingerprint = key.empty()
            ? 0
            : (key.size() * 37 + uint8_t(key.front()) * 7 + uint8_t(key.back()) * 3 + uint8_t(key[key.size() / 2]));
        uint64_t bit = uint64_t(1) << (fingerprint & 63);
        uint64_t& word = seen[(fingerprint >> 6) & 3];
        // A clear bit means no earlier key had this fingerprint, so this one is new; a set bit may
        // be chance, and the earlier keys are compared to find out.
        if (word & bit) {
            for (size_t j = 0; j < i; ++j) {
                if (entries[j].key == key)
                    return true;
            }
        }
        word |= bit;
    }
    return false;
}

// Restores the rule of unique keys after entries were added without checking. Equality and the
// index depend on that rule.
void DictionaryStorage::finishBulkAppend()
{
    if (entries.size() >= 2 && hasRepeatedKeys())
        mergeRepeatedKeys();
}

// Adds the entries again one at a time: a repeat keeps the first place and the last value, so a=1,
// b=2, a=3 becomes a=3, b=2.
void DictionaryStorage::mergeRepeatedKeys()
{
    std::vector<Value::Entry> all = std::move(entries);
    // A moved-from vector is valid but its contents are unspecified, so it is emptied explicitly
    // before reuse.
    entries.clear();
    // The positions in the index refer to the old list. The filter can stay, because it covers the
    // same keys.
    dropIndex();
    // The keys move (a key of a document's dictionary borrows its characters from the document).
    for (Value::Entry& entry : all) {
        ptrdiff_t found = indexOf(entry.key);
        if (found >= 0)
            entries[size_t(found)].value = std::move(entry.value);
        else
            appendNewEntry(std::move(entry));
    }
}

} // namespace detail

} // namespace platform
