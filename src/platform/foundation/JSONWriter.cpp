// toJSON: our own writer, tuned for big trees (a 20 MB definitions dump).
// One pass writes through a raw cursor; strings are scanned eight bytes at a
// time for characters that need escaping.

#include "platform/foundation/Value.h"

#include "platform/foundation/JSONStream.h"
#include "platform/foundation/ValueStorage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace platform {

namespace {

using detail::ValueAccess;

// ---- Numbers ------------------------------------------------------------------------

constexpr size_t kMaxNumberLength = 40;

constexpr double kPowersOf10[]
    = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
constexpr uint64_t kIntegerPowersOf10[] = { 1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
    100000000ull, 1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull };

// Game data is full of short decimals (0.25, 437.0983). When a double equals
// m / 10^p with m below 10^15, that decimal is the only one of at most 15
// digits that reads back as this double, so it is exactly what the shortest
// round-trip conversion prints; finding it this way is several times faster.
// (m and 10^p are exact doubles and the division is correctly rounded, so the
// check is exact.) Returns null when no such short decimal exists.
char* formatShortDecimal(char* out, double value)
{
    double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-6 && magnitude < 1e15))
        return nullptr;
    for (int p = 0; p <= 15; ++p) {
        double scaled = magnitude * kPowersOf10[p];
        if (scaled >= 1e15)
            return nullptr;
        uint64_t m = uint64_t(scaled + 0.5);
        if (double(m) / kPowersOf10[p] != magnitude)
            continue;
        if (value < 0)
            *out++ = '-';
        out = std::to_chars(out, out + 20, m / kIntegerPowersOf10[p]).ptr;
        *out++ = '.';
        if (p == 0) {
            *out++ = '0';
            return out;
        }
        uint64_t fraction = m % kIntegerPowersOf10[p];
        for (int i = p - 1; i >= 0; --i) {
            out[i] = char('0' + fraction % 10);
            fraction /= 10;
        }
        return out + p;
    }
    return nullptr;
}

// Shortest text that reads back as the same double: plain decimals in the
// everyday range, an exponent outside it (as JavaScript prints numbers). An
// integral value keeps a ".0" so it reads back as a double. NaN and the
// infinities, which JSON cannot hold, print as null.
char* formatDouble(char* out, double value)
{
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    if (char* end = formatShortDecimal(out, value))
        return end;
    char* start = out;
    double magnitude = std::fabs(value);
    if (magnitude >= 1e-6 && magnitude < 1e21)
        out = std::to_chars(out, out + kMaxNumberLength, value, std::chars_format::fixed).ptr;
    else
        out = std::to_chars(out, out + kMaxNumberLength, value).ptr;
    for (const char* p = start; p < out; ++p) {
        if (*p == '.' || *p == 'e')
            return out;
    }
    *out++ = '.';
    *out++ = '0';
    return out;
}

// ---- Text ----------------------------------------------------------------------------

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Nonzero when any of the eight bytes is a control character, a quote, a
// backslash or outside ASCII.
inline uint64_t needsAttention(uint64_t word)
{
    uint64_t control = (word - kOnes * 0x20) & ~word;
    uint64_t quote = word ^ (kOnes * '"');
    uint64_t backslash = word ^ (kOnes * '\\');
    uint64_t isQuote = (quote - kOnes) & ~quote;
    uint64_t isBackslash = (backslash - kOnes) & ~backslash;
    return (control | isQuote | isBackslash | word) & kHighBits;
}

inline bool isPlainASCII(unsigned char c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

inline bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The second byte a lead byte allows (excluding overlongs, surrogates and
// code points past U+10FFFF).
bool secondByteAllowed(unsigned char lead, unsigned char c)
{
    switch (lead) {
    case 0xE0:
        return c >= 0xA0 && c <= 0xBF;
    case 0xED:
        return c >= 0x80 && c <= 0x9F;
    case 0xF0:
        return c >= 0x90 && c <= 0xBF;
    case 0xF4:
        return c >= 0x80 && c <= 0x8F;
    default:
        return isContinuation(c);
    }
}

size_t expectedSequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

struct Sequence {
    size_t length; // bytes consumed
    bool valid; // false: the bytes become one U+FFFD
};

// The UTF-8 sequence at `i` (a byte >= 0x80). A broken one covers the lead
// byte and the continuation bytes that were still possible after it, so each
// broken sequence becomes exactly one replacement character.
Sequence sequenceAt(std::string_view text, size_t i)
{
    unsigned char lead = (unsigned char)text[i];
    size_t expected = expectedSequenceLength(lead);
    if (expected == 0)
        return { 1, false };
    size_t length = 1;
    while (length < expected && i + length < text.size()) {
        unsigned char c = (unsigned char)text[i + length];
        if (!(length == 1 ? secondByteAllowed(lead, c) : isContinuation(c)))
            break;
        ++length;
    }
    return { length, length == expected };
}

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

size_t base64Length(size_t bytes)
{
    return (bytes + 2) / 3 * 4;
}

// ---- The writer ----------------------------------------------------------------------

} // namespace

// The writer has a name outside this file's anonymous namespace: JSONStream holds one.
namespace detail {

// Output is written into a plain buffer and copied into the string once at the
// end. The buffers are kept for reuse (at most two, each up to 32 MB): fresh
// memory for every big document costs more than writing it.
struct OutputBuffer {
    char* bytes = nullptr;
    size_t capacity = 0;
};

class OutputBufferPool {
public:
    static OutputBufferPool& shared()
    {
        static OutputBufferPool* pool = new OutputBufferPool; // lives for the whole run
        return *pool;
    }

    OutputBuffer take()
    {
        std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            return {};
        OutputBuffer buffer = m_idle.back();
        m_idle.pop_back();
        return buffer;
    }

    void give(OutputBuffer buffer)
    {
        if (buffer.capacity <= kMaxKeptCapacity) {
            std::lock_guard lock(m_mutex);
            if (m_idle.size() < kMaxIdle) {
                m_idle.push_back(buffer);
                return;
            }
        }
        std::free(buffer.bytes);
    }

private:
    static constexpr size_t kMaxIdle = 2;
    static constexpr size_t kMaxKeptCapacity = size_t(32) << 20;

    std::mutex m_mutex;
    std::vector<OutputBuffer> m_idle;
};

class JSONWriter {
public:
    explicit JSONWriter(const JSONWriteOptions& options)
        : m_options(options)
        , m_buffer(OutputBufferPool::shared().take())
    {
        m_cursor = m_buffer.bytes;
        m_end = m_buffer.bytes + m_buffer.capacity;
    }
    ~JSONWriter() { OutputBufferPool::shared().give(m_buffer); }
    JSONWriter(const JSONWriter&) = delete;
    JSONWriter& operator=(const JSONWriter&) = delete;

    void write(const Value& value, size_t depth);
    std::string text() const { return std::string(m_buffer.bytes, size_t(m_cursor - m_buffer.bytes)); }

    // Pieces, for JSONStream (compact output only).
    void writeByte(char c) { put(c); }
    void writeKey(std::string_view key)
    {
        writeString(key);
        put(':');
    }
    void writeText(std::string_view text) { writeString(text); }

private:
    // Makes room for `count` more bytes at the cursor.
    void reserve(size_t count)
    {
        if (size_t(m_end - m_cursor) < count) [[unlikely]]
            grow(count);
    }
    void grow(size_t count);
    void put(char c)
    {
        reserve(1);
        *m_cursor++ = c;
    }
    void putRaw(const char* bytes, size_t count)
    {
        reserve(count);
        std::memcpy(m_cursor, bytes, count);
        m_cursor += count;
    }
    void putLiteral(std::string_view text) { putRaw(text.data(), text.size()); }

    size_t newlineLength(size_t depth) const { return m_options.pretty ? 1 + depth * 2 : 0; }
    void writeNewline(size_t depth);
    void writeString(std::string_view text);
    void writeEscape(std::string_view text, size_t& i);
    void writeNumber(double value);
    template <typename Integer> void writeInteger(Integer value);
    void writeBase64(const std::vector<uint8_t>& bytes);
    void writeArray(const std::vector<Value>& items, size_t depth);
    void writeDictionary(const std::vector<Value::Entry>& entries, size_t depth);
    void writeEntry(const Value::Entry& entry, bool first, size_t depth);

    const JSONWriteOptions& m_options;
    OutputBuffer m_buffer;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
};

void JSONWriter::grow(size_t count)
{
    size_t used = size_t(m_cursor - m_buffer.bytes);
    size_t capacity = std::max({ m_buffer.capacity * 2, used + count, size_t(4096) });
    char* bytes = static_cast<char*>(std::realloc(m_buffer.bytes, capacity));
    if (!bytes)
        throw std::bad_alloc();
    m_buffer.bytes = bytes;
    m_buffer.capacity = capacity;
    m_cursor = bytes + used;
    m_end = bytes + capacity;
}

void JSONWriter::write(const Value& value, size_t depth)
{
    switch (value.type()) {
    case Value::Type::Null:
        putLiteral("null");
        break;
    case Value::Type::Bool:
        ValueAccess::rawBool(value) ? putLiteral("true") : putLiteral("false");
        break;
    case Value::Type::Int:
        writeInteger(ValueAccess::rawInt(value));
        break;
    case Value::Type::UInt:
        writeInteger(ValueAccess::rawUInt(value));
        break;
    case Value::Type::Double:
    case Value::Type::Date:
        writeNumber(ValueAccess::rawDouble(value));
        break;
    case Value::Type::String:
        writeString(static_cast<const detail::StringStorage*>(ValueAccess::storage(value))->view());
        break;
    case Value::Type::Data:
        writeBase64(value.dataValue());
        break;
    case Value::Type::Array:
        writeArray(static_cast<const detail::ArrayStorage*>(ValueAccess::storage(value))->items, depth);
        break;
    case Value::Type::Dictionary:
        writeDictionary(static_cast<const detail::DictionaryStorage*>(ValueAccess::storage(value))->entries, depth);
        break;
    case Value::Type::Object:
        writeString(value.objectValue()->description());
        break;
    }
}

template <typename Integer> void JSONWriter::writeInteger(Integer value)
{
    reserve(kMaxNumberLength);
    m_cursor = std::to_chars(m_cursor, m_end, value).ptr;
}

void JSONWriter::writeNumber(double value)
{
    reserve(kMaxNumberLength);
    m_cursor = formatDouble(m_cursor, value);
}

void JSONWriter::writeNewline(size_t depth)
{
    if (!m_options.pretty)
        return;
    reserve(1 + depth * 2);
    *m_cursor++ = '\n';
    std::memset(m_cursor, ' ', depth * 2);
    m_cursor += depth * 2;
}

void JSONWriter::writeArray(const std::vector<Value>& items, size_t depth)
{
    if (items.empty()) {
        putLiteral("[]");
        return;
    }
    put('[');
    bool first = true;
    for (const Value& item : items) {
        if (!first)
            put(',');
        first = false;
        writeNewline(depth + 1);
        write(item, depth + 1);
    }
    writeNewline(depth);
    put(']');
}

void JSONWriter::writeEntry(const Value::Entry& entry, bool first, size_t depth)
{
    if (!first)
        put(',');
    writeNewline(depth + 1);
    writeString(entry.key);
    if (m_options.pretty)
        putLiteral(": ");
    else
        put(':');
    write(entry.value, depth + 1);
}

void JSONWriter::writeDictionary(const std::vector<Value::Entry>& entries, size_t depth)
{
    if (entries.empty()) {
        putLiteral("{}");
        return;
    }
    put('{');
    if (m_options.sortKeys) {
        std::vector<const Value::Entry*> sorted;
        sorted.reserve(entries.size());
        for (const Value::Entry& entry : entries)
            sorted.push_back(&entry);
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->key < b->key; });
        for (size_t i = 0; i < sorted.size(); ++i)
            writeEntry(*sorted[i], i == 0, depth);
    } else {
        for (size_t i = 0; i < entries.size(); ++i)
            writeEntry(entries[i], i == 0, depth);
    }
    writeNewline(depth);
    put('}');
}

// Writes the byte or sequence at `i` that is not plain ASCII and moves past it.
void JSONWriter::writeEscape(std::string_view text, size_t& i)
{
    static constexpr char hex[] = "0123456789abcdef";
    unsigned char c = (unsigned char)text[i];
    reserve(6);
    if (c >= 0x80) {
        Sequence sequence = sequenceAt(text, i);
        if (sequence.valid)
            putRaw(text.data() + i, sequence.length);
        else
            putLiteral(kReplacementCharacter);
        i += sequence.length;
        return;
    }
    ++i;
    *m_cursor++ = '\\';
    switch (c) {
    case '"':
    case '\\':
        *m_cursor++ = char(c);
        break;
    case '\b':
        *m_cursor++ = 'b';
        break;
    case '\f':
        *m_cursor++ = 'f';
        break;
    case '\n':
        *m_cursor++ = 'n';
        break;
    case '\r':
        *m_cursor++ = 'r';
        break;
    case '\t':
        *m_cursor++ = 't';
        break;
    default:
        std::memcpy(m_cursor, "u00", 3);
        m_cursor[3] = hex[c >> 4];
        m_cursor[4] = hex[c & 15];
        m_cursor += 5;
        break;
    }
}

void JSONWriter::writeString(std::string_view text)
{
    // Room for the text, both quotes and the eight-byte stores below; an
    // escape makes room again for whatever is left.
    const size_t n = text.size();
    reserve(n + 2 + 8);
    *m_cursor++ = '"';
    size_t i = 0;
    while (i < n) {
        // Clean runs are copied eight bytes at a time while they are checked.
        if (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, text.data() + i, 8);
            std::memcpy(m_cursor, &word, 8);
            if (!needsAttention(word)) {
                i += 8;
                m_cursor += 8;
                continue;
            }
        }
        unsigned char c = (unsigned char)text[i];
        if (isPlainASCII(c)) {
            *m_cursor++ = char(c);
            ++i;
            continue;
        }
        writeEscape(text, i);
        reserve(n - i + 1 + 8);
    }
    *m_cursor++ = '"';
}

void JSONWriter::writeBase64(const std::vector<uint8_t>& bytes)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    reserve(base64Length(bytes.size()) + 2);
    *m_cursor++ = '"';
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        *m_cursor++ = alphabet[group >> 18];
        *m_cursor++ = alphabet[(group >> 12) & 63];
        *m_cursor++ = alphabet[(group >> 6) & 63];
        *m_cursor++ = alphabet[group & 63];
    }
    if (size_t rest = bytes.size() - i) {
        uint32_t group = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        *m_cursor++ = alphabet[group >> 18];
        *m_cursor++ = alphabet[(group >> 12) & 63];
        *m_cursor++ = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        *m_cursor++ = '=';
    }
    *m_cursor++ = '"';
}

} // namespace detail

using detail::JSONWriter;

struct JSONStream::Impl {
    JSONWriteOptions options; // compact; the writer keeps a reference
    JSONWriter writer { options };
    std::vector<uint8_t> hasItems; // per open container: 1 once it holds an item
    bool afterKey = false;

    // The comma before an item that is not its container's first.
    void beginItem()
    {
        if (afterKey) {
            afterKey = false;
            return;
        }
        if (hasItems.empty())
            return;
        if (hasItems.back())
            writer.writeByte(',');
        hasItems.back() = 1;
    }
};

JSONStream::JSONStream()
    : m_impl(std::make_unique<Impl>())
{
}

JSONStream::~JSONStream() = default;

void JSONStream::beginObject()
{
    m_impl->beginItem();
    m_impl->writer.writeByte('{');
    m_impl->hasItems.push_back(0);
}

void JSONStream::endObject()
{
    m_impl->hasItems.pop_back();
    m_impl->writer.writeByte('}');
}

void JSONStream::beginArray()
{
    m_impl->beginItem();
    m_impl->writer.writeByte('[');
    m_impl->hasItems.push_back(0);
}

void JSONStream::endArray()
{
    m_impl->hasItems.pop_back();
    m_impl->writer.writeByte(']');
}

void JSONStream::key(std::string_view key)
{
    m_impl->beginItem();
    m_impl->writer.writeKey(key);
    m_impl->afterKey = true;
}

void JSONStream::value(const Value& value)
{
    m_impl->beginItem();
    m_impl->writer.write(value, 0);
}

void JSONStream::string(std::string_view text)
{
    m_impl->beginItem();
    m_impl->writer.writeText(text);
}

std::string JSONStream::text() const
{
    return m_impl->writer.text();
}

std::string toJSON(const Value& value, const JSONWriteOptions& options)
{
    JSONWriter writer(options);
    writer.write(value, 0);
    return writer.text();
}

} // namespace platform
