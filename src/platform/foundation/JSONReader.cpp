// parseJSON: simdjson's first stage finds every structural character of the text (and
// validates its UTF-8, its control characters and its strings' ends); then one walk over
// those positions checks the grammar and builds the Value tree as it goes. Nothing is
// written between the two: no tape of the whole document to read back. The elements of
// each open array and dictionary wait on a stack of the reading thread, and move into a
// buffer of their exact size when it closes.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/ValueStorage.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

using detail::ValueAccess;
using simdjson::error_code;
namespace numbers = simdjson::builtin::numberparsing;
namespace atoms = simdjson::builtin::atomparsing;

// Arrays and dictionaries nested this deep are refused (an empty one does not count).
constexpr size_t kMaxJSONDepth = simdjson::DEFAULT_MAX_DEPTH;
constexpr size_t kPadding = simdjson::SIMDJSON_PADDING;

std::atomic<size_t> g_textLimitForTesting { SIZE_MAX };

// simdjson's first stage with its buffers: the padded copy of the text and the table of
// structural positions (four bytes a character). Making them anew costs more than the
// parse itself (fresh pages), so a small pool keeps two (for texts up to 32 MB) for
// reuse, without tying one to every thread.
struct Indexer {
    std::unique_ptr<simdjson::internal::dom_parser_implementation> stage1;
    std::unique_ptr<uint8_t[]> text; // the text's copy, then spaces
    size_t capacity = 0;

    // Room for a text of `length` bytes. Both buffers are made before either replaces
    // its old one: a failure (no memory) leaves the indexer as it was. Growing the
    // first stage in place once left it empty while `capacity` still promised room, and
    // every later text was refused as too big.
    error_code reserve(size_t length)
    {
        if (length > g_textLimitForTesting.load(std::memory_order_relaxed))
            return simdjson::MEMALLOC;
        if (length <= capacity)
            return simdjson::SUCCESS;
        if (length > simdjson::SIMDJSON_MAXSIZE_BYTES)
            return simdjson::CAPACITY;
        size_t grown = std::max({ length, capacity + capacity / 2, size_t(64) << 10 });
        grown = std::min(grown, size_t(simdjson::SIMDJSON_MAXSIZE_BYTES));
        std::unique_ptr<simdjson::internal::dom_parser_implementation> grownStage1;
        if (error_code error = simdjson::get_active_implementation()->create_dom_parser_implementation(
                grown, kMaxJSONDepth, grownStage1))
            return error;
        std::unique_ptr<uint8_t[]> grownText(new (std::nothrow) uint8_t[grown + kPadding]);
        if (!grownText)
            return simdjson::MEMALLOC;
        stage1 = std::move(grownStage1);
        text = std::move(grownText);
        capacity = grown;
        return simdjson::SUCCESS;
    }
};

class IndexerPool {
public:
    IndexerPool() { m_idle.reserve(kMaxIdle); } // give() never allocates

    static IndexerPool& shared()
    {
        static IndexerPool* pool = new IndexerPool; // lives for the whole run
        return *pool;
    }

    std::unique_ptr<Indexer> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            return std::make_unique<Indexer>();
        std::unique_ptr<Indexer> indexer = std::move(m_idle.back());
        m_idle.pop_back();
        return indexer;
    }

    void give(std::unique_ptr<Indexer> indexer)
    {
        // One grown for a huge text gives its memory back.
        if (indexer->capacity > kMaxKeptCapacity)
            return;
        std::lock_guard lock(m_mutex);
        if (m_idle.size() < kMaxIdle)
            m_idle.push_back(std::move(indexer));
    }

private:
    static constexpr size_t kMaxIdle = 2;
    static constexpr size_t kMaxKeptCapacity = size_t(32) << 20;

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Indexer>> m_idle;
};

// A stack of elements of arrays or dictionaries still open. Elements move in and out as
// bytes (a Value or an entry owns nothing that knows its address).
template <typename T> class ElementStack {
public:
    ElementStack() = default;
    ElementStack(const ElementStack&) = delete;
    ElementStack& operator=(const ElementStack&) = delete;
    ~ElementStack()
    {
        clear();
        ::operator delete(m_data);
    }

    size_t size() const noexcept { return m_size; }
    T* at(size_t index) noexcept { return m_data + index; }
    const T* at(size_t index) const noexcept { return m_data + index; }
    // Room for one more element: the caller makes it there, then calls added(). An
    // element whose making throws is never counted.
    [[gnu::always_inline]] T* room()
    {
        if (m_size == m_capacity) [[unlikely]]
            grow();
        return m_data + m_size;
    }
    [[gnu::always_inline]] void added() noexcept { ++m_size; }
    // Forgets the elements from `base` on (their bytes were moved elsewhere).
    void dropMoved(size_t base) noexcept { m_size = base; }
    // Destroys every element (after a failure) and gives a big stack's memory back.
    void clear() noexcept
    {
        for (size_t i = 0; i < m_size; ++i)
            m_data[i].~T();
        m_size = 0;
        if (m_capacity > kKeptCapacity) {
            ::operator delete(m_data);
            m_data = nullptr;
            m_capacity = 0;
        }
    }

private:
    static constexpr size_t kKeptCapacity = (size_t(1) << 20) / sizeof(T);

    [[gnu::noinline]] void grow()
    {
        size_t capacity = std::max(m_capacity * 2, size_t(256));
        T* data = static_cast<T*>(::operator new(capacity * sizeof(T)));
        if (m_size)
            std::memcpy(static_cast<void*>(data), static_cast<const void*>(m_data), m_size * sizeof(T));
        ::operator delete(m_data);
        m_data = data;
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// The reading thread's stacks of open elements and its room for unescaped texts.
struct Scratch {
    ElementStack<Value> items;
    ElementStack<Value::Entry> entries;
    std::unique_ptr<uint8_t[]> unescaped;
    size_t unescapedCapacity = 0;

    static Scratch& forThisThread()
    {
        thread_local Scratch scratch;
        return scratch;
    }
};

// simdjson's number reader writes straight into the Value.
struct NumberWriter {
    Value* out;
    void append_s64(int64_t n) noexcept { ValueAccess::fillInt(*out, n); }
    void append_u64(uint64_t n) noexcept { ValueAccess::fillUInt(*out, n); }
    void append_double(double n) noexcept { ValueAccess::fillDouble(*out, n); }
    void skip_double() noexcept { }
};

[[gnu::always_inline]] inline bool isBlank(uint8_t c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Whether `length` bytes from `text` hold a backslash. Reads whole blocks: the text lies
// inside the padded copy, so a block past its end is still readable.
[[gnu::always_inline]] inline bool hasBackslash(const uint8_t* text, size_t length)
{
    if (length > 64) [[unlikely]]
        return std::memchr(text, '\\', length) != nullptr;
#if defined(__SSE2__)
    const __m128i backslashes = _mm_set1_epi8('\\');
    for (size_t i = 0; i < length; i += 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        auto marks = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(block, backslashes)));
        if (length - i < 16)
            marks &= (uint32_t(1) << (length - i)) - 1;
        if (marks)
            return true;
    }
#else
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    constexpr uint64_t kBackslashes = 0x5C5C5C5C5C5C5C5Cu;
    for (size_t i = 0; i < length; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        word ^= kBackslashes;
        // A zero byte is a backslash; a false mark only ever sits above a true one.
        uint64_t marks = (word - kOnes) & ~word & kHighs;
        if (length - i < 8)
            marks &= (uint64_t(1) << ((length - i) * 8)) - 1;
        if (marks)
            return true;
    }
#endif
    return false;
}

class TreeReader {
public:
    TreeReader(const Indexer& indexer, Scratch& scratch, detail::DocumentArena& arena)
        : m_text(indexer.text.get())
        , m_next(indexer.stage1->structural_indexes.get())
        , m_end(m_next + indexer.stage1->n_structural_indexes)
        , m_stage1(*indexer.stage1)
        , m_scratch(scratch)
        , m_arena(arena)
        , m_ownedArena(arena.owned())
    {
    }

    error_code readRoot(Value& root)
    {
        detail::ElementsFromArena elements(m_arena);
        // Whatever waits on the stacks when reading stops (a damaged text, or no memory)
        // is dropped, so that the next document starts empty.
        struct Unwind {
            Scratch& scratch;
            ~Unwind()
            {
                scratch.items.clear();
                scratch.entries.clear();
            }
        } unwind { m_scratch };

        const uint8_t* at = m_text + *m_next++;
        // A document that opens an array or a dictionary must close it last: refused at
        // once, before any of it is read.
        uint8_t last = m_text[m_end[-1]];
        if ((*at == '[' && last != ']') || (*at == '{' && last != '}'))
            return simdjson::TAPE_ERROR;
        error_code error;
        if (*at == '[')
            error = readArray(root);
        else if (*at == '{')
            error = readDictionary(root);
        else
            error = readScalar(root, at, m_text + *m_next);
        if (!error && m_next != m_end) // content after the document
            error = simdjson::TAPE_ERROR;
        return error;
    }

private:
    static constexpr size_t kArenaTextLimit = 4096;
    // Keys of one dictionary looked for among those before them by fingerprint and scan;
    // from this many on, by a KeySet.
    static constexpr size_t kScannedKeys = 64;
    static_assert(kArenaTextLimit <= detail::StringStorage::kMaxArenaText);
    // Short keys are made with two fixed 8-byte loads (DictionaryKey::makeShortFromPadded):
    // the text's copy and the room for unescaped texts both have that much after any key.
    static_assert(kPadding >= 16);

    // The walk steps through the structural positions with a cursor of its own (kept in a
    // register: stores of characters could alias a member) and leaves it in m_next around
    // each nested array or dictionary. The first stage ends its list with the text's
    // length, where the copy holds a space: no rule accepts it, so reading stops there.

    // The characters of the text starting at the quote `at` (its escapes undone), up to
    // `bound`, the next structural character. Between the quote and `bound` lie only the
    // characters, the closing quote and blanks.
    [[gnu::always_inline]] error_code readText(const uint8_t* at, const uint8_t* bound, std::string_view& out)
    {
        const uint8_t* end = bound;
        while (isBlank(end[-1]))
            --end;
        const uint8_t* begin = at + 1;
        if (end <= begin || end[-1] != '"') [[unlikely]]
            return simdjson::UNCLOSED_STRING;
        size_t length = size_t(end - 1 - begin);
        if (hasBackslash(begin, length)) [[unlikely]]
            return unescape(begin, length, out);
        out = { reinterpret_cast<const char*>(begin), length };
        return simdjson::SUCCESS;
    }

    [[gnu::noinline]] error_code unescape(const uint8_t* begin, size_t length, std::string_view& out)
    {
        // Unescaped text is never longer than its source; simdjson writes whole vectors.
        size_t needed = length + 2 * kPadding;
        if (m_scratch.unescapedCapacity < needed) {
            m_scratch.unescaped.reset(new uint8_t[needed]);
            m_scratch.unescapedCapacity = needed;
        }
        uint8_t* written = m_stage1.parse_string(begin, m_scratch.unescaped.get());
        if (!written)
            return simdjson::STRING_ERROR;
        out = { reinterpret_cast<const char*>(m_scratch.unescaped.get()), size_t(written - m_scratch.unescaped.get()) };
        return simdjson::SUCCESS;
    }

    // Fills the null `out` with the string, number, true, false or null at `at` (`bound`
    // is the next structural character).
    [[gnu::always_inline]] error_code readScalar(Value& out, const uint8_t* at, const uint8_t* bound)
    {
        switch (*at) {
        case '"': {
            std::string_view text;
            if (error_code error = readText(at, bound, text)) [[unlikely]]
                return error;
            // Texts keep their characters beside their node; huge ones go to the heap, not
            // to the arena's chunk.
            detail::StringStorage* storage = text.size() <= kArenaTextLimit
                ? detail::StringStorage::makeInArena(m_arena, text)
                : makeHugeText(text);
            ValueAccess::fill(out, Value::Type::String, storage);
            return simdjson::SUCCESS;
        }
        case 't':
            if (!atoms::is_valid_true_atom(at)) [[unlikely]]
                return simdjson::T_ATOM_ERROR;
            ValueAccess::fillBool(out, true);
            return simdjson::SUCCESS;
        case 'f':
            if (!atoms::is_valid_false_atom(at)) [[unlikely]]
                return simdjson::F_ATOM_ERROR;
            ValueAccess::fillBool(out, false);
            return simdjson::SUCCESS;
        case 'n':
            if (!atoms::is_valid_null_atom(at)) [[unlikely]]
                return simdjson::N_ATOM_ERROR;
            return simdjson::SUCCESS; // `out` is null already
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
            NumberWriter writer { &out };
            error_code error = numbers::parse_number(at, writer);
            if (error == simdjson::NUMBER_ERROR) [[unlikely]]
                return readHugeInteger(out, at);
            return error;
        }
        default:
            return simdjson::TAPE_ERROR;
        }
    }

    // A text too long for the arena's nodes. In a document's own arena it belongs to the
    // document, which frees it.
    [[gnu::noinline]] detail::StringStorage* makeHugeText(std::string_view text)
    {
        auto* storage = new detail::PlainStringStorage(std::string(text));
        if (m_ownedArena) {
            storage->home = Value::Storage::kDocument;
            m_arena.notePartOf(Value::Type::String, storage);
        }
        return storage;
    }

    // simdjson refuses integers beyond 64 bits; they read as the nearest double, as if
    // they had ".0" after them. Any other bad number stays refused.
    [[gnu::noinline]] static error_code readHugeInteger(Value& out, const uint8_t* at)
    {
        const uint8_t* digits = at + (*at == '-');
        const uint8_t* end = digits;
        while (*end >= '0' && *end <= '9')
            ++end;
        size_t count = size_t(end - digits);
        if (count == 0 || (digits[0] == '0' && count > 1)
            || simdjson::builtin::jsoncharutils::is_not_structural_or_whitespace(*end))
            return simdjson::NUMBER_ERROR;
        std::string widened(reinterpret_cast<const char*>(at), size_t(end - at));
        widened += ".0";
        widened.append(kPadding, ' ');
        NumberWriter writer { &out };
        return numbers::parse_number(reinterpret_cast<const uint8_t*>(widened.data()), writer);
    }

    // The array whose '[' was just read, into the null `out`.
    [[gnu::noinline]] error_code readArray(Value& out)
    {
        const uint8_t* const text = m_text;
        const uint32_t* next = m_next;
        const uint8_t* at = text + *next++;
        if (*at == ']') {
            m_next = next;
            ValueAccess::fill(out, Value::Type::Array, detail::makeInArena<detail::ArrayStorage>(m_arena));
            return simdjson::SUCCESS;
        }
        if (++m_depth >= kMaxJSONDepth) [[unlikely]]
            return simdjson::DEPTH_ERROR;
        ElementStack<Value>& items = m_scratch.items;
        size_t base = items.size();
        for (;;) {
            if (*at == '[' || *at == '{') {
                Value nested;
                m_next = next;
                if (error_code error = *at == '[' ? readArray(nested) : readDictionary(nested)) [[unlikely]]
                    return error;
                next = m_next;
                new (items.room()) Value(std::move(nested));
                items.added();
            } else {
                Value* item = new (items.room()) Value;
                items.added();
                if (error_code error = readScalar(*item, at, text + *next)) [[unlikely]]
                    return error;
            }
            at = text + *next++;
            if (*at == ',') {
                at = text + *next++;
                continue;
            }
            if (*at == ']')
                break;
            return simdjson::TAPE_ERROR;
        }
        m_next = next;
        --m_depth;
        size_t count = items.size() - base;
        auto* storage = detail::makeInArena<detail::ArrayStorage>(m_arena, count);
        std::memcpy(
            static_cast<void*>(storage->items.data()), static_cast<const void*>(items.at(base)), count * sizeof(Value));
        items.dropMoved(base);
        ValueAccess::fill(out, Value::Type::Array, storage);
        return simdjson::SUCCESS;
    }

    // `slot` is raw memory: made anew in place.
    [[gnu::always_inline]] void makeKey(DictionaryKey* slot, std::string_view key)
    {
        if (key.size() <= DictionaryKey::kInlineCapacity) [[likely]]
            DictionaryKey::makeShortFromPadded(slot, key.data(), key.size());
        else
            makeLongKey(slot, key);
    }
    // A document's long keys keep their characters in its arena, which frees them.
    [[gnu::noinline]] void makeLongKey(DictionaryKey* slot, std::string_view key)
    {
        if (!m_ownedArena) {
            new (slot) DictionaryKey(key);
            return;
        }
        auto* characters = static_cast<char*>(m_arena.allocate(key.size()));
        std::memcpy(characters, key.data(), key.size());
        DictionaryKey::makeBorrowedLong(slot, characters, key.size());
    }

    bool keyBefore(size_t begin, size_t end, std::string_view key)
    {
        for (size_t i = begin; i < end; ++i) {
            if (m_scratch.entries.at(i)->key == key)
                return true;
        }
        return false;
    }

    // The keys of one big dictionary being read, for finding a repeated one in constant
    // time: past a few hundred keys the fingerprints of the small search are all taken,
    // and comparing each key with every key before it made a text of many distinct keys
    // cost time in the square of their count (150,000 keys in a login request held the
    // server for a minute and a half). Slots hold (hash, position + 1) of the
    // dictionary's entries on the stack, whose keys they compare with.
    class KeySet {
    public:
        // Whether an entry from `base` on has `key`; when none has, entry `position`
        // (from `base`, still to be made) will, and is remembered.
        bool addOrFind(const ElementStack<Value::Entry>& entries, size_t base, std::string_view key, uint32_t position)
        {
            if ((m_count + 1) * 2 > m_slots.size())
                grow();
            uint32_t hash = detail::hashKey(key);
            size_t mask = m_slots.size() - 1;
            size_t i = hash & mask;
            for (; m_slots[i].position != 0; i = (i + 1) & mask) {
                const Slot& slot = m_slots[i];
                if (slot.hash == hash && entries.at(base + slot.position - 1)->key == key)
                    return true;
            }
            m_slots[i] = Slot { hash, position + 1 };
            ++m_count;
            return false;
        }

    private:
        struct Slot {
            uint32_t hash;
            uint32_t position; // 0 = empty, else entry index from base + 1
        };

        [[gnu::noinline]] void grow()
        {
            std::vector<Slot> old = std::move(m_slots);
            m_slots.assign(std::max(old.size() * 2, size_t(1024)), Slot { 0, 0 });
            size_t mask = m_slots.size() - 1;
            for (const Slot& slot : old) {
                if (slot.position == 0)
                    continue;
                size_t i = slot.hash & mask;
                while (m_slots[i].position != 0)
                    i = (i + 1) & mask;
                m_slots[i] = slot;
            }
        }

        std::vector<Slot> m_slots;
        size_t m_count = 0;
    };

    // Whether the key about to be made as entry `entries.size()` repeats one from
    // `base` on: a scan of the few keys with the same fingerprint while the dictionary
    // is small, its KeySet (made here from the keys so far) past that.
    [[gnu::noinline]] bool keyBeforeInBig(std::unique_ptr<KeySet>& set, size_t base, std::string_view key)
    {
        ElementStack<Value::Entry>& entries = m_scratch.entries;
        size_t count = entries.size() - base;
        if (!set) {
            set = std::make_unique<KeySet>();
            for (size_t i = 0; i < count; ++i) {
                set->addOrFind(entries, base, entries.at(base + i)->key, uint32_t(i)); // none repeats so far
            }
        }
        return set->addOrFind(entries, base, key, uint32_t(count));
    }

    // The dictionary whose '{' was just read, into the null `out`.
    [[gnu::noinline]] error_code readDictionary(Value& out)
    {
        const uint8_t* const text = m_text;
        const uint32_t* next = m_next;
        const uint8_t* at = text + *next++;
        if (*at == '}') {
            m_next = next;
            ValueAccess::fill(out, Value::Type::Dictionary, detail::makeInArena<detail::DictionaryStorage>(m_arena));
            return simdjson::SUCCESS;
        }
        if (++m_depth >= kMaxJSONDepth) [[unlikely]]
            return simdjson::DEPTH_ERROR;
        ElementStack<Value::Entry>& entries = m_scratch.entries;
        size_t base = entries.size();
        // Only a key whose fingerprint is taken already is compared with the keys before it.
        uint64_t seen[8] = {};
        uint64_t filter = 0;
        bool repeated = false;
        std::unique_ptr<KeySet> keySet; // past kScannedKeys keys
        for (;;) {
            if (*at != '"') [[unlikely]]
                return simdjson::TAPE_ERROR;
            std::string_view key;
            if (error_code error = readText(at, text + *next, key)) [[unlikely]]
                return error;
            if (text[*next++] != ':') [[unlikely]]
                return simdjson::TAPE_ERROR;
            uint32_t bit = detail::keyFingerprint(key);
            filter |= detail::DictionaryStorage::keyFilterBit(bit);
            if (!repeated) {
                // Once one key repeats, the dictionary is merged anyway: no need to look further.
                if (entries.size() - base >= kScannedKeys) [[unlikely]] {
                    repeated = keyBeforeInBig(keySet, base, key);
                } else {
                    uint64_t& word = seen[bit >> 6];
                    if (word & (uint64_t(1) << (bit & 63)))
                        repeated = keyBefore(base, entries.size(), key);
                    word |= uint64_t(1) << (bit & 63);
                }
            }

            size_t index = entries.size();
            Value::Entry* entry = entries.room();
            makeKey(&entry->key, key);
            new (&entry->value) Value;
            entries.added();
            at = text + *next++;
            if (*at == '[' || *at == '{') {
                Value nested;
                m_next = next;
                if (error_code error = *at == '[' ? readArray(nested) : readDictionary(nested)) [[unlikely]]
                    return error;
                next = m_next;
                // The stack may have moved meanwhile; the entry's value is null.
                new (&entries.at(index)->value) Value(std::move(nested));
            } else if (error_code error = readScalar(entry->value, at, text + *next)) [[unlikely]] {
                return error;
            }
            at = text + *next++;
            if (*at == ',') {
                at = text + *next++;
                continue;
            }
            if (*at == '}')
                break;
            return simdjson::TAPE_ERROR;
        }
        m_next = next;
        --m_depth;
        size_t count = entries.size() - base;
        auto* storage = detail::makeInArena<detail::DictionaryStorage>(m_arena, count);
        std::memcpy(static_cast<void*>(storage->entries.data()), static_cast<const void*>(entries.at(base)),
            count * sizeof(Value::Entry));
        entries.dropMoved(base);
        storage->keyFilter = filter;
        ValueAccess::fill(out, Value::Type::Dictionary, storage);
        // A repeated key keeps its first position and takes its last value.
        if (repeated)
            storage->mergeRepeatedKeys();
        return simdjson::SUCCESS;
    }

    const uint8_t* m_text;
    const uint32_t* m_next;
    const uint32_t* m_end;
    const simdjson::internal::dom_parser_implementation& m_stage1;
    Scratch& m_scratch;
    detail::DocumentArena& m_arena;
    const bool m_ownedArena;
    size_t m_depth = 0;
};

Error jsonError(error_code code)
{
    if (code == simdjson::MEMALLOC || code == simdjson::CAPACITY) {
        std::string message = std::string("The JSON text could not be read: ")
            + (code == simdjson::MEMALLOC ? "not enough memory" : "it is too big (4 GB or more)");
        return Error(
            "JSONErrorDomain", JSONReadOutOfMemoryError, Value::dictionary({ { "NSLocalizedDescription", message } }));
    }
    std::string message = std::string("The JSON text is damaged: ") + simdjson::error_message(code);
    return Error("JSONErrorDomain", JSONReadCorruptError, Value::dictionary({ { "NSLocalizedDescription", message } }));
}

Expected<Value> readDocument(std::string_view text, detail::DocumentArena& arena)
{
    std::unique_ptr<Indexer> indexer = IndexerPool::shared().take();
    struct GiveBack {
        std::unique_ptr<Indexer>& indexer;
        ~GiveBack() { IndexerPool::shared().give(std::move(indexer)); }
    } giveBack { indexer };

    if (error_code error = indexer->reserve(text.size()))
        return jsonError(error);
    // The copy ends in spaces: a number, true, false or null at the very end stops there,
    // and so does the walk (see TreeReader).
    std::memcpy(indexer->text.get(), text.data(), text.size());
    std::memset(indexer->text.get() + text.size(), ' ', kPadding);
    if (error_code error = indexer->stage1->stage1(indexer->text.get(), text.size(), simdjson::stage1_mode::regular))
        return jsonError(error);

    Value root;
    if (error_code error = TreeReader(*indexer, Scratch::forThisThread(), arena).readRoot(root))
        return jsonError(error);
    return root;
}

} // namespace

void detail::limitJSONTextsForTesting(size_t bytes)
{
    g_textLimitForTesting.store(bytes, std::memory_order_relaxed);
}

bool isDamagedJSON(const Error& error)
{
    return error.domain == "JSONErrorDomain" && error.code == JSONReadCorruptError;
}

namespace {

Expected<Value> readTree(std::string_view text, detail::DocumentArena& arena)
{
    // A byte-order mark is allowed before the text (some editors write one).
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    // Empty text is no document; its (possibly null) pointer is never read.
    if (text.empty())
        return jsonError(simdjson::EMPTY);

    // Every buffer the reading takes may fail for want of memory (the tree's nodes, the
    // stacks of open elements, unescaped texts): each leaves what it grew as it was, the
    // stacks are emptied on the way out, and the caller learns that the text could not
    // be read, not that it is damaged.
    try {
        return readDocument(text, arena);
    } catch (const std::bad_alloc&) {
        return jsonError(simdjson::MEMALLOC);
    }
}

} // namespace

Expected<Value> parseJSON(std::string_view text)
{
    return readTree(text, detail::DocumentArena::forThisThread());
}

JSONDocument::JSONDocument(std::unique_ptr<detail::DocumentArena> arena, Value root) noexcept
    : m_arena(std::move(arena))
    , m_root(std::move(root))
{
}

JSONDocument::JSONDocument(JSONDocument&& other) noexcept = default;

JSONDocument& JSONDocument::operator=(JSONDocument&& other) noexcept
{
    if (this != &other) {
        m_root = Value(); // while its arena is still there
        m_arena = std::move(other.m_arena);
        m_root = std::move(other.m_root);
    }
    return *this;
}

JSONDocument::~JSONDocument()
{
    m_root = Value(); // before the arena goes
}

Expected<JSONDocument> parseJSONDocument(std::string_view text)
{
    std::unique_ptr<detail::DocumentArena> arena;
    try {
        arena = std::make_unique<detail::DocumentArena>(detail::DocumentArena::Owned {});
    } catch (const std::bad_alloc&) {
        return jsonError(simdjson::MEMALLOC);
    }
    Expected<Value> root = readTree(text, *arena);
    if (!root)
        return root.error();
    return JSONDocument(std::move(arena), std::move(*root));
}

} // namespace platform
