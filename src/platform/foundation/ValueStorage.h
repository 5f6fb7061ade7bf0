#pragma once

// Value's shared storage, for Value.cpp and the JSON reader and writer only.
// The count is atomic because a Value may be copied to, read on and dropped by
// another thread; writes happen only through a Value that holds the sole count.

#include "platform/foundation/Value.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct Value::Storage {
    // Where a node lives, and so how it goes.
    enum Home : uint8_t {
        kHeap, // its own allocation, deleted when the last Value lets go of it
        kSharedArena, // a chunk of a reading thread's arena, given back when the last Value lets go
        // A chunk of one JSONDocument, which frees the whole tree at once: such a node is never
        // shared and never written to. A copy of it is a copy of its contents (on the heap), and
        // a write goes to such a copy, so nothing outside the document ever points into it.
        kDocument,
    };
    std::atomic<uint32_t> refCount { 1 };
    Home home = kHeap;
};

namespace detail {

// Storage for the nodes of a document being read. A reader makes thousands of
// small nodes at once, which then mostly live and die together, so they are
// cut from 64 KB chunks instead of one malloc each.
// - A reading thread's shared arena (forThisThread): a chunk counts its live nodes and
//   goes back to the system when the last one is freed, on whichever thread. Nodes made
//   later (copies on write, set, append) use the ordinary heap, so a long-lived edit
//   never pins a chunk.
// - A document's own arena (JSONDocument): every part of the tree is cut from it, big
//   element buffers too, and it frees them all at once when the document goes, without
//   visiting a node. What readers of the tree make later (a big dictionary's index, a
//   text's std::string) is noted here and freed with it.
class DocumentArena {
public:
    // The calling thread's arena: fetch it once per document, then allocate.
    static DocumentArena& forThisThread();

    void* allocate(size_t size)
    {
        size = (size + 7) & ~size_t(7);
        if (size_t(m_end - m_next) < size) [[unlikely]]
            return allocateSlowly(size);
        void* node = m_next;
        m_next += size;
        ++m_allocated;
#if defined(__SANITIZE_ADDRESS__)
        unpoison(node, size);
#endif
        return node;
    }
    static void release(void* node, size_t size) noexcept;

    // Where the nodes made here live.
    bool owned() const noexcept
    {
        return m_owned;
    }
    Value::Storage::Home home() const noexcept
    {
        return m_owned ? Value::Storage::kDocument : Value::Storage::kSharedArena;
    }
    // The arena of a document that owns `node` (a node whose home is kDocument).
    static DocumentArena& ownerOf(const void* node) noexcept;
    // A document node gained a part of its own on the heap (its index, its std::string,
    // or the node itself for a huge text): freed when the document goes.
    void notePartOf(Value::Type type, Value::Storage* node) noexcept;

    DocumentArena() = default;
    // A document's own arena.
    struct Owned { };
    explicit DocumentArena(Owned) noexcept
        : m_owned(true)
    {
    }
    DocumentArena(const DocumentArena&) = delete;
    DocumentArena& operator=(const DocumentArena&) = delete;
    ~DocumentArena()
    {
        if (m_owned)
            freeOwned();
        else
            retire();
    }

private:
    void* allocateSlowly(size_t size);
    void openChunk();
    void retire() noexcept;
    void freeOwned() noexcept;
    static void unpoison(void* node, size_t size) noexcept;

    void* m_chunk = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    int64_t m_allocated = 0;
    bool m_owned = false;
    // Owned: every chunk, every big block, and the nodes with parts of their own.
    std::vector<void*> m_blocks;
    std::vector<void*> m_bigBlocks;
    std::mutex m_partsMutex;
    std::vector<std::pair<Value::Type, Value::Storage*>> m_parts;
};

// While one lives on a thread, the element buffers of arrays and dictionaries made on
// that thread come from `arena` (see allocateElements). The JSON reader holds one
// while it builds a tree; scopes nest.
class ElementsFromArena {
public:
    explicit ElementsFromArena(DocumentArena& arena) noexcept;
    ~ElementsFromArena();
    ElementsFromArena(const ElementsFromArena&) = delete;
    ElementsFromArena& operator=(const ElementsFromArena&) = delete;

private:
    DocumentArena* m_previous;
};

template <typename T, typename... Args>
[[gnu::always_inline]] inline T* makeInArena(DocumentArena& arena, Args&&... args)
{
    T* node = new (arena.allocate(sizeof(T))) T(std::forward<Args>(args)...);
    node->home = arena.home();
    return node;
}

// Text, in one of two forms. A string made by the game (`PlainStringStorage`) holds a
// std::string. A reader keeps the characters just after a small node in its arena (a
// malloc and a std::string header per text were most of a parsed tree's bytes), and a
// std::string is made from them, on the heap, only when someone asks for one
// (stringValue); everything that can read a view (the writer, comparisons, number
// readings) reads the characters.
struct StringStorage : Value::Storage {
    // The longest text kept in an arena node; longer ones are plain.
    static constexpr size_t kMaxArenaText = 0xFFFF;
    // In the arena, with room for `value` (at most kMaxArenaText characters) just after the node.
    [[gnu::always_inline]] static StringStorage* makeInArena(DocumentArena& arena, std::string_view value)
    {
        auto* node = new (arena.allocate(sizeof(StringStorage) + value.size())) StringStorage(uint16_t(value.size()));
        node->home = arena.home();
        copyCharacters(node->characters(), value.data(), value.size());
        return node;
    }
    // Bytes taken from the arena by the node (an arena node is never plain).
    size_t arenaSize() const noexcept { return sizeof(StringStorage) + length; }

    bool isPlain() const noexcept { return plain; }
    std::string_view view() const noexcept
    {
        if (plain)
            return *made.load(std::memory_order_relaxed);
        return { characters(), length };
    }
    // The text as a std::string, made from the characters on first use; several threads
    // may ask at once.
    const std::string& string() const noexcept
    {
        if (const std::string* text = made.load(std::memory_order_acquire)) [[likely]]
            return *text;
        return makeString();
    }

    ~StringStorage()
    {
        if (!plain)
            delete made.load(std::memory_order_acquire);
    }
    // A document's node (never destroyed) lets go of the std::string made for it.
    void dropMadeString() noexcept
    {
        if (!plain)
            delete made.exchange(nullptr, std::memory_order_acq_rel);
    }

protected:
    // A plain node: `text` is its own std::string.
    explicit StringStorage(const std::string* text) noexcept
        : plain(true)
        , made(text)
    {
    }

private:
    // Most texts are short: two overlapping moves of fixed size copy them without a call.
    [[gnu::always_inline]] static void copyCharacters(char* to, const char* from, size_t length) noexcept
    {
        if (length >= 8 && length <= 16) {
            uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + length - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + length - 8, &tail, 8);
        } else if (length >= 4 && length < 8) {
            uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + length - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + length - 4, &tail, 4);
        } else {
            std::memcpy(to, from, length);
        }
    }

    explicit StringStorage(uint16_t characterCount) noexcept
        : length(characterCount)
    {
    }
    char* characters() const noexcept { return reinterpret_cast<char*>(const_cast<StringStorage*>(this) + 1); }
    const std::string& makeString() const noexcept;

    // Packed into the word the reference count starts: a parsed text's node is two words.
    bool plain = false;
    uint16_t length = 0; // of the characters after the node (not plain), at most kMaxArenaText
    // Plain: the node's own text. Otherwise the std::string made on first request, or null.
    mutable std::atomic<const std::string*> made { nullptr };
};
static_assert(sizeof(StringStorage) <= 16, "a parsed text's node stays two words");

struct PlainStringStorage : StringStorage {
    explicit PlainStringStorage(std::string value)
        : StringStorage(&text)
        , text(std::move(value))
    {
    }
    PlainStringStorage(const PlainStringStorage&) = delete;
    PlainStringStorage& operator=(const PlainStringStorage&) = delete;

    std::string text;
};

struct DataStorage : Value::Storage {
    std::vector<uint8_t> bytes;
};

struct ArrayStorage : Value::Storage {
    ArrayStorage() = default;
    explicit ArrayStorage(size_t count)
        : items(count)
    {
    }
    std::vector<Value> items;
};

struct ObjectStorage : Value::Storage {
    Ref<Object> object;
};

// Entries in insertion order. Small dictionaries are scanned. A big one gets
// an open-addressing index of (hash, position + 1) slots on its first lookup,
// so a tree that is only walked never pays for one. The index is built by a
// reader (several threads may read one shared dictionary) and published with
// a compare-and-swap; writers hold the only reference and keep it up to date.
struct DictionaryStorage : Value::Storage {
    static constexpr size_t kIndexThreshold = 32;

    struct Slot {
        uint32_t hash;
        uint32_t position; // 0 = empty, else entry index + 1
    };
    using Index = std::vector<Slot>; // a power of two in size, at most half full

    DictionaryStorage() = default;
    // `count` entries with empty keys and null values, for a reader to fill in place.
    explicit DictionaryStorage(size_t count)
        : entries(count)
    {
    }
    DictionaryStorage(const DictionaryStorage& other)
        : Value::Storage()
        , entries(other.entries)
        , keyFilter(other.keyFilter)
    {
    }
    ~DictionaryStorage() { delete index.load(std::memory_order_acquire); }

    std::vector<Value::Entry> entries;
    mutable std::atomic<Index*> index { nullptr };
    // Where the next scan of a small dictionary starts (only a hint; any thread may move it).
    mutable std::atomic<uint32_t> scanHint { 0 };
    // One bit per key fingerprint (see keyFingerprint) of every key ever added: a key
    // whose bit is clear is missing without a scan. Loaders ask for many optional keys
    // that are not there. Removing a key leaves its bit (a clear bit is what counts).
    // Whoever adds entries sets their bits: appendNew, and the JSON reader.
    uint64_t keyFilter = 0;
    static uint64_t keyFilterBit(uint32_t fingerprint) noexcept { return uint64_t(1) << (fingerprint & 63); }

    // Entry index of the key, or -1.
    ptrdiff_t indexOf(std::string_view key) const noexcept;
    // Appends without looking for the key (the caller knows it is new).
    void appendNew(std::string_view key, Value&& value);
    void appendNewEntry(Value::Entry&& entry);
    // Replaces the value of an existing key or appends a new entry.
    void setValue(std::string_view key, Value&& value);
    bool removeKey(std::string_view key);
    // After entries were appended blindly (the JSON reader): a repeated key keeps
    // its first position and takes its last value.
    void finishBulkAppend();
    // The same for a reader that knows a key repeats: merges every repeat.
    void mergeRepeatedKeys();
    void dropIndex() noexcept;

private:
    // indexOf's search when the entry after the last hit (`tried`, or the count when
    // there was none) is not the key.
    [[gnu::noinline]] ptrdiff_t search(std::string_view key, size_t tried) const noexcept;
    const Index* indexForLookup() const noexcept;
    static bool insertIntoIndex(
        Index& slots, const std::vector<Value::Entry>& entries, uint32_t hash, uint32_t position) noexcept;
    static void removeFromIndex(Index& slots, uint32_t hash, uint32_t position, size_t remaining) noexcept;
    bool hasRepeatedKeys() const;
};

// The hash of a dictionary key in the hash tables of dictionaries and of the JSON reader:
// keyed by a secret drawn once per process, so it differs from run to run and nobody can
// choose keys that collide in it. Never store it or send it to another process.
uint32_t hashKey(std::string_view key) noexcept;

// For tests of what follows a reading that ran out of memory: parseJSON fails as if
// the buffers for any text longer than `bytes` could not be had (SIZE_MAX: no limit).
void limitJSONTextsForTesting(size_t bytes);

// A cheap hash of a key into 512 values from its length and three of its bytes, for
// filters that only need to tell most keys apart (the dictionary's key filter, the
// reader's search for repeated keys). Of the odd multipliers tried, these keep apart,
// in the filter, every key a saved game's records hold from the optional ones their
// loaders ask for (a building's "active_task" shared its bit with
// "iso_grid_orientation", so every building without a task was scanned for it), and
// give no two keys of one record the same fingerprint.
inline uint32_t keyFingerprint(std::string_view key) noexcept
{
    if (key.empty())
        return 0;
    auto byte = [&](size_t i) { return uint32_t(uint8_t(key[i])); };
    uint32_t h = uint32_t(key.size()) * 0xC2B2AE3Du ^ byte(0) * 0x165667B1u ^ byte(key.size() - 1) * 0x1B873593u
        ^ byte(key.size() / 2) * 0x85EBCA77u;
    return h >> 23;
}

// Builders for the JSON reader: each returns a Value that adopts fresh storage.
struct ValueAccess {
    static Value adopt(Value::Type type, Value::Storage* storage) noexcept
    {
        Value v;
        v.m_type = type;
        v.m_storage = storage;
        return v;
    }
    static Value::Storage* storage(const Value& v) noexcept { return v.m_storage; }
    // Fill a null Value in place (it holds no storage, so nothing is released).
    static void fill(Value& v, Value::Type type, Value::Storage* storage) noexcept
    {
        v.m_type = type;
        v.m_storage = storage;
    }
    static void fillBool(Value& v, bool b) noexcept
    {
        v.m_type = Value::Type::Bool;
        v.m_bool = b;
    }
    static void fillInt(Value& v, int64_t n) noexcept
    {
        v.m_type = Value::Type::Int;
        v.m_int = n;
    }
    static void fillUInt(Value& v, uint64_t n) noexcept
    {
        v.m_type = Value::Type::UInt;
        v.m_uint = n;
    }
    static void fillDouble(Value& v, double n) noexcept
    {
        v.m_type = Value::Type::Double;
        v.m_double = n;
    }
    // The raw fields, for the writer's inner loop (the caller checked the type).
    static bool rawBool(const Value& v) noexcept { return v.m_bool; }
    static int64_t rawInt(const Value& v) noexcept { return v.m_int; }
    static uint64_t rawUInt(const Value& v) noexcept { return v.m_uint; }
    static double rawDouble(const Value& v) noexcept { return v.m_double; }
};

} // namespace detail
} // namespace platform
