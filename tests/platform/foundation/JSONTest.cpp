/*
 * Holds the JSON reader and writer to each other: most tests parse a text, write the value back
 * and compare the result with an expected spelling or with the first value. Others feed damaged,
 * too deeply nested or very big texts and look at the error, or at whether the next parse still
 * works. The reader is reached through parseJSON and parseJSONDocument, the writer through toJSON
 * and JSONStream. Two tests lower a limit on text size that outlasts the call, so they must raise
 * it again before anything else parses.
 */
#include "platform/foundation/Error.h"
#include "platform/foundation/JSONStream.h"
#include "platform/foundation/Value.h"
#include "platform/foundation/ValueStorage.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

using platform::Date;
using platform::JSONWriteOptions;
using platform::parseJSON;
using platform::toJSON;
using platform::Value;

namespace {

// The quotes in the description show that an object's text is escaped by the writer like any other
// string.
class Token : public platform::Object {
public:
    std::string description() const override { return "Token \"7\""; }
};

// A refused text records a failure but does not stop the test: the caller gets a default Value.
// Callers that go on to index into the result therefore check its size with ASSERT first.
Value parseOrFail(std::string_view text)
{
    auto result = parseJSON(text);
    EXPECT_TRUE(result.hasValue()) << text << ": " << (result ? "" : result.error().description());
    return result ? *result : Value();
}

// The innermost array is empty, so nested(2) is "[[]]": two arrays, of which one holds something.
// The nesting limit depends on that difference.
std::string nested(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

TEST(Foundation_JSON, NumbersKeepTheirKind)
{
    struct Case {
        const char* text;
        Value::Type type;
        const char* written;
    };
    // Integers go to Int while they fit in 64 signed bits, then to UInt: 9223372036854775807 is
    // the last Int and 9223372036854775808 the first UInt. A minus sign on an integer zero is
    // lost, as "-0" reads as Int 0. Any text with a point or an exponent is a Double, even when
    // its value is whole.
    const Case cases[] = {
        { "0", Value::Type::Int, "0" },
        { "-0", Value::Type::Int, "0" },
        { "42", Value::Type::Int, "42" },
        { "-9223372036854775808", Value::Type::Int, "-9223372036854775808" },
        { "9223372036854775807", Value::Type::Int, "9223372036854775807" },
        { "9223372036854775808", Value::Type::UInt, "9223372036854775808" },
        { "18446744073709551615", Value::Type::UInt, "18446744073709551615" },
        // Beyond 64 bits: read as the nearest double.
        { "18446744073709551616", Value::Type::Double, "18446744073709551616.0" },
        { "-9223372036854775809", Value::Type::Double, "-9223372036854775808.0" },
        { "123456789012345678901234567890", Value::Type::Double, "1.2345678901234568e+29" },
        { "1.0", Value::Type::Double, "1.0" },
        { "-2.50", Value::Type::Double, "-2.5" },
        { "1e2", Value::Type::Double, "100.0" },
        { "0.1", Value::Type::Double, "0.1" },
        { "1.7976931348623157e308", Value::Type::Double, "1.7976931348623157e+308" },
        { "5e-324", Value::Type::Double, "5e-324" },
        { "1.5e9", Value::Type::Double, "1500000000.0" },
        { "0.000001", Value::Type::Double, "0.000001" },
        { "1e-7", Value::Type::Double, "1e-07" },
        { "1e20", Value::Type::Double, "100000000000000000000.0" },
        { "0.30000000000000004", Value::Type::Double, "0.30000000000000004" },
    };
    for (const Case& c : cases) {
        Value v = parseOrFail(c.text);
        EXPECT_EQ(v.type(), c.type) << c.text;
        std::string written = toJSON(v);
        EXPECT_EQ(written, c.written) << c.text;
        // The written text must lead back to the same kind, not just the same number. That is why
        // 1e2 is written as 100.0: a plain 100 would come back as Int.
        Value again = parseOrFail(written);
        EXPECT_EQ(again.type(), c.type) << written;
        EXPECT_TRUE(again == v) << written;
    }
}

// The writer has a fast path for short decimals; it must print exactly what
// the shortest round-trip conversion prints, and read back bit for bit.
TEST(Foundation_JSON, DoublesPrintTheShortestTextThatReadsBack)
{
    // Builds the expected text from std::to_chars, which gives the shortest digits that read back.
    // From 1e-6 up to but not including 1e21 the plain decimal form is used, outside that range
    // whichever form to_chars picks. A result with neither point nor exponent gets ".0": 1e15
    // becomes "1000000000000000.0", while 5e-324 stays as it is.
    auto reference = [](double d) {
        char buffer[64];
        double magnitude = std::fabs(d);
        char* end = magnitude >= 1e-6 && magnitude < 1e21
            ? std::to_chars(buffer, buffer + 64, d, std::chars_format::fixed).ptr
            : std::to_chars(buffer, buffer + 64, d).ptr;
        std::string text(buffer, end);
        if (text.find_first_of(".e") == std::string::npos)
            text += ".0";
        return text;
    };
    std::vector<double> values = { 0.1, 1.0 / 3, 2.0 / 3, 1e15 - 1, 999999999999999.9, 1e15, 1e-6, 9.999999e-7,
        123456789012345.6, 0.000001234, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 4503599627370496.5,
        9007199254740993.0, 0.3, 100.25 };
    // A fixed start and unsigned arithmetic that wraps give the same sequence in every run, so a
    // failing value can be met again.
    uint64_t state = 12345;
    auto next = [&] { return state = state * 6364136223846793005ull + 1442695040888963407ull; };
    for (int i = 0; i < 20000; ++i) {
        // Random bits taken as a double reach exponents that random decimals would not. NaN and
        // the infinities are left out because the writer spells them null, which cannot read back
        // as a number.
        uint64_t bits = next();
        double fromBits;
        std::memcpy(&fromBits, &bits, sizeof fromBits);
        if (std::isfinite(fromBits))
            values.push_back(fromBits);
        // Makes decimals with at most eleven places, the sort of number a short-decimal path would
        // handle: 123456789 with 3 places is 123456.789. The copy scaled by 1e-5 brings in smaller
        // magnitudes, many of them around the 1e-6 border, and values that are no longer short
        // decimals.
        int places = int(next() % 12);
        double decimal = double(int64_t(next() % 2000000000) - 1000000000) / std::pow(10.0, places);
        values.push_back(decimal);
        values.push_back(decimal * 1e-5);
    }
    for (double d : values) {
        std::string written = toJSON(Value(d));
        ASSERT_EQ(written, reference(d)) << std::hexfloat << d;
        double back = parseOrFail(written).doubleValue();
        // Comparing the bytes also tells 0.0 from -0.0, which == would call equal.
        ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << written;
    }
}

TEST(Foundation_JSON, DocumentsRoundTrip)
{
    struct Case {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        { "null", "null" },
        { " true ", "true" },
        { "\"plain\"", "\"plain\"" },
        { "[]", "[]" },
        { "{}", "{}" },
        { "[1, [2, [3, {\"a\": [ ]}]], {}]", "[1,[2,[3,{\"a\":[]}]],{}]" },
        { "{\"z\":1,\"a\":{\"y\":null,\"b\":[true,false]}}", "{\"z\":1,\"a\":{\"y\":null,\"b\":[true,false]}}" },
        { "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u0001 \\u001f\"",
            "\"\\\" \\\\ / \\b \\f \\n \\r \\t \\u0001 \\u001f\"" },
        { "\"\\u00e9\\u4e2d\\ud83d\\ude00 caf\xc3\xa9\"", "\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80 caf\xc3\xa9\"" },
        { "\"nul\\u0000byte\"", "\"nul\\u0000byte\"" },
        { "\"\xEF\xBB\xBF\"", "\"\xEF\xBB\xBF\"" },
        { "\xEF\xBB\xBF{\"bom\":1}", "{\"bom\":1}" },
        // A repeated key keeps its first place and takes its last value.
        { "{\"a\":1,\"b\":2,\"a\":3}", "{\"a\":3,\"b\":2}" },
        { "{\"\":1,\"x\":2,\"\":3,\"x\":4,\"y\":5}", "{\"\":3,\"x\":4,\"y\":5}" },
    };
    for (const Case& c : cases) {
        Value v = parseOrFail(c.text);
        EXPECT_EQ(toJSON(v), c.written) << c.text;
        EXPECT_TRUE(parseOrFail(toJSON(v)) == v) << c.text;
    }
    // The length 8 is needed because a std::string made from the bare literal would end at the
    // zero byte, after "nul".
    EXPECT_EQ(parseOrFail("\"nul\\u0000byte\"").stringValue(), std::string("nul\0byte", 8));
}

TEST(Foundation_JSON, BigObjectsKeepOrderAndResolveRepeatedKeys)
{
    std::string text = "{";
    for (int i = 0; i < 500; ++i)
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    // The repeated key changes type as well, from the number 7 to a text, so an entry left with
    // its old value would show. The size stays 500 and the key stays at index 7.
    text += "\"k7\":\"again\"}";
    Value v = parseOrFail(text);
    ASSERT_EQ(v.size(), 500u);
    EXPECT_EQ(v.dictionaryEntries()[7].key, "k7");
    EXPECT_EQ(v["k7"].stringValue(), "again");
    EXPECT_EQ(v["k499"].intValue(), 499);
    EXPECT_EQ(v.dictionaryEntries().back().key, "k499");
}

// A repeated key is found however many distinct keys come before it: in the few first
// (scanned), just past them, and deep in a dictionary of 100,000 keys, with big
// dictionaries nested inside big ones (whose keys share the reader's stack).
TEST(Foundation_JSON, RepeatedKeysAreFoundInDictionariesOfAnySize)
{
    struct Case {
        int count; // distinct keys
        int repeated; // the key written again at the end, or -1
    };
    // The counts step across 64 and then grow, with the repeated key placed first, in the middle
    // or last. With -1 nothing is repeated and a new key "last" closes the dictionary instead.
    const Case cases[] = { { 63, 0 }, { 64, 63 }, { 65, 64 }, { 700, 0 }, { 700, 350 }, { 5000, 4999 },
        { 100000, 77777 }, { 100000, -1 } };
    // Spreads the keys so that they do not arrive in numeric order: key(1) is "key7919". They stay
    // distinct because 1000003 is prime and larger than any index used. The product fits an int up
    // to an index of about 271,000, so a larger count here would need a wider type.
    auto key = [](int i) { return "key" + std::to_string(i * 7919 % 1000003); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " keys, repeated " + std::to_string(c.repeated));
        std::string inner = "{";
        for (int i = 0; i < 2000; ++i)
            inner += "\"" + key(i) + "\":" + std::to_string(i) + ",";
        inner += "\"" + key(1999) + "\":\"inner again\"}";
        std::string text = "{";
        // The second key holds the 2000-key inner dictionary, so that one is opened and closed
        // while the outer dictionary is still being read, and outer keys follow it. No case
        // repeats key 1, as that would replace the inner dictionary checked below.
        for (int i = 0; i < c.count; ++i)
            text += "\"" + key(i) + "\":" + (i == 1 ? inner : std::to_string(i)) + ",";
        text += c.repeated >= 0 ? "\"" + key(c.repeated) + "\":\"again\"}" : "\"last\":true}";
        Value v = parseOrFail(text);
        // The closing "last" key adds one entry when nothing is repeated: 100,001 for the final
        // case.
        ASSERT_EQ(v.size(), size_t(c.count + (c.repeated < 0)));
        const std::vector<Value::Entry>& entries = v.dictionaryEntries();
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(entries[size_t(i)].key, key(i)) << "order kept";
        if (c.repeated >= 0)
            EXPECT_EQ(v[key(c.repeated)].stringValue(), "again");
        // The last numbered key holds a text exactly when it is the repeated one, as with 64 of
        // 65; otherwise it must still hold its number.
        EXPECT_EQ(v[key(c.count - 1)].isString(), c.repeated == c.count - 1);
        const Value& nestedBig = v[key(1)];
        ASSERT_EQ(nestedBig.size(), 2000u);
        EXPECT_EQ(nestedBig[key(1999)].stringValue(), "inner again");
        EXPECT_EQ(nestedBig[key(0)].intValue(), 0);
    }
}

namespace {

// The key hash as it was: FNV-1a, folded, the same in every run.
uint32_t unkeyedFNV(std::string_view key)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : key)
        h = (h ^ c) * 0x100000001b3ull;
    // Folding the upper half into the lower matters because slots are picked by the low bits.
    return uint32_t(h ^ (h >> 32));
}

// Hashes are returned as decimal text so that they can be joined with commas and handed to another
// process through the environment.
std::vector<std::string> keyHashesOf(const std::vector<std::string>& keys)
{
    std::vector<std::string> hashes;
    for (const std::string& key : keys)
        hashes.push_back(std::to_string(platform::detail::hashKey(key)));
    return hashes;
}

} // namespace

// The keys of a big dictionary (the reader's key set, a dictionary's index) land in slots by
// a hash keyed per process: keys worked out to share a slot of a published hash (here 48
// keys that all fall in one of 4096 slots under the old FNV-1a) spread out, and another
// process hashes the same keys differently, so no list of colliding keys holds for a run.
TEST(Foundation_JSON, KeyHashIsKeyedPerProcessSoCollisionsCannotBeWorkedOutAhead)
{
    constexpr uint32_t kMask = 4095;
    std::vector<std::string> crafted;
    // Tries k0, k1, k2 and so on and keeps those that share k0's slot; k0 itself is the first. If
    // the slots fill evenly, one key in 4096 fits, so finding the other 47 takes roughly 190,000
    // tries.
    for (int i = 0; crafted.size() < 48; ++i) {
        std::string key = "k" + std::to_string(i);
        if ((unkeyedFNV(key) & kMask) == (unkeyedFNV("k0") & kMask))
            crafted.push_back(key);
    }
    std::set<uint32_t> slots;
    for (const std::string& key : crafted) {
        // The copy has its own storage, so equal hashes here mean that the characters decide the
        // hash and not their address.
        EXPECT_EQ(platform::detail::hashKey(key), platform::detail::hashKey(std::string(key))) << "stable in a run";
        slots.insert(platform::detail::hashKey(key) & kMask);
    }
    // A few shared slots are normal: 48 keys make 1128 pairs, and with 4096 slots about 0.3 of
    // those pairs would meet by chance. Asking for more than 40 distinct slots leaves ample room
    // for that, while an unkeyed hash would give just one.
    EXPECT_GT(slots.size(), 40u) << "the crafted keys still share slots";

    // They still read back, each once.
    std::string text = "{";
    for (const std::string& key : crafted)
        text += "\"" + key + "\":1,";
    text += "\"" + crafted[0] + "\":2}";
    Value v = parseOrFail(text);
    EXPECT_EQ(v.size(), crafted.size());
    EXPECT_EQ(v[crafted[0]].intValue(), 2);

    // A new process (the test binary run again) draws its own secret.
    const std::vector<std::string> sample { "id", "name", "k0", "a much longer key than eight bytes" };
    std::string ours;
    for (const std::string& hash : keyHashesOf(sample))
        ours += hash + ",";
    // Not over the parent's in the child, which runs this test again from its start.
    ::setenv("QV_TEST_PARENT_KEY_HASHES", ours.c_str(), 0);
    // The "threadsafe" style starts the test binary anew for the child. The "fast" style merely
    // forks, and a forked child would inherit the parent's secret and get equal hashes. The old
    // style is kept because the flag is shared by the whole test program.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 when its hashes differ from the parent's, and with 3 when they are
    // equal or the variable is not set, so a lost environment cannot pass as success. std::_Exit
    // ends it without running exit handlers.
    EXPECT_EXIT(
        {
            std::string theirs;
            for (const std::string& hash : keyHashesOf(sample))
                theirs += hash + ",";
            const char* parent = std::getenv("QV_TEST_PARENT_KEY_HASHES");
            std::_Exit(parent && theirs != parent ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
    ::unsetenv("QV_TEST_PARENT_KEY_HASHES");
}

// Keys of every length around what a std::string holds in place, escaped ones, and a
// document whose last text is a short key (nothing of the parser's after it).
TEST(Foundation_JSON, KeysOfEveryLengthReadBackExactly)
{
    std::string text = "{";
    std::vector<std::string> keys;
    // Each key's value is its own length, which is also its index since lengths start at 0. The
    // letters are shifted by the length, so the keys begin with different letters and a cut or
    // mixed-up key cannot pass for another one: length 1 gives "b", length 2 gives "cd".
    for (size_t length = 0; length <= 20; ++length) {
        std::string key;
        for (size_t i = 0; i < length; ++i)
            key += char('a' + (i + length) % 26);
        keys.push_back(key);
        text += (length ? ",\"" : "\"") + key + "\":" + std::to_string(length);
    }
    text += ",\"tab\\tkey\":21}";
    // This key takes index 21, matching the value written for it; in the document its tab is an
    // escape, so the stored key is one character shorter than its spelling.
    keys.push_back("tab\tkey");
    Value v = parseOrFail(text);
    ASSERT_EQ(v.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(v.dictionaryEntries()[i].key, keys[i]);
        EXPECT_EQ(v.dictionaryEntries()[i].key.size(), keys[i].size());
        EXPECT_EQ(v[keys[i]].intValue(), int(i)) << keys[i];
    }
    for (const char* last : { R"({"k":null})", R"([{"a":1},{"bc":[]}])", R"({"":{"x":{}}})" }) {
        Value small = parseOrFail(last);
        EXPECT_EQ(toJSON(small), last);
    }
}

TEST(Foundation_JSON, LargeDocumentsParse)
{
    // Past the size a thread keeps its parser for.
    std::string text = "[";
    for (int i = 0; i < 60000; ++i)
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"record number " + std::to_string(i) + "\"},";
    // Turns the comma after the last record into the closing bracket.
    text.back() = ']';
    // Guards the premise of the test: a record takes about 42 bytes, so 60,000 of them come to
    // some 2.5 million, over the 2,097,152 needed. Shortening the records could quietly bring the
    // text under that.
    ASSERT_GT(text.size(), size_t(2) << 20);
    Value v = parseOrFail(text);
    ASSERT_EQ(v.size(), 60000u);
    EXPECT_EQ(v[59999]["name"].stringValue(), "record number 59999");
    EXPECT_EQ(toJSON(v), text);
    EXPECT_EQ(parseOrFail("[1]").size(), 1u) << "small documents still parse after a big one";
}

TEST(Foundation_JSON, DamagedDocumentsGiveAnErrorNotACrash)
{
    // The entries are std::string because one of them holds a zero byte, which needs its length of
    // 7 given. 1e400 is refused rather than read as infinity, and the long runs of brackets must
    // end in an error instead of using up the stack.
    const std::string cases[] = {
        "",
        "   ",
        "[1, 2",
        "{\"a\": 1",
        "{\"a\" 1}",
        "{\"a\": }",
        "{a: 1}",
        "[1,]",
        "[1] [2]",
        "{} x",
        "\"unterminated",
        "\"bad escape \\x\"",
        "\"short \\u12\"",
        "\"lone surrogate \\ud800\"",
        "\"raw\ncontrol\"",
        "\"bad utf8 \xC3\x28\"",
        "01",
        "1.",
        "-",
        "1e400",
        "NaN",
        "tru",
        "nul",
        std::string("[1,\0 2]", 7),
        nested(10000),
        std::string(10000, '[') + "1",
        "{\"a\":" + std::string(5000, '{'),
    };
    for (const std::string& text : cases) {
        auto result = parseJSON(text);
        ASSERT_FALSE(result.hasValue()) << text.substr(0, 40);
        EXPECT_EQ(result.error().domain, "JSONErrorDomain");
        EXPECT_NE(result.error().localizedDescription().find("damaged"), std::string::npos)
            << result.error().localizedDescription();
    }
    // An empty read (a 0-byte file) has no buffer at all.
    auto empty = parseJSON(std::string_view());
    ASSERT_FALSE(empty.hasValue());
    EXPECT_EQ(empty.error().domain, "JSONErrorDomain");
}

TEST(Foundation_JSON, NestingUpToTheLimitParsesAndBeyondIsRefused)
{
    Value v = parseOrFail(nested(1000));
    size_t depth = 0;
    // Steps into the first item until a value is not an array. The innermost array is empty, so
    // the last step relies on at(0) giving some value that is not an array when there is no item.
    for (const Value* p = &v; p->isArray(); p = &p->at(0))
        ++depth;
    EXPECT_EQ(depth, 1000u);
    EXPECT_EQ(toJSON(v), nested(1000));

    // Of 1025 nested arrays the innermost is empty, so 1024 hold something, one more than the
    // limit allows. nested(1024) would still fit.
    auto deep = parseJSON(nested(1025));
    ASSERT_FALSE(deep.hasValue());
    EXPECT_NE(deep.error().localizedDescription().find("deep"), std::string::npos)
        << deep.error().localizedDescription();
}

// Every rule holds inside arrays and dictionaries and after the document too, not only
// for a document that is one value.
TEST(Foundation_JSON, DamagedValuesAreRefusedWhereverTheyStand)
{
    // The words and numbers here go wrong at their end or just after it, so the reader must check
    // what follows a value and not only how it starts. The long number followed by x does so for
    // one past 64 bits, which is read as a double. The last two hold a byte order mark and no
    // value at all.
    const std::string cases[] = {
        // After a whole document.
        "1 2",
        "\"a\" \"b\"",
        "true false",
        "null,",
        "{}}",
        "[]]",
        // Words and numbers in arrays and dictionaries.
        "[tru]",
        "[truex]",
        "[nulll]",
        "{\"a\":fals}",
        "[01]",
        "[1.]",
        "[-]",
        "[1e]",
        "[.5]",
        "[+1]",
        "[1.5e+]",
        "{\"a\":-}",
        "[1x]",
        "[184467440737095516160x]",
        "[1e400]",
        // Structure.
        "[1 2]",
        "[,]",
        "[,1]",
        "[1}",
        "{\"a\":1]",
        "{\"a\":1,}",
        "{\"a\":1 \"b\":2}",
        "{\"a\"}",
        "{\"a\":}",
        "{,}",
        "{1:2}",
        "{\"a\"::1}",
        "{\"a\":1:2}",
        "]",
        "}",
        ":",
        ",",
        "[\"a\":1]",
        "{\"a\":1,\"b\"",
        // Texts.
        "[\"bad \\q escape\"]",
        "{\"bad \\x key\":1}",
        "{\"k\":\"\\ud800 lone\"}",
        "[\"raw\ttab\"]",
        "[\"a\"x]",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF   ",
    };
    for (const std::string& text : cases) {
        auto result = parseJSON(text);
        ASSERT_FALSE(result.hasValue()) << text;
        EXPECT_EQ(result.error().domain, "JSONErrorDomain");
        EXPECT_NE(result.error().localizedDescription().find("damaged"), std::string::npos) << text;
    }
}

// Texts and keys of every length up to and past a few words, with an escape at each
// place or none, and blanks between a text and what follows it.
TEST(Foundation_JSON, TextsOfEveryLengthWithOrWithoutEscapesReadBackExactly)
{
    auto plain = [](size_t length) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += char('a' + (i * 7 + length) % 26);
        return text;
    };
    std::vector<std::string> texts;
    for (size_t length = 0; length <= 80; ++length) {
        texts.push_back(plain(length));
        // Puts a quote, a backslash, a newline, a tab and a two-byte character at place after
        // place. The step grows with the length to keep the number of texts down: up to length 11
        // each place is tried, and at length 80 the step is 7, which gives twelve places.
        for (size_t at = 0; at < length; at += 1 + length / 12)
            texts.push_back(plain(at) + "\"\\\n\t\xC3\xA9" + plain(length - at));
    }
    texts.push_back(plain(5000));
    texts.push_back(plain(4000) + "\\" + plain(1000));
    for (const std::string& text : texts) {
        std::string written = toJSON(Value(text));
        // Puts the same text in each position a string can take: array item, key, value and whole
        // document, both tight and with blanks around it. The extra key "x" must not equal a
        // tested text, or it would count as repeated and replace the value; the one-letter text is
        // "b".
        for (const std::string& document :
            { "[" + written + "]", "[ " + written + " \n,\t" + written + "\r\n]", "{" + written + ":" + written + "}",
                "{ " + written + "\t:\n" + written + " ,\"x\" : 1 }", written, " " + written + " \n" }) {
            Value v = parseOrFail(document);
            // The kind of the root tells which of the documents was read, and so where the text
            // has to be looked for.
            if (v.isString()) {
                EXPECT_EQ(v.stringValue(), text);
            } else if (v.isArray()) {
                ASSERT_GE(v.size(), 1u) << document;
                for (const Value& item : v.arrayItems())
                    EXPECT_EQ(item.stringValue(), text) << document;
            } else {
                ASSERT_GE(v.size(), 1u) << document;
                EXPECT_EQ(v.dictionaryEntries()[0].key, text) << document;
                EXPECT_EQ(v.dictionaryEntries()[0].value.stringValue(), text) << document;
            }
        }
    }
}

// The limit counts arrays and dictionaries that hold something: one empty one more fits.
TEST(Foundation_JSON, NestingLimitCountsContainersThatHoldSomething)
{
    // Wraps the inner text in arrays at even levels and dictionaries at odd ones, then closes them
    // in reverse order: around(2, "1") is [{"k":1}]. Both kinds thus count toward one shared
    // limit.
    auto around = [](size_t depth, const std::string& inner) {
        std::string text;
        for (size_t i = 0; i < depth; ++i)
            text += i % 2 ? "{\"k\":" : "[";
        text += inner;
        for (size_t i = depth; i-- > 0;)
            text += i % 2 ? "}" : "]";
        return text;
    };
    // With 1023 containers around it, a number or an empty container still fits. A 1024th
    // container that holds something is refused, whether it comes from the wrapping or from the
    // inner text.
    EXPECT_TRUE(parseJSON(around(1023, "1")).hasValue());
    EXPECT_TRUE(parseJSON(around(1023, "[]")).hasValue());
    EXPECT_TRUE(parseJSON(around(1023, "{}")).hasValue());
    EXPECT_FALSE(parseJSON(around(1024, "1")).hasValue());
    EXPECT_FALSE(parseJSON(around(1023, "[1]")).hasValue());
    EXPECT_FALSE(parseJSON(around(1023, "{\"a\":1}")).hasValue());
}

TEST(Foundation_JSON, HugeIntegersReadAsDoublesInsideDocuments)
{
    Value v = parseOrFail(
        "{\"big\":18446744073709551616,\"list\":[-9223372036854775809, 123456789012345678901234567890 ,1],"
        "\"uint\":18446744073709551615}");
    // Just the numbers outside 64 bits change to doubles; the 1 beside them in the list stays an
    // integer, and the largest unsigned value keeps its exact digits.
    EXPECT_EQ(toJSON(v),
        "{\"big\":18446744073709551616.0,\"list\":[-9223372036854775808.0,1.2345678901234568e+29,1],"
        "\"uint\":18446744073709551615}");
}

// A document refused part-way leaves nothing of itself behind: the next one reads
// whole, and big arrays and dictionaries nested in others keep every element.
TEST(Foundation_JSON, ReadsAfterARefusedDocumentAreWhole)
{
    std::string big = "{\"list\":[";
    for (int i = 0; i < 3000; ++i)
        big += std::to_string(i) + ",";
    big += "{\"inner\":{";
    for (int i = 0; i < 1000; ++i)
        big += "\"key" + std::to_string(i) + "\":[\"v" + std::to_string(i) + "\"],";
    big += "\"last\":true}}],\"after\":\"end\"}";
    std::string damaged = big;
    // Replaces the 11 characters of "last":true with the same text lacking its final e. The damage
    // thus comes near the end, when thousands of items are already read and three containers are
    // still open.
    damaged.replace(damaged.find("\"last\":true"), 11, "\"last\":tru");
    // The second round refuses the damaged text after a successful read, so both orders are
    // covered.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(parseJSON(damaged).hasValue());
        Value v = parseOrFail(big);
        const Value& list = v["list"];
        // The 3000 numbers are followed by the dictionary at index 3000; that one has 1000
        // numbered keys and "last".
        ASSERT_EQ(list.size(), 3001u);
        EXPECT_EQ(list[2999].intValue(), 2999);
        const Value& inner = list[3000]["inner"];
        ASSERT_EQ(inner.size(), 1001u);
        EXPECT_EQ(inner["key999"][0].stringValue(), "v999");
        EXPECT_EQ(inner.dictionaryEntries().back().key, "last");
        EXPECT_EQ(v["after"].stringValue(), "end");
        EXPECT_EQ(toJSON(v), big);
    }
}

// A text that could not be read for want of memory is not called damaged, and leaves
// the reader as it found it: later texts, small and big, read as before.
TEST(Foundation_JSON, ATextReadWithoutMemoryIsNotDamagedAndTheNextOnesRead)
{
    std::string big = "[";
    for (int i = 0; i < 200000; ++i)
        big += std::to_string(i) + ",";
    big += "true]";
    // One byte less than the text needs, so this text alone is what the limit turns away.
    platform::detail::limitJSONTextsForTesting(big.size() - 1);
    auto failed = parseJSON(big);
    // The limit is lifted before the first ASSERT, because a failing ASSERT leaves the function
    // and would keep the limit in force for later tests.
    platform::detail::limitJSONTextsForTesting(SIZE_MAX);
    ASSERT_FALSE(failed.hasValue());
    EXPECT_FALSE(platform::isDamagedJSON(failed.error())) << failed.error().description();
    EXPECT_EQ(failed.error().code, platform::JSONReadOutOfMemoryError);
    EXPECT_NE(failed.error().localizedDescription().find("memory"), std::string::npos);
    EXPECT_EQ(parseOrFail("{\"after\":[1,2]}")["after"].size(), 2u);
    EXPECT_EQ(parseOrFail(big).size(), 200001u);

    // The counterpart: a text that really is malformed must still be reported as damaged, so the
    // two kinds of error can be told apart.
    auto damaged = parseJSON("{\"a\":tru}");
    ASSERT_FALSE(damaged.hasValue());
    EXPECT_TRUE(platform::isDamagedJSON(damaged.error()));
}

TEST(Foundation_JSON, WriterEscapesTextAndRepairsBrokenUTF8)
{
    struct Case {
        std::string text;
        std::string written;
    };
    // How many U+FFFD appear depends on how far the bytes could have begun a character. E2 82 is a
    // good start cut short and gives one. C0 can never start a character and AF cannot stand
    // alone, so they give two. A0 may not follow ED, so the encoded surrogate gives three. Byte 7F
    // is not escaped.
    const Case cases[] = {
        { "plain text that is longer than eight bytes", "\"plain text that is longer than eight bytes\"" },
        { "q\"b\\s/", "\"q\\\"b\\\\s/\"" },
        { std::string("\x01\x1f\x7f\0", 4), "\"\\u0001\\u001f\x7f\\u0000\"" },
        { "tab\there, newline\n", "\"tab\\there, newline\\n\"" },
        { "ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf",
            "\"ok \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\"" },
        // Each broken sequence becomes one U+FFFD.
        { "a\xC3(b", "\"a\xEF\xBF\xBD(b\"" },
        { "\xE2\x82", "\"\xEF\xBF\xBD\"" },
        { "\xF0\x9F\x98", "\"\xEF\xBF\xBD\"" },
        { "\x80\xBF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" }, // encoded surrogate
        { "\xF5\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "long run of clean text then \xFF at the end", "\"long run of clean text then \xEF\xBF\xBD at the end\"" },
    };
    for (const Case& c : cases) {
        std::string written = toJSON(Value(c.text));
        EXPECT_EQ(written, c.written);
        // The reader refuses broken UTF-8, so this shows that the repaired text is valid.
        EXPECT_TRUE(parseJSON(written).hasValue()) << written;
        // A stream writes a text given as characters the same way.
        platform::JSONStream stream;
        // Writes the text once as plain characters and once as a Value; the two items must match,
        // and the stream puts the comma between them.
        stream.beginArray();
        stream.string(c.text);
        stream.value(Value(c.text));
        stream.endArray();
        EXPECT_EQ(stream.text(), "[" + c.written + "," + c.written + "]");
    }
}

TEST(Foundation_JSON, WriterSpellsEveryKind)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // JSON has no NaN or infinity, so they become null, while negative zero keeps its sign. Dates
    // are written as plain numbers in the manner of doubles. Data becomes base64, with lengths 0,
    // 1, 2 and 4 covering the padding: one byte ends in "==", two in "=", and the fourth byte FF
    // starts a new group, "/w==".
    Value v = Value::array({
        Value(nan),
        Value(inf),
        Value(-inf),
        Value(-0.0),
        Value(1e21),
        Value(1.5f),
        Value(Date { 1700000000 }),
        Value(Date { 0.25 }),
        Value::data({}),
        Value::data({ 'M' }),
        Value::data({ 'M', 'a' }),
        Value::data({ 'M', 'a', 'n', 0xFF }),
        Value(makeRef<Token>()),
    });
    EXPECT_EQ(toJSON(v),
        "[null,null,null,-0.0,1e+21,1.5,1700000000.0,0.25,\"\",\"TQ==\",\"TWE=\",\"TWFu/w==\","
        "\"Token \\\"7\\\"\"]");
}

TEST(Foundation_JSON, PrettyAndSortedOutput)
{
    Value v = Value::dictionary({ { "b", Value::array({ 1, Value::dictionary() }) },
        { "a", Value::dictionary({ { "z", 1 }, { "y", Value::array() } }) } });
    // Entries keep the order they were given in, and empty containers stay on one line.
    EXPECT_EQ(toJSON(v, JSONWriteOptions { .pretty = true }),
        "{\n"
        "  \"b\": [\n"
        "    1,\n"
        "    {}\n"
        "  ],\n"
        "  \"a\": {\n"
        "    \"z\": 1,\n"
        "    \"y\": []\n"
        "  }\n"
        "}");
    // Sorting reaches nested dictionaries too: y comes before z inside a. Array items keep their
    // order.
    EXPECT_EQ(toJSON(v, JSONWriteOptions { .sortKeys = true }), "{\"a\":{\"y\":[],\"z\":1},\"b\":[1,{}]}");
    EXPECT_EQ(v.keys(), (std::vector<std::string> { "b", "a" })) << "sorting the output leaves the value alone";
}

// A document's tree is parseJSON's tree, freed at once with the document: what was copied
// out of it (texts, long keys, big dictionaries and arrays, texts too long for the arena,
// a dictionary's index and a text's std::string made while it lived) stays whole after it.
TEST(Foundation_JSON, ADocumentReadsTheSameTreeAndWhatIsCopiedOutOutlivesIt)
{
    std::string bigDictionary = "{";
    for (int i = 0; i < 100; ++i)
        bigDictionary += "\"a key longer than the inline sixteen " + std::to_string(i) + "\":\"value "
            + std::to_string(i) + "\",";
    // Repeats key 7, so the big dictionary has 100 entries and the repeated key is one too long to
    // be stored in place.
    bigDictionary += "\"a key longer than the inline sixteen 7\":\"repeated\"}";
    std::string bigArray = "[";
    for (int i = 0; i < 2000; ++i)
        bigArray += "{\"n\":" + std::to_string(i) + ",\"iso_grid_orientation\":[\"t\"]},";
    bigArray.back() = ']';
    const std::string cases[] = {
        "null",
        "\"plain\"",
        "[]",
        "{}",
        "[1, [2, [3, {\"a\": [ ]}]], {}]",
        "{\"z\":1,\"a\":{\"y\":null,\"b\":[true,false,-2.5,18446744073709551615]}}",
        "\"\\u00e9\\u4e2d\\ud83d\\ude00 caf\xc3\xa9\"",
        "{\"a\":1,\"b\":2,\"a\":3}",
        "{\"tab\\tkey that is long enough\":{\"x\":\"esc\\\"aped\"}}",
        "[\"" + std::string(5000, 'h') + "\",{\"" + std::string(300, 'k') + "\":\"" + std::string(70000, 'v') + "\"}]",
        "\"" + std::string(70000, 'w') + "\"",
        bigDictionary,
        bigArray,
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        Value expected = parseOrFail(text);
        // Both are declared outside the block so that they outlive the document, which is
        // destroyed at its closing brace.
        Value copied;
        std::string madeText;
        {
            // The document is read from the same text as the expected value, so a difference
            // between the two ways of reading shows up here, before lifetimes come into it.
            auto document = platform::parseJSONDocument(text);
            ASSERT_TRUE(document.hasValue()) << document.error().description();
            const Value& root = document->root();
            EXPECT_TRUE(root == expected);
            EXPECT_EQ(toJSON(root), toJSON(expected));
            // Readers' lazily made parts: a big dictionary's index, a text's std::string.
            if (root.isDictionary() && root.size() > 50)
                EXPECT_EQ(root["a key longer than the inline sixteen 42"].stringValue(), "value 42");
            if (root.isString())
                madeText = root.stringValue();
            // Taken after the lookups above, so the copy is made from a tree whose lazily built
            // parts already exist.
            copied = root;
            // A write goes to a copy; the document's tree stays as it was.
            Value edited = root;
            if (edited.isDictionary())
                edited.set("added", 1);
            else if (edited.isArray())
                edited.append(1);
            if (edited.isDictionary() || edited.isArray())
                EXPECT_FALSE(edited == root);
            EXPECT_TRUE(root == expected);
        }
        // The document is gone by now. A copy that still pointed into its memory would be read
        // after that memory was freed.
        EXPECT_TRUE(copied == expected);
        EXPECT_EQ(toJSON(copied), toJSON(expected));
        if (expected.isString())
            EXPECT_EQ(madeText, expected.stringValue());
    }
    // Moved documents keep their tree; damaged texts give parseJSON's errors.
    auto first = platform::parseJSONDocument("{\"k\":[\"a text of some length\"]}");
    ASSERT_TRUE(first.hasValue());
    // Move construction first, then move assignment onto a document that already has a tree. In
    // the second case the source is a temporary that ends with the statement, so the target must
    // own the new tree by itself.
    platform::JSONDocument moved = std::move(*first);
    EXPECT_EQ(moved.root()["k"][0].stringView(), "a text of some length");
    moved = std::move(*platform::parseJSONDocument("[7]"));
    EXPECT_EQ(moved.root()[0].intValue(), 7);
    // The last text breaks off after a long key and a string have been read, so an error has to be
    // given with a partly built tree at hand.
    for (const char* damaged : { "", "[1,", "{\"a\":tru}", "{\"a key longer than sixteen\":[\"x\",}" }) {
        auto document = platform::parseJSONDocument(damaged);
        ASSERT_FALSE(document.hasValue()) << damaged;
        EXPECT_TRUE(platform::isDamagedJSON(document.error())) << damaged;
    }
    // The text has 7 characters and the limit is 4. The error must be the out-of-memory one here
    // as well, and the limit is lifted again before the ASSERT can leave the test.
    platform::detail::limitJSONTextsForTesting(4);
    auto starved = platform::parseJSONDocument("[1,2,3]");
    platform::detail::limitJSONTextsForTesting(SIZE_MAX);
    ASSERT_FALSE(starved.hasValue());
    EXPECT_EQ(starved.error().code, platform::JSONReadOutOfMemoryError);
}
