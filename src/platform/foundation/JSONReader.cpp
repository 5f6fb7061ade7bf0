// parseJSON: simdjson validates the whole document and lays it out on its tape
// (numbers already converted), then one walk over the tape builds the Value tree. simdjson
// refuses documents nested deeper than its depth limit, which also bounds the
// recursion of the walk.

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/ValueStorage.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

namespace {

using detail::ValueAccess;
namespace dom = simdjson::dom;

constexpr int64_t kJSONReadCorruptError = 3840;

// simdjson's parser keeps buffers of several times the largest document it
// read; making them anew costs more than the parse itself (fresh pages). A
// small pool keeps two parsers (of documents up to 32 MB) for reuse, without
// tying one to every thread.
class ParserPool {
public:
    static ParserPool& shared()
    {
        static ParserPool* pool = new ParserPool; // lives for the whole run
        return *pool;
    }

    std::unique_ptr<dom::parser> take()
    {
        std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            return std::make_unique<dom::parser>();
        std::unique_ptr<dom::parser> parser = std::move(m_idle.back());
        m_idle.pop_back();
        return parser;
    }

    void give(std::unique_ptr<dom::parser> parser)
    {
        // A parser grown for a huge document gives its memory back.
        if (parser->capacity() > kMaxKeptCapacity)
            return;
        std::lock_guard lock(m_mutex);
        if (m_idle.size() < kMaxIdle)
            m_idle.push_back(std::move(parser));
    }

private:
    static constexpr size_t kMaxIdle = 2;
    static constexpr size_t kMaxKeptCapacity = size_t(32) << 20;

    std::mutex m_mutex;
    std::vector<std::unique_ptr<dom::parser>> m_idle;
};

// Reads simdjson's tape (one 64-bit word per value: a kind letter in the top byte,
// containers pointing past their end and carrying their element count, numbers in
// the next word, texts as offsets into the string buffer) straight into the tree.
// Reading the words directly instead of through dom::element keeps the walk to one
// pass over the tape with no per-value decoding of the element handle. Each value is
// written in place into its slot: arrays and dictionaries are sized once from the
// tape's count, and their nodes and element buffers come from the thread's document
// arena. Recursion is bounded by simdjson's depth limit.
class TreeBuilder {
public:
    explicit TreeBuilder(const dom::document& document)
        : m_tape(document.tape.get())
        , m_strings(document.string_buf.get())
    {
    }

    Value buildRoot()
    {
        detail::ElementsFromArena elements(m_arena);
        Value root;
        build(root, 1); // tape[0] is the root word
        return root;
    }

private:
    static constexpr uint64_t kPayloadMask = simdjson::internal::JSON_VALUE_MASK;
    static constexpr uint32_t kCountMask = simdjson::internal::JSON_COUNT_MASK;
    static constexpr size_t kArenaTextLimit = 4096;
    static_assert(kArenaTextLimit <= detail::StringStorage::kMaxArenaText);

    std::string_view text(uint64_t payload) const
    {
        uint32_t length;
        std::memcpy(&length, m_strings + payload, sizeof length);
        return { reinterpret_cast<const char*>(m_strings + payload + sizeof length), length };
    }

    // Fills the null `out` with the value at `index`; returns the index of the word
    // after it. A failure part-way leaves what was built owned by `out`, the rest null.
    // Inlined into the loops of arrays and dictionaries, so that only a nested array or
    // dictionary costs a call.
    [[gnu::always_inline]] size_t build(Value& out, size_t index)
    {
        uint64_t word = m_tape[index];
        uint64_t payload = word & kPayloadMask;
        switch (char(word >> 56)) {
        case '"': {
            std::string_view value = text(payload);
            // Texts keep their characters beside their node; huge ones go to the heap, not
            // to the arena's chunk.
            detail::StringStorage* storage = value.size() <= kArenaTextLimit
                ? detail::StringStorage::makeInArena(m_arena, value)
                : new detail::PlainStringStorage(std::string(value));
            ValueAccess::fill(out, Value::Type::String, storage);
            return index + 1;
        }
        case 'l':
            ValueAccess::fillInt(out, int64_t(m_tape[index + 1]));
            return index + 2;
        case 'u':
            ValueAccess::fillUInt(out, m_tape[index + 1]);
            return index + 2;
        case 'd': {
            double number;
            std::memcpy(&number, &m_tape[index + 1], sizeof number);
            ValueAccess::fillDouble(out, number);
            return index + 2;
        }
        case 't':
            ValueAccess::fillBool(out, true);
            return index + 1;
        case 'f':
            ValueAccess::fillBool(out, false);
            return index + 1;
        case '[':
            return buildArray(out, index, payload);
        case '{':
            return buildDictionary(out, index, payload);
        default: // 'n': `out` is null already
            return index + 1;
        }
    }

    [[gnu::noinline]] size_t buildArray(Value& out, size_t index, uint64_t payload)
    {
        size_t after = uint32_t(payload); // the word after the closing ']'
        size_t count = (payload >> 32) & kCountMask;
        if (count == kCountMask) {
            // The count saturates: a bigger array grows as it goes.
            auto* storage = detail::makeInArena<detail::ArrayStorage>(m_arena);
            ValueAccess::fill(out, Value::Type::Array, storage);
            for (++index; index + 1 < after;)
                index = build(storage->items.emplace_back(), index);
            return after;
        }
        auto* storage = detail::makeInArena<detail::ArrayStorage>(m_arena, count);
        ValueAccess::fill(out, Value::Type::Array, storage);
        ++index;
        for (Value& item : storage->items)
            index = build(item, index);
        return after;
    }

    // Nearly every key is short enough to be held in place in its entry. Such a key is
    // made from two fixed 8-byte loads (see DictionaryKey::makeShortFromPadded): reading
    // past a short key stays inside the parser's string buffer, which keeps
    // SIMDJSON_PADDING spare bytes after the most its texts can fill; the bytes past the
    // key are cleared before anyone sees them.
    static_assert(simdjson::SIMDJSON_PADDING >= 16);

    // `slot` is a fresh empty key that owns nothing: made anew in place.
    [[gnu::always_inline]] static void makeKey(DictionaryKey& slot, std::string_view key)
    {
        if (key.size() <= DictionaryKey::kInlineCapacity) [[likely]]
            DictionaryKey::makeShortFromPadded(&slot, key.data(), key.size());
        else
            std::construct_at(&slot, key);
    }

    static bool keyBefore(const std::vector<Value::Entry>& entries, size_t end, std::string_view key)
    {
        for (size_t i = 0; i < end; ++i) {
            if (entries[i].key == key)
                return true;
        }
        return false;
    }

    [[gnu::noinline]] size_t buildDictionary(Value& out, size_t index, uint64_t payload)
    {
        size_t after = uint32_t(payload); // the word after the closing '}'
        size_t count = (payload >> 32) & kCountMask;
        if (count == kCountMask) {
            auto* storage = detail::makeInArena<detail::DictionaryStorage>(m_arena);
            ValueAccess::fill(out, Value::Type::Dictionary, storage);
            for (++index; index + 1 < after;) {
                Value::Entry& entry = storage->entries.emplace_back();
                entry.key = DictionaryKey(text(m_tape[index] & kPayloadMask));
                storage->keyFilter |= detail::DictionaryStorage::keyFilterBit(detail::keyFingerprint(entry.key));
                index = build(entry.value, index + 1);
            }
            storage->finishBulkAppend();
            return after;
        }
        auto* storage = detail::makeInArena<detail::DictionaryStorage>(m_arena, count);
        ValueAccess::fill(out, Value::Type::Dictionary, storage);
        // Only a key whose fingerprint is taken already is compared with the keys before it.
        uint64_t seen[8] = {};
        uint64_t filter = 0;
        bool repeated = false;
        ++index;
        for (size_t i = 0; i < count; ++i) {
            Value::Entry& entry = storage->entries[i];
            std::string_view key = text(m_tape[index] & kPayloadMask);
            uint32_t bit = detail::keyFingerprint(key);
            filter |= detail::DictionaryStorage::keyFilterBit(bit);
            uint64_t& word = seen[bit >> 6];
            if (word & (uint64_t(1) << (bit & 63)))
                repeated = repeated || keyBefore(storage->entries, i, key);
            word |= uint64_t(1) << (bit & 63);
            makeKey(entry.key, key);
            index = build(entry.value, index + 1);
        }
        storage->keyFilter = filter;
        // A repeated key keeps its first position and takes its last value.
        if (repeated)
            storage->mergeRepeatedKeys();
        return after;
    }

    const uint64_t* m_tape;
    const uint8_t* m_strings;
    detail::DocumentArena& m_arena = detail::DocumentArena::forThisThread();
};

bool isJSONNumberDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True when the integer digits (no sign, no leading zeros) exceed `limit`.
bool exceeds(std::string_view digits, std::string_view limit)
{
    return digits.size() != limit.size() ? digits.size() > limit.size() : digits > limit;
}

// simdjson refuses integers beyond 64 bits; we read them as doubles. Returns
// the text with ".0" after each such integer, or nothing when there is none.
std::optional<std::string> widenHugeIntegers(std::string_view text)
{
    std::string result;
    bool changed = false;
    size_t copied = 0;
    for (size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                i += text[i] == '\\';
            ++i;
            continue;
        }
        if (c != '-' && !isJSONNumberDigit(c)) {
            ++i;
            continue;
        }
        bool negative = c == '-';
        size_t start = i + negative;
        size_t end = start;
        while (end < text.size() && isJSONNumberDigit(text[end]))
            ++end;
        bool integral = end == text.size() || (text[end] != '.' && text[end] != 'e' && text[end] != 'E');
        std::string_view digits = text.substr(start, end - start);
        if (integral && exceeds(digits, negative ? "9223372036854775808" : "18446744073709551615")) {
            result.append(text.substr(copied, end - copied));
            result.append(".0");
            copied = end;
            changed = true;
        }
        i = std::max(end, i + 1);
        while (i < text.size()
            && (isJSONNumberDigit(text[i]) || text[i] == '.' || text[i] == 'e' || text[i] == 'E' || text[i] == '+'
                || text[i] == '-'))
            ++i;
    }
    if (!changed)
        return std::nullopt;
    result.append(text.substr(copied));
    return result;
}

Error jsonError(simdjson::error_code code)
{
    std::string message = std::string("The JSON text is damaged: ") + simdjson::error_message(code);
    return Error(
        "JSONErrorDomain", kJSONReadCorruptError, Value::dictionary({ { "NSLocalizedDescription", message } }));
}

} // namespace

Expected<Value> parseJSON(std::string_view text)
{
    std::unique_ptr<dom::parser> parser = ParserPool::shared().take();
    struct GiveBack {
        std::unique_ptr<dom::parser>& parser;
        ~GiveBack() { ParserPool::shared().give(std::move(parser)); }
    } giveBack { parser };

    // A byte-order mark is allowed before the text (some editors write one).
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    // Empty text is no document; simdjson must not be handed its (possibly null) pointer.
    if (text.empty())
        return jsonError(simdjson::EMPTY);

    dom::element root; // only checked: the tree is read from the parser's tape
    // The text has no padding of its own; simdjson copies it into its buffer.
    auto error = parser->parse(text.data(), text.size(), true).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        if (std::optional<std::string> widened = widenHugeIntegers(text))
            error = parser->parse(*widened).get(root);
    }
    if (error)
        return jsonError(error);
    return TreeBuilder(parser->doc).buildRoot();
}

} // namespace platform
