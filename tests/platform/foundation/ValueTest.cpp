/*
 * Pins down how a variant value stores, converts, shares, compares and prints its kinds, from null
 * and numbers to nested dictionaries. Many tests walk a table of cases, while the storage tests
 * compare addresses to tell a shared node from a copied one. Dictionaries are built with `set` and
 * also parsed from JSON, because both kinds must answer lookups, edits and moves alike. The
 * threaded tests hand copies to readers and drop the owner's value meanwhile, and thus rely on
 * reference counts to keep the tree alive. Expected numbers are worked out from the generated
 * text, so a change to a generator needs its expectation changed too.
 */
#include "platform/foundation/Value.h"

#include "platform/foundation/Assert.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Format.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using platform::Date;
using platform::Value;

namespace {

// Stands for any object inside a Value. Its description is the text that printing such a Value
// yields, in quotes.
class Token : public platform::Object {
public:
    std::string description() const override { return "Token"; }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(Foundation_Value, EveryKindKnowsItsType)
{
    struct Case {
        Value value;
        Value::Type type;
        bool number;
    };
    // Null pointers and empty Refs become Null instead of a String or Object holding nothing. Bool
    // counts as a number. 1 << 63 is one more than the largest signed 64-bit value and so needs
    // UInt.
    const Case cases[] = {
        { Value(), Value::Type::Null, false },
        { Value(nullptr), Value::Type::Null, false },
        { Value(static_cast<const char*>(nullptr)), Value::Type::Null, false },
        { Value(true), Value::Type::Bool, true },
        { Value(-3), Value::Type::Int, true },
        { Value(int64_t { 1 } << 40), Value::Type::Int, true },
        { Value(3u), Value::Type::UInt, true },
        { Value(uint64_t { 1 } << 63), Value::Type::UInt, true },
        { Value(1.5f), Value::Type::Double, true },
        { Value(2.0), Value::Type::Double, true },
        { Value("text"), Value::Type::String, false },
        { Value(std::string("text")), Value::Type::String, false },
        { Value::data({ 1, 2 }), Value::Type::Data, false },
        { Value(Date { 5 }), Value::Type::Date, false },
        { Value::array(), Value::Type::Array, false },
        { Value::dictionary(), Value::Type::Dictionary, false },
        { Value(makeRef<Token>()), Value::Type::Object, false },
        { Value(Ref<Token>()), Value::Type::Null, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Value::typeName(c.type));
        EXPECT_EQ(c.value.type(), c.type);
        EXPECT_EQ(c.value.isNumber(), c.number);
    }
}

TEST(Foundation_Value, NumberReadingsConvertLikeThePlatform)
{
    struct Case {
        Value value;
        bool b;
        int32_t i;
        int64_t ll;
        uint32_t u;
        uint64_t ull;
        double d;
    };
    // The low 32 bits of 2^40 are zero, so big + 5 read as a 32-bit integer is exactly 5.
    const int64_t big = int64_t { 1 } << 40;
    // Negative numbers depend on where they come from. The integer -7 and the text "-42" wrap in
    // unsigned readings, while the double -2.9 clamps to 0. Integer readings of text stop at the
    // point or exponent: "  -42.7e1x" gives -42 but -427 as a double, and "1e999" gives 1. Text
    // beyond the signed 64-bit range saturates first: "-99999999999999999999" becomes INT64_MIN,
    // whose bits are 0x8000000000000000 unsigned and whose low 32 bits are 0.
    const Case cases[] = {
        { Value(), false, 0, 0, 0, 0, 0 },
        { Value(true), true, 1, 1, 1, 1, 1 },
        { Value(false), false, 0, 0, 0, 0, 0 },
        { Value(-7), true, -7, -7, uint32_t(-7), uint64_t(-7), -7 },
        // Integers too wide for the reading wrap as a C cast does.
        { Value(big + 5), true, 5, big + 5, 5, uint64_t(big + 5), double(big + 5) },
        { Value(uint64_t { 0xFFFFFFFFFFFFFFFF }), true, -1, -1, 0xFFFFFFFF, 0xFFFFFFFFFFFFFFFF,
            18446744073709551616.0 },
        // Doubles truncate toward zero and saturate at the reading's range.
        { Value(2.9), true, 2, 2, 2, 2, 2.9 },
        { Value(-2.9), true, -2, -2, 0, 0, -2.9 },
        { Value(0.25), true, 0, 0, 0, 0, 0.25 },
        { Value(3e9), true, INT32_MAX, 3000000000, 3000000000u, 3000000000u, 3e9 },
        { Value(-3e9), true, INT32_MIN, -3000000000, 0, 0, -3e9 },
        { Value(1e30), true, INT32_MAX, INT64_MAX, UINT32_MAX, UINT64_MAX, 1e30 },
        { Value(-1e30), true, INT32_MIN, INT64_MIN, 0, 0, -1e30 },
        { Value(kInf), true, INT32_MAX, INT64_MAX, UINT32_MAX, UINT64_MAX, kInf },
        // Text parses its leading number.
        { Value("12abc"), true, 12, 12, 12, 12, 12 },
        { Value("  -42.7e1x"), true, -42, -42, uint32_t(-42), uint64_t(-42), -427 },
        { Value("+3.5"), true, 3, 3, 3, 3, 3.5 },
        { Value(".5"), false, 0, 0, 0, 0, 0.5 },
        { Value("abc"), false, 0, 0, 0, 0, 0 },
        { Value(""), false, 0, 0, 0, 0, 0 },
        { Value("99999999999"), true, INT32_MAX, 99999999999, UINT32_MAX, 99999999999, 99999999999 },
        { Value("-99999999999999999999"), true, INT32_MIN, INT64_MIN, 0u, 0x8000000000000000u, -1e20 },
        { Value("18446744073709551615"), true, INT32_MAX, INT64_MAX, UINT32_MAX, UINT64_MAX, 18446744073709551615.0 },
        { Value("1e999"), true, 1, 1, 1, 1, kInf },
        { Value("-1e999"), true, -1, -1, UINT32_MAX, UINT64_MAX, -kInf },
        { Value("1e-999"), true, 1, 1, 1, 1, 0 },
        { Value("0." + std::string(400, '0') + "1"), false, 0, 0, 0, 0, 0 },
        { Value("1" + std::string(400, '0')), true, INT32_MAX, INT64_MAX, UINT32_MAX, UINT64_MAX, kInf },
        // Other kinds read as zero.
        { Value(Date { 100 }), false, 0, 0, 0, 0, 0 },
        { Value::array({ 1 }), false, 0, 0, 0, 0, 0 },
        { Value::data({ 1 }), false, 0, 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.description());
        EXPECT_EQ(c.value.boolValue(), c.b);
        EXPECT_EQ(c.value.intValue(), c.i);
        EXPECT_EQ(c.value.longLongValue(), c.ll);
        EXPECT_EQ(c.value.unsignedIntValue(), c.u);
        EXPECT_EQ(c.value.unsignedLongLongValue(), c.ull);
        // Exact comparison is meant: the expected doubles, infinities included, must come back bit
        // for bit in value, with no tolerance.
        EXPECT_EQ(c.value.doubleValue(), c.d);
        EXPECT_EQ(c.value.floatValue(), float(c.d));
    }
}

TEST(Foundation_Value, NaNReadsAsZeroIntegerButTrueBool)
{
    Value nan(kNaN);
    EXPECT_EQ(nan.intValue(), 0);
    EXPECT_EQ(nan.longLongValue(), 0);
    EXPECT_EQ(nan.unsignedLongLongValue(), 0u);
    // NaN is not equal to itself, so EXPECT_EQ could not check it. For the same reason it is not
    // equal to zero either, which fits the true reading below.
    EXPECT_TRUE(std::isnan(nan.doubleValue()));
    EXPECT_TRUE(nan.boolValue());
}

TEST(Foundation_Value, TextBoolValueLooksAtTheFirstSignificantCharacter)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // Blanks, one sign and leading zeros are passed over, and the next character decides: y, t or
    // a digit from 1 to 9 means true. "  +007" gets to the 7 and is true, "0.9" gets to the point
    // and is false, and "-" has nothing left to look at.
    const Case cases[] = {
        { "YES", true },
        { "yes", true },
        { "true", true },
        { "T", true },
        { "1", true },
        { "9", true },
        { "  +007", true },
        { "-1", true },
        { "0001", true },
        { "NO", false },
        { "no", false },
        { "false", false },
        { "0", false },
        { "000", false },
        { "0.9", false },
        { "", false },
        { "   ", false },
        { "x", false },
        { "\tY", true },
        { "-", false },
        { "+t", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.text).boolValue(), c.expected) << '"' << c.text << '"';
}

TEST(Foundation_Value, OtherReadingsGiveEmptyForTheWrongKind)
{
    // A reading of the wrong kind gives an empty result and does not throw. Even "5" is not
    // produced from the number 5: `stringValue` returns only text that is stored.
    Value number(5);
    EXPECT_EQ(number.stringValue(), "");
    EXPECT_TRUE(number.stringView().empty());
    EXPECT_TRUE(number.dataValue().empty());
    EXPECT_EQ(number.dateValue(), Date {});
    EXPECT_FALSE(number.objectValue());
    EXPECT_TRUE(number.arrayItems().empty());
    EXPECT_TRUE(number.dictionaryEntries().empty());
    EXPECT_TRUE(number.at(0).isNull());
    EXPECT_TRUE(number["key"].isNull());
    EXPECT_EQ(number.size(), 0u);

    Ref<Token> token = makeRef<Token>();
    Value held(token);
    EXPECT_EQ(held.objectValue().get(), token.get());
    EXPECT_EQ(held.objectAs<Token>().get(), token.get());
    // One count for the local Ref and one for the Value. Replacing the Value must give its count
    // back at once.
    EXPECT_EQ(token->retainCount(), 2u);
    held = Value();
    EXPECT_EQ(token->retainCount(), 1u);
    EXPECT_EQ(Value(Date { 12.5 }).dateValue().secondsSince1970, 12.5);
    EXPECT_EQ(Value::data("ab", 2).dataValue(), (std::vector<uint8_t> { 'a', 'b' }));
}

TEST(Foundation_Value, CopiesShareStorageUntilOneIsWritten)
{
    Value original = Value::array({ 1, "two", Value::dictionary({ { "k", 3 } }) });
    Value copy = original;
    // Equal addresses prove sharing; equal contents would also hold after a full copy.
    EXPECT_EQ(&copy.arrayItems(), &original.arrayItems()) << "a copy must not duplicate the items";

    copy.append(4);
    // The first write through a shared copy gives it an item list of its own, so the original
    // keeps its three items.
    EXPECT_NE(&copy.arrayItems(), &original.arrayItems());
    EXPECT_EQ(original.size(), 3u);
    EXPECT_EQ(copy.size(), 4u);

    // Nested containers are shared too, and a write through a copy of the
    // nested value leaves both outer arrays' views of it untouched.
    Value inner = copy[2];
    // Detaching the outer array copied its items but not what they hold: the nested dictionary is
    // still one node under both arrays.
    EXPECT_EQ(&inner.dictionaryEntries(), &original[2].dictionaryEntries());
    inner.set("k", 30);
    EXPECT_EQ(original[2]["k"].intValue(), 3);
    EXPECT_EQ(copy[2]["k"].intValue(), 3);
    EXPECT_EQ(inner["k"].intValue(), 30);

    Value text("shared text that is too long for a small buffer");
    Value textCopy = text;
    // The text is too long to sit inside a std::string object, so equal data pointers mean one
    // shared buffer.
    EXPECT_EQ(text.stringValue().data(), textCopy.stringValue().data());

    // The sole owner writes in place.
    Value solo = Value::array({ 1 });
    // This is the address of the vector object, not of its elements, so it stays valid for the
    // comparison even if the push below moves the elements.
    const auto* before = &solo.arrayItems();
    solo.mutableArrayItems().push_back(2);
    EXPECT_EQ(&solo.arrayItems(), before);

    Value moved = std::move(copy);
    // Reading `copy` after the move is deliberate: a moved-from Value is defined here to be null.
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(moved.size(), 4u);

    // Assigning a value its own child must not free the child first.
    moved = std::move(moved.mutableArrayItems()[2]);
    // Item 2 was the dictionary { k: 3 }, which lived inside the array that the assignment
    // released.
    EXPECT_EQ(moved["k"].intValue(), 3);
    // The same hazard by copy: the right side refers to an entry inside the dictionary that this
    // assignment lets go, so it must be secured before the old content is released.
    moved = moved["k"];
    EXPECT_EQ(moved.intValue(), 3);
}

TEST(Foundation_Value, NullBecomesAContainerOnFirstWrite)
{
    Value list;
    list.append("a");
    EXPECT_TRUE(list.isArray());
    EXPECT_EQ(list.size(), 1u);

    Value map;
    map.set("k", 1);
    EXPECT_TRUE(map.isDictionary());
    EXPECT_EQ(map["k"].intValue(), 1);

    Value number(1);
    // Only null turns into a container. A number, or a dictionary asked to act as a list, throws
    // and is not replaced.
    EXPECT_THROW(number.append(2), platform::AssertionFailedException);
    EXPECT_THROW(number.set("k", 2), platform::AssertionFailedException);
    EXPECT_THROW(map.append(2), platform::AssertionFailedException);
}

TEST(Foundation_Value, DictionaryKeepsInsertionOrderAndReplacesInPlace)
{
    Value d = Value::dictionary({ { "b", 1 }, { "a", 2 }, { "b", 3 } });
    // A repeated key keeps the place of its first appearance and the value of its last, here "b"
    // in front with 3.
    EXPECT_EQ(d.keys(), (std::vector<std::string> { "b", "a" }));
    EXPECT_EQ(d["b"].intValue(), 3);

    d.set("c", 4);
    d.set("a", 5);
    EXPECT_EQ(d.keys(), (std::vector<std::string> { "b", "a", "c" }));
    EXPECT_EQ(d["a"].intValue(), 5);

    EXPECT_TRUE(d.remove("b"));
    // The result tells whether an entry was there, so the second removal returns false.
    EXPECT_FALSE(d.remove("b"));
    EXPECT_EQ(d.keys(), (std::vector<std::string> { "a", "c" }));
    EXPECT_FALSE(d.contains("b"));
    EXPECT_EQ(d.find("c")->intValue(), 4);
    // `find` tells a missing key from a stored null by returning no pointer, while `[]` gives a
    // null Value for a missing one.
    EXPECT_EQ(d.find("zz"), nullptr);
    EXPECT_TRUE(d["zz"].isNull());
}

// Dictionary keys up to 15 bytes are held in place and longer ones on the heap: keys of
// every length around that edge (one with a zero byte) copy, move, assign over one another,
// compare, print and serve as dictionary keys alike.
TEST(Foundation_Value, DictionaryKeysOfEveryLengthBehaveAsTheirText)
{
    using platform::DictionaryKey;
    std::vector<std::string> texts;
    for (size_t length : { 0, 1, 7, 8, 9, 14, 15, 16, 17, 40 }) {
        std::string text;
        // The letters depend on the length as well as the position, so short keys are not prefixes
        // of long ones: 8 bytes start with "ip", 9 bytes with "jq".
        for (size_t i = 0; i < length; ++i)
            text += char('a' + (i * 7 + length) % 26);
        texts.push_back(text);
    }
    // Both lengths are written out because building from the bare literal would stop at the zero
    // byte.
    texts.push_back(std::string("nul\0inside", 10));
    texts.push_back(std::string("a long key with \0 a zero byte", 29));

    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::Message() << text.size() << " bytes");
        DictionaryKey key(text);
        EXPECT_EQ(key.size(), text.size());
        EXPECT_EQ(key.empty(), text.empty());
        EXPECT_EQ(key.view(), text);
        EXPECT_TRUE(key == text);
        EXPECT_TRUE(text == key);
        EXPECT_EQ(std::string(key), text);
        EXPECT_EQ("<" + key + ">", "<" + text + ">");
        std::ostringstream printed;
        printed << key;
        EXPECT_EQ(printed.str(), text);

        DictionaryKey copy = key;
        EXPECT_EQ(copy, key);
        DictionaryKey moved = std::move(copy);
        EXPECT_EQ(moved.view(), text);
        // `copy` is read after its move on purpose, since this state is part of what the key
        // promises.
        EXPECT_TRUE(copy.empty()) << "a moved-from key is empty";
        // Twelve texts give 144 pairs, so keys held in place and keys on the heap replace one
        // another in both directions. The copy turns `target` from `other` into `text`, and the
        // move turns it back.
        for (const std::string& other : texts) {
            // Assigning over a key of every other length, by copy and by move.
            DictionaryKey target(other);
            target = key;
            EXPECT_EQ(target.view(), text);
            DictionaryKey source(other);
            target = std::move(source);
            EXPECT_EQ(target.view(), other);
            // Order and equality must agree with std::string, also for the texts with a zero byte
            // inside.
            EXPECT_EQ(key < DictionaryKey(other), text < other);
            EXPECT_EQ(key == DictionaryKey(other), text == other);
        }
        // For a long key, assigning to itself must not free the text before reading it.
        DictionaryKey& self = key;
        key = self;
        EXPECT_EQ(key.view(), text);
    }

    Value d;
    for (size_t i = 0; i < texts.size(); ++i)
        d.set(texts[i], int(i));
    ASSERT_EQ(d.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(d.dictionaryEntries()[i].key, texts[i]);
        EXPECT_EQ(d[texts[i]].intValue(), int(i));
    }
    Value copy = d;
    // Text 7 has 16 bytes, the shortest length in the list that is held on the heap. Removing it
    // moves text 8 into position 7 of the copy.
    EXPECT_TRUE(copy.remove(texts[7]));
    EXPECT_EQ(copy.size(), texts.size() - 1);
    EXPECT_EQ(copy.dictionaryEntries()[7].key, texts[8]);
    EXPECT_EQ(d.dictionaryEntries()[7].key, texts[7]) << "the copy was written, not the original";
}

TEST(Foundation_Value, BigDictionaryFindsEveryKeyAfterGrowthAndRemoval)
{
    constexpr int kCount = 10000;
    Value manifest;
    for (int i = 0; i < kCount; ++i)
        manifest.set("file-" + std::to_string(i) + ".png", i);
    ASSERT_EQ(manifest.size(), size_t(kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(manifest["file-" + std::to_string(i) + ".png"].intValue(), i);
    // One past the last key made, so it looks like its neighbours but was not stored.
    EXPECT_FALSE(manifest.contains("file-10000.png"));

    // Removing shifts positions; every remaining key must still be found,
    // in order, and replacing must not add entries.
    for (int i = 0; i < kCount; i += 50)
        ASSERT_TRUE(manifest.remove("file-" + std::to_string(i) + ".png"));
    // These are keys 1, 51, 101 and so on, each right after a removed one, so none of them is
    // added anew. The negative values show which entries were replaced.
    for (int i = 1; i < kCount; i += 50)
        manifest.set("file-" + std::to_string(i) + ".png", -i);
    // 10000 / 50 = 200 keys went away, which leaves 9800. A replacement that added an entry would
    // raise this.
    EXPECT_EQ(manifest.size(), size_t(kCount - kCount / 50));
    for (int i = 0; i < kCount; ++i) {
        const Value* found = manifest.find("file-" + std::to_string(i) + ".png");
        if (i % 50 == 0)
            ASSERT_EQ(found, nullptr) << i;
        else
            ASSERT_TRUE(found && found->intValue() == (i % 50 == 1 ? -i : i)) << i;
    }
    // Key 0 was among those removed, so key 1 has moved to the front.
    EXPECT_EQ(manifest.dictionaryEntries().front().key, "file-1.png");
    EXPECT_EQ(manifest.dictionaryEntries().back().key, "file-9999.png");

    // Shrinking below the indexed size keeps lookups working.
    Value small = manifest;
    // Counts down from 9999 and also tries keys that are already gone; their false result is
    // ignored. The loop ends when keys 1 and 2 are left, and key 2 still holds its positive value.
    for (int i = kCount - 1; small.size() > 2; --i)
        small.remove("file-" + std::to_string(i) + ".png");
    EXPECT_EQ(small.keys(), (std::vector<std::string> { "file-1.png", "file-2.png" }));
    EXPECT_EQ(small["file-2.png"].intValue(), 2);
    EXPECT_FALSE(small.contains("file-3.png"));
    EXPECT_EQ(manifest["file-5.png"].intValue(), 5) << "the original is untouched";
}

// Lookups try the entry after the last hit first and skip a scan for keys a filter
// of fingerprints says are missing: any order of reads must find every key of parsed
// and built dictionaries of every size, and absent keys that look like present ones
// (same length, same first and last letters) must stay absent, also after edits.
TEST(Foundation_Value, LookupsInAnyOrderFindEveryKeyAndNoAbsentOne)
{
    for (int count : { 0, 1, 2, 5, 31, 32, 40 }) {
        std::vector<std::string> keys;
        // The filler of up to six x's varies the length, and the number at the end keeps keys
        // distinct: i = 9 gives "kxx9y9".
        for (int i = 0; i < count; ++i)
            keys.push_back("k" + std::string(size_t(i % 7), 'x') + std::to_string(i % 10) + "y" + std::to_string(i));
        std::string json = "{";
        Value built;
        for (int i = 0; i < count; ++i) {
            json += (i ? ",\"" : "\"") + keys[size_t(i)] + "\":" + std::to_string(i);
            built.set(keys[size_t(i)], i);
        }
        json += "}";
        Value parsed = *platform::parseJSON(json);
        for (const Value* d : { &parsed, &built }) {
            SCOPED_TRACE(testing::Message() << count << (d == &parsed ? " parsed" : " built"));
            // Reads run forwards, backwards, in steps of 7, and then from the last key to each key
            // in turn. The step shares no factor with any count used, so it still visits each key
            // once: for 5 the order is 0, 2, 4, 1, 3. With count 0 none of these loops runs, so
            // there is no division by zero.
            std::vector<int> order;
            for (int i = 0; i < count; ++i)
                order.push_back(i);
            for (int i = count - 1; i >= 0; --i)
                order.push_back(i);
            for (int i = 0; i < count; ++i)
                order.push_back((i * 7) % count);
            for (int i = 0; i < count; ++i) {
                order.push_back(count - 1); // the next read starts past the end
                order.push_back(i);
            }
            for (int i : order) {
                const Value* found = d->find(keys[size_t(i)]);
                ASSERT_TRUE(found && found->intValue() == i) << keys[size_t(i)];
                std::string absent = keys[size_t(i)];
                // Byte 1 is an x or a digit in these keys, so a z there gives a key that is not
                // stored while the length and both ends stay the same.
                absent[1] = 'z';
                EXPECT_FALSE(d->contains(absent)) << absent;
                // Stored keys end in a digit, so an extra y makes a near miss that is one byte
                // longer.
                EXPECT_FALSE(d->contains(keys[size_t(i)] + "y")) << keys[size_t(i)];
            }
            EXPECT_FALSE(d->contains(""));
            EXPECT_FALSE(d->contains("k"));
        }
        if (count == 0)
            continue;
        // A copy that gains a key finds it; the original does not.
        Value edited = parsed;
        edited.set("added", -1);
        // The empty key was absent above, and once set it must work like any other.
        edited.set("", -2);
        EXPECT_EQ(edited["added"].intValue(), -1);
        EXPECT_EQ(edited[""].intValue(), -2);
        // Read before the first key is removed, because with count 1 the first and the last key
        // are the same.
        EXPECT_EQ(edited[keys.back()].intValue(), count - 1);
        EXPECT_FALSE(parsed.contains("added"));
        EXPECT_TRUE(edited.remove(keys.front()));
        EXPECT_FALSE(edited.contains(keys.front()));
        // Putting a removed key back must make it findable again, with the new value and not the
        // old one.
        edited.set(keys.front(), 7);
        EXPECT_EQ(edited[keys.front()].intValue(), 7);
    }
    // A repeated key in the text is one entry holding the last value.
    Value repeated = *platform::parseJSON(R"({"a":1,"bb":2,"a":3,"ccc":4})");
    EXPECT_EQ(repeated.size(), 3u);
    EXPECT_EQ(repeated["ccc"].intValue(), 4);
    EXPECT_EQ(repeated["a"].intValue(), 3);
    EXPECT_EQ(repeated["bb"].intValue(), 2);
    EXPECT_FALSE(repeated.contains("b"));
}

// Keys read out of their written order are searched for among the entries: a key must
// be told from every other that differs from it in one byte, wherever that byte is, or
// only in its length (a zero byte more), for keys of every length short and long.
TEST(Foundation_Value, OutOfOrderLookupsTellKeysApartAtEveryByte)
{
    // JSON text cannot carry a raw zero byte, so it is written as an escape. The other bytes used
    // in these keys are letters, # and %, which need none. The failure messages use this form as
    // well.
    auto escaped = [](const std::string& text) {
        std::string json;
        for (char c : text)
            json += c == '\0' ? std::string("\\u0000") : std::string(1, c);
        return json;
    };
    for (size_t length = 0; length <= 20; ++length) {
        std::string base;
        for (size_t i = 0; i < length; ++i)
            base += char('a' + (i * 5 + length) % 26);
        // The key itself, one key per byte changed, one a byte shorter and one longer.
        std::vector<std::string> keys { base };
        // Bytes are replaced by # at odd places and by zero at even ones. Neither occurs in
        // `base`, so each of these keys differs from it in exactly one byte.
        for (size_t i = 0; i < length; ++i) {
            keys.push_back(base);
            keys.back()[i] = i % 2 ? '#' : '\0';
        }
        // The empty key has no shorter neighbour, and without this test the length would wrap
        // below zero.
        if (length > 0)
            keys.push_back(base.substr(0, length - 1));
        keys.push_back(base + "q");
        // These extend the base by one byte just as the stored `base + "q"` does, so a comparison
        // that ignores the last byte or the length would find them.
        std::vector<std::string> absent { base + std::string(1, '\0'), base + "r" };
        // The % goes where a stored key has # or zero, so a missing key is one byte away both from
        // the base and from that stored variant.
        for (size_t i = 0; i < length; ++i) {
            absent.push_back(base);
            absent.back()[i] = '%';
        }

        Value built;
        std::string json = "{";
        for (size_t i = 0; i < keys.size(); ++i) {
            built.set(keys[i], int(i));
            json += (i ? ",\"" : "\"") + escaped(keys[i]) + "\":" + std::to_string(i);
        }
        json += "}";
        Value parsed = *platform::parseJSON(json);
        for (const Value* d : { &built, &parsed }) {
            SCOPED_TRACE(testing::Message() << length << " bytes, " << (d == &parsed ? "parsed" : "built"));
            // All keys must stay separate entries: length 20 gives 1 + 20 + 1 + 1 = 23, length 0
            // only 2. Two keys taken for equal would merge and shrink the count.
            ASSERT_EQ(d->size(), keys.size());
            // Backwards, so that no read finds its key where the one before it ended.
            for (size_t i = keys.size(); i-- > 0;) {
                const Value* found = d->find(keys[i]);
                ASSERT_TRUE(found && found->intValue() == int(i)) << "key " << i;
            }
            for (const std::string& missing : absent)
                EXPECT_FALSE(d->contains(missing)) << escaped(missing);
        }
    }
}

TEST(Foundation_Value, IndexingOutOfRangeReadsNull)
{
    Value list = Value::array({ "a", "b" });
    // The index types vary because `[]` also takes text keys: a literal 0 could pass for a null
    // pointer and must still mean a position.
    EXPECT_EQ(list[0].stringValue(), "a");
    EXPECT_EQ(list[size_t(1)].stringValue(), "b");
    EXPECT_EQ(list[1u].stringValue(), "b");
    EXPECT_TRUE(list[2].isNull());
    // A negative index must read as null too, and not count from the end or wrap to a huge
    // position.
    EXPECT_TRUE(list[-1].isNull());
    EXPECT_TRUE(Value("text")[0].isNull());
}

TEST(Foundation_Value, KeyPathWalksNestedDictionaries)
{
    Value root
        = Value::dictionary({ { "a", Value::dictionary({ { "b", Value::dictionary({ { "c", 7 } }) }, { "n", 1 } }) } });
    EXPECT_EQ(root.valueForKeyPath("a.b.c").intValue(), 7);
    EXPECT_TRUE(root.valueForKeyPath("a.b").isDictionary());
    // The path runs through "n", which is a number, so there is nothing to step into and the
    // result is null.
    EXPECT_TRUE(root.valueForKeyPath("a.n.c").isNull());
    EXPECT_TRUE(root.valueForKeyPath("a.x.c").isNull());
    // An empty path does not mean the root, and the trailing dot below does not mean the "a"
    // dictionary: both read null.
    EXPECT_TRUE(root.valueForKeyPath("").isNull());
    EXPECT_TRUE(root.valueForKeyPath("a.").isNull());
}

TEST(Foundation_Value, EqualityComparesNumbersByValueAndContainersDeeply)
{
    Ref<Token> token = makeRef<Token>();
    struct Case {
        Value a;
        Value b;
        bool equal;
    };
    // Numbers of different kinds compare by exact value. uint64_t(-1) is 2^64 - 1 and would round
    // up to 2^64 as a double, so converting first would wrongly call the two equal; INT64_MAX
    // against 2^63 is the same trap. -1 and uint64_t(-1) share their bits but not their value.
    // Dictionary order does not count, and objects are equal by identity.
    const Case cases[] = {
        { Value(1), Value(1u), true },
        { Value(1), Value(1.0), true },
        { Value(true), Value(1), true },
        { Value(-1), Value(uint64_t(-1)), false },
        { Value(uint64_t(-1)), Value(18446744073709551615.0), false },
        { Value(INT64_MAX), Value(9223372036854775808.0), false },
        { Value(1), Value(1.5), false },
        { Value(1), Value("1"), false },
        { Value(), Value(), true },
        { Value(), Value(0), false },
        { Value("a"), Value("a"), true },
        { Value(Date { 1 }), Value(Date { 1 }), true },
        { Value(Date { 1 }), Value(1.0), false },
        { Value::data({ 1 }), Value::data({ 1 }), true },
        { Value::array({ 1, "x" }), Value::array({ 1.0, "x" }), true },
        { Value::array({ 1 }), Value::array({ 1, 2 }), false },
        { Value::dictionary({ { "a", 1 }, { "b", 2 } }), Value::dictionary({ { "b", 2 }, { "a", 1 } }), true },
        { Value::dictionary({ { "a", 1 } }), Value::dictionary({ { "a", 2 } }), false },
        { Value::dictionary({ { "a", 1 } }), Value::dictionary({ { "b", 1 } }), false },
        { Value(token), Value(token), true },
        { Value(token), Value(makeRef<Token>()), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.description() << " vs " << c.b.description();
        // The operands are swapped because mixed kinds could take a different path in each
        // direction.
        EXPECT_EQ(c.b == c.a, c.equal) << c.b.description() << " vs " << c.a.description();
    }
}

TEST(Foundation_Value, FormatPrintsTextRawAndOtherKindsAsJSON)
{
    Value v = Value::dictionary({ { "name", "Ada" }, { "pets", Value::array({ 1, 2.5, true, nullptr }) } });
    // Text at the top level prints without quotes, but the same kind inside a container gets them.
    // Entries print in the order they were written.
    EXPECT_EQ(platform::stringWithFormat("%@ %@ %@", Value("raw text"), Value(3), v),
        "raw text 3 {\"name\":\"Ada\",\"pets\":[1,2.5,true,null]}");
    EXPECT_EQ(Value("quoted").description(), "\"quoted\"");
    EXPECT_EQ(Value(makeRef<Token>()).description(), "\"Token\"");
}

// Copies travel to other threads and are read there while the owner drops its
// own; the atomic counts must keep every node alive exactly as long as needed
// (AddressSanitizer and ThreadSanitizer builds catch a mistake here). Parsed
// trees live in the reading thread's arena, so they are covered too.
TEST(Foundation_Value, CopiesAreReadOnOtherThreadsWhileTheOwnerLetsGo)
{
    std::string text = "[";
    for (int i = 0; i < 200; ++i)
        text += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) + ",\"name\":\"item " + std::to_string(i)
            + "\"}";
    text += "]";
    // The ids add up to 199 * 200 / 2 = 19900. The names "item 0" to "item 9" have 6 characters,
    // the next 90 have 7 and the last 100 have 8, which adds 60 + 630 + 800 = 1490. One pass
    // therefore sums to 21390.
    constexpr long kExpectedSum = 199 * 200 / 2 + 10 * 6 + 90 * 7 + 100 * 8;

    for (int round = 0; round < 20; ++round) {
        Value owner;
        // Odd rounds read a parsed tree and even rounds one built by hand, since the two get their
        // memory in different ways.
        if (round % 2) {
            owner = *platform::parseJSON(text);
        } else {
            for (int i = 0; i < 200; ++i)
                owner.append(Value::dictionary({ { "id", i }, { "name", "item " + std::to_string(i) } }));
        }

        std::atomic<int> ready { 0 };
        std::atomic<long> total { 0 };
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            // The capture copies `owner` on this thread, before the reader starts, so no thread
            // reads the variable that is cleared below. `mutable` lets the reader clear its own
            // copy.
            readers.emplace_back([copy = owner, &ready, &total]() mutable {
                ++ready;
                // Waits for five, the four readers and the owner, so that copying and releasing
                // overlap as much as possible.
                while (ready.load() < 5) { }
                long sum = 0;
                for (int pass = 0; pass < 5; ++pass) {
                    // A fresh copy per pass raises and lowers the shared count again and again
                    // while the other threads do the same.
                    Value local = copy;
                    for (const Value& item : local.arrayItems())
                        sum += item["id"].intValue() + long(item["name"].stringValue().size());
                }
                // Released inside the thread, so the last reference may fall on any of the
                // readers.
                copy = Value();
                total += sum;
            });
        }
        ++ready;
        while (ready.load() < 5) { }
        // Only this thread's own reference goes here; the readers may be in the middle of a pass.
        owner = Value();
        for (auto& reader : readers)
            reader.join();
        // Four readers with five passes each, so the total is 20 * 21390 = 427800. Any item lost
        // or read twice would change it.
        EXPECT_EQ(total.load(), 4 * 5 * kExpectedSum);
    }
}

// A parsed text keeps its characters beside its node and makes the std::string on first
// request: every reading must see the same text, whatever its length, whichever reading
// comes first, on whichever threads, and all of them the same std::string.
TEST(Foundation_Value, ParsedTextsOfEveryLengthReadTheSameEverywhere)
{
    std::vector<std::string> texts;
    for (size_t length : { 0, 1, 3, 4, 7, 8, 15, 16, 17, 40, 4095, 4096, 4097, 10000 }) {
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text += char('a' + i % 26);
        texts.push_back(text);
    }
    texts.push_back("00000000000000000042.5e1 trailing");
    texts.push_back(R"(naïve café \"quoted\" über, long enough)");
    std::string json = "[";
    for (const std::string& text : texts)
        json += (json.size() > 1 ? ",\"" : "\"") + text + "\"";
    json += "]";
    Value parsed = *platform::parseJSON(json);
    ASSERT_EQ(parsed.size(), texts.size());
    std::vector<std::string> expected = texts;
    // The source text holds backslashes before its quotes for the JSON reader, which removes them.
    // The decoded text is therefore not the one put in.
    expected.back() = "naïve café \"quoted\" über, long enough";

    // Readings that need no std::string come first, then the std::string itself.
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        const Value& item = parsed[i];
        EXPECT_TRUE(item == Value(expected[i]));
        EXPECT_EQ(platform::describeForFormat(item), expected[i]);
        // Writing the text back must match a Value built by hand, quotes escaped included.
        EXPECT_EQ(platform::toJSON(item), platform::toJSON(Value(expected[i])));
        EXPECT_EQ(item.stringView(), expected[i]);
        EXPECT_EQ(item.stringValue(), expected[i]);
        // The same address twice means that the second request reuses the string made by the
        // first.
        EXPECT_EQ(&item.stringValue(), &item.stringValue()) << "made once";
        // Repeated from above because the std::string now exists, and the comparison must give the
        // same answer either way.
        EXPECT_TRUE(item == Value(expected[i]));
    }
    Value number = *platform::parseJSON(R"(["00000000000000000042.5e1 trailing", "  -0000000000000000017xyz"])");
    // The long run of zeros does not count as digits of the number. As a double 42.5e1 is 425,
    // while the integer reading stops at the point and gives 42.
    EXPECT_EQ(number[0].doubleValue(), 425.0);
    EXPECT_EQ(number[0].intValue(), 42);
    EXPECT_EQ(number[1].longLongValue(), -17);
    EXPECT_TRUE(number[1].boolValue()) << "the first digit after the zeros";

    // Several threads ask for the std::string of fresh texts at once.
    for (int round = 0; round < 20; ++round) {
        Value fresh = *platform::parseJSON(json);
        std::atomic<int> ready { 0 };
        std::atomic<int> wrong { 0 };
        // One row per thread, indexed by t * expected.size() + i. Each thread writes its own
        // slots, so the vector needs no lock, and the rows are compared after the joins.
        std::vector<const std::string*> seen(4 * expected.size());
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            // `t` is captured by value because the loop goes on changing it, and `copy` keeps the
            // tree alive after `fresh` is cleared.
            readers.emplace_back([&, t, copy = fresh] {
                ++ready;
                while (ready.load() < 4) { }
                for (size_t i = 0; i < expected.size(); ++i) {
                    const std::string& text = copy[i].stringValue();
                    // Adds 1 for a mismatch and 0 otherwise, so the threads report through one
                    // counter.
                    wrong += text != expected[i];
                    seen[t * expected.size() + i] = &text;
                }
                // A second pass checks that the address did not change after the other threads
                // made their requests.
                for (size_t i = 0; i < expected.size(); ++i)
                    wrong += &copy[i].stringValue() != seen[t * expected.size() + i];
            });
        }
        fresh = Value();
        for (auto& reader : readers)
            reader.join();
        EXPECT_EQ(wrong.load(), 0);
        // The strings may be gone by now, together with the readers' copies, so the pointers are
        // compared and not followed. All threads must have been given the same string even when
        // they asked at once.
        for (size_t i = 0; i < expected.size(); ++i) {
            for (int t = 1; t < 4; ++t)
                EXPECT_EQ(seen[t * expected.size() + i], seen[i]) << "text " << i << ", thread " << t;
        }
    }
}

TEST(Foundation_Value, ParsedTreeOutlivesTheThreadThatReadIt)
{
    Value kept;
    std::thread reader([&] { kept = *platform::parseJSON(R"({"pets":[{"name":"Biscuit","age":3}],"coins":120})"); });
    // The join orders the reader's assignment before the reads below. It also ends the thread
    // whose arena the tree came from.
    reader.join();
    EXPECT_EQ(kept.valueForKeyPath("coins").intValue(), 120);
    EXPECT_EQ(kept["pets"][0]["name"].stringValue(), "Biscuit");
    Value edited = kept;
    // The write gives `edited` its own top level, while "pets" below it stays shared with `kept`.
    edited.set("coins", 5);
    EXPECT_EQ(kept["coins"].intValue(), 120);
    kept = Value();
    // The nested part must live on through `edited` alone, after both the reading thread and the
    // first owner are gone.
    EXPECT_EQ(edited["pets"][0]["age"].intValue(), 3);
}

// The element buffers of a parsed tree come from the reader's arena (small ones) or
// the heap (big ones); afterwards they must grow, move between values and be freed
// like any other (AddressSanitizer catches a buffer freed the wrong way).
TEST(Foundation_Value, ParsedContainersGrowMoveAndShrinkLikeBuiltOnes)
{
    std::string bigArray = "[";
    std::string bigObject = "{";
    for (int i = 0; i < 1000; ++i) {
        bigArray += std::to_string(i) + ",";
        bigObject += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    // Each item was written with a comma behind it; the last comma is turned into the closing
    // bracket.
    bigArray.back() = ']';
    bigObject.back() = '}';
    const std::string text
        = R"({"small":[1,2,3],"pets":{"a":1,"b":2},"big":)" + bigArray + R"(,"bigObject":)" + bigObject + "}";

    for (int round = 0; round < 3; ++round) {
        Value parsed = *platform::parseJSON(text);
        Value small = parsed["small"];
        Value big = parsed["big"];
        Value pets = parsed["pets"];
        // This Value hides the string of the same name outside the loop, which by now is part of
        // `text`.
        Value bigObject = parsed["bigObject"];
        // The four parts must keep their memory alive by themselves. It also leaves each of them
        // the sole owner of its node, so the edits below work on the parsed buffers in place.
        parsed = Value(); // the document's own references go first

        for (int i = 0; i < 100; ++i) {
            small.append(i);
            pets.set("p" + std::to_string(i), i);
        }
        // The iterators come from separate calls, which is valid because a sole owner gets the
        // same vector each time. Items 990 to 999 remain.
        big.mutableArrayItems().erase(big.mutableArrayItems().begin(), big.mutableArrayItems().begin() + 990);
        // Shrinking may move the ten items into a new buffer and free the parsed one.
        big.mutableArrayItems().shrink_to_fit();
        bigObject.remove("k0");
        bigObject.set("extra", true);

        // Buffers change hands between parsed and built values.
        std::vector<Value> built = { Value(7), Value("seven") };
        // The swap trades buffers without copying items, so the memory grown from the parsed list
        // ends up in `built` and then in `fromBuilt`.
        std::swap(built, small.mutableArrayItems());
        Value fromBuilt = Value::array(std::move(built));

        EXPECT_EQ(small.size(), 2u);
        // Three parsed items and a hundred appended ones give 103, the last of them 99 at index
        // 102. `small` now has the two built items.
        EXPECT_EQ(fromBuilt.size(), 103u);
        EXPECT_EQ(fromBuilt[102].intValue(), 99);
        EXPECT_EQ(pets.size(), 102u);
        EXPECT_EQ(pets["p99"].intValue(), 99);
        EXPECT_EQ(big.size(), 10u);
        EXPECT_EQ(big[0].intValue(), 990);
        // One key was removed and one added, so the count is back at 1000.
        EXPECT_EQ(bigObject.size(), 1000u);
        EXPECT_EQ(bigObject["k999"].intValue(), 999);
        EXPECT_TRUE(bigObject["extra"].boolValue());
    }
}
