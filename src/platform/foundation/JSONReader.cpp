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
// pass over the tape with no per-value decoding of the element handle. Nodes come
// from the thread's document arena. Recursion is bounded by simdjson's depth limit.
class TreeBuilder {
public:
    explicit TreeBuilder(const dom::document& document)
        : m_tape(document.tape.get())
        , m_strings(document.string_buf.get())
    {
    }

    Value buildRoot()
    {
        size_t index = 1; // tape[0] is the root word
        return build(index);
    }

private:
    static constexpr uint64_t kPayloadMask = simdjson::internal::JSON_VALUE_MASK;
    static constexpr uint32_t kCountMask = simdjson::internal::JSON_COUNT_MASK;

    std::string_view text(uint64_t payload) const
    {
        uint32_t length;
        std::memcpy(&length, m_strings + payload, sizeof length);
        return { reinterpret_cast<const char*>(m_strings + payload + sizeof length), length };
    }

    // The value at `index`; leaves `index` at the word after it.
    Value build(size_t& index)
    {
        uint64_t word = m_tape[index];
        uint64_t payload = word & kPayloadMask;
        switch (char(word >> 56)) {
        case '"':
            ++index;
            return ValueAccess::adopt(
                Value::Type::String, detail::makeInArena<detail::StringStorage>(m_arena, text(payload)));
        case 'l': {
            int64_t number = int64_t(m_tape[index + 1]);
            index += 2;
            return Value(static_cast<long long>(number));
        }
        case 'u': {
            uint64_t number = m_tape[index + 1];
            index += 2;
            return Value(static_cast<unsigned long long>(number));
        }
        case 'd': {
            double number;
            std::memcpy(&number, &m_tape[index + 1], sizeof number);
            index += 2;
            return Value(number);
        }
        case 't':
            ++index;
            return Value(true);
        case 'f':
            ++index;
            return Value(false);
        case '[':
            return buildArray(index, payload);
        case '{':
            return buildDictionary(index, payload);
        default: // 'n'
            ++index;
            return Value();
        }
    }

    Value buildArray(size_t& index, uint64_t payload)
    {
        size_t after = uint32_t(payload); // the word after the closing ']'
        auto* storage = detail::makeInArena<detail::ArrayStorage>(m_arena);
        Value result = ValueAccess::adopt(Value::Type::Array, storage);
        // The count saturates: a bigger array just grows as it goes.
        storage->items.reserve((payload >> 32) & kCountMask);
        for (++index; index + 1 < after;)
            storage->items.push_back(build(index));
        index = after;
        return result;
    }

    Value buildDictionary(size_t& index, uint64_t payload)
    {
        size_t after = uint32_t(payload); // the word after the closing '}'
        auto* storage = detail::makeInArena<detail::DictionaryStorage>(m_arena);
        Value result = ValueAccess::adopt(Value::Type::Dictionary, storage);
        storage->entries.reserve((payload >> 32) & kCountMask);
        for (++index; index + 1 < after;) {
            std::string_view key = text(m_tape[index] & kPayloadMask);
            ++index;
            storage->entries.push_back(Value::Entry { std::string(key), build(index) });
        }
        index = after;
        storage->finishBulkAppend();
        return result;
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
