/*
 * Checks the binary property list writer and reader against each other and against bytes that
 * neither of them made. Round trips go through written(), which turns a Value into bytes for the
 * reader. A fixed hex dump stands in for foreign input, and handMade() assembles small files whose
 * objects, counts and references can be wrong in a chosen way. Damaged input has to end in an
 * error or a value, and values that the format cannot hold have to be refused on writing.
 */
#include "platform/foundation/BinaryPropertyList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using platform::Date;
using platform::Value;

namespace {

// Takes two digits at a time, so "6270" gives 0x62, 0x70. A lone last digit is dropped by the loop
// condition, and a pair that does not start with a hex digit makes std::stoi throw.
std::vector<uint8_t> fromHex(std::string_view hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Uses EXPECT rather than ASSERT because an ASSERT can only return from a void function. After a
// failed write the caller gets an empty vector, which the reader refuses, so the calling test
// fails as well instead of going on with stale bytes.
std::vector<uint8_t> written(const Value& value)
{
    auto bytes = platform::binaryPropertyListFromValue(value);
    EXPECT_TRUE(bytes.hasValue()) << (bytes ? "" : bytes.error().description());
    return bytes ? *bytes : std::vector<uint8_t> {};
}

// A file by hand: header, objects, offset table and trailer, with offsets and
// references of `width` bytes.
std::vector<uint8_t> handMade(
    const std::vector<std::vector<uint8_t>>& objects, uint64_t top = 0, uint64_t countOverride = 0, int width = 1)
{
    // Big-endian: the highest byte goes first. With bytes = 2, the number 0x0102 is shifted by 8
    // and then by 0, giving 01 02. Higher bits that do not fit are cut off without notice, so
    // `width` must be large enough for each offset.
    auto append = [](std::vector<uint8_t>& to, uint64_t number, int bytes) {
        for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
            to.push_back(static_cast<uint8_t>(number >> shift));
    };
    // The magic takes eight bytes, so object 0 starts at offset 8.
    std::vector<uint8_t> file = { 'b', 'p', 'l', 'i', 's', 't', '0', '0' };
    std::vector<uint64_t> offsets;
    for (const auto& object : objects) {
        // The offset has to be noted before the object is appended, while the size still is the
        // object's start.
        offsets.push_back(file.size());
        file.insert(file.end(), object.begin(), object.end());
    }
    // Taken before the offsets are appended, since the trailer must point at the start of the
    // table.
    uint64_t table = file.size();
    for (uint64_t offset : offsets)
        append(file, offset, width);
    // The trailer is 32 bytes: six zeros, the offset width, the reference width, then object
    // count, top object and table position in eight bytes each. The reader finds everything else
    // from here, so the order is fixed.
    file.insert(file.end(), 6, 0);
    file.push_back(static_cast<uint8_t>(width));
    file.push_back(static_cast<uint8_t>(width));
    // Zero means "use the real count", so a file claiming no objects cannot be asked for here;
    // that case patches the count byte afterwards.
    append(file, countOverride ? countOverride : objects.size(), 8);
    append(file, top, 8);
    append(file, table, 8);
    return file;
}

// Works on its own copy, so one good file can serve several cases. The index is not checked and
// must lie inside the file.
std::vector<uint8_t> withByte(std::vector<uint8_t> file, size_t index, uint8_t value)
{
    file[index] = value;
    return file;
}

} // namespace

TEST(Foundation_BinaryPropertyList, EveryKindSurvivesARoundTrip)
{
    // The lengths are chosen so that the count no longer fits in the marker byte, which holds up
    // to 14: 300 needs a two-byte count, 70000 a four-byte one, and the 40 keys below a one-byte
    // one.
    std::string longText(300, 'x');
    std::vector<uint8_t> longData(70000, 0xAB);
    Value many = Value::dictionary();
    for (int i = 0; i < 40; ++i)
        many.set("key" + std::to_string(i), Value(i * 1000));
    // The integers sit at the edges of the storage widths: 255 is the last to fit one byte, 256
    // needs two, 65536 four and 4294967296 eight. Empty text, data and arrays are there because a
    // count of zero is an edge of its own.
    const Value cases[] = {
        Value(),
        Value(true),
        Value(false),
        Value(0),
        Value(255),
        Value(256),
        Value(65536),
        Value(4294967296LL),
        Value(-1),
        Value(std::numeric_limits<int64_t>::min()),
        Value(std::numeric_limits<int64_t>::max()),
        Value(std::numeric_limits<unsigned long long>::max()),
        Value(0.1),
        Value(-1e300),
        Value(Date { 1700000000.5 }),
        Value(Date { -5.25 }),
        Value(""),
        Value("uuid"),
        Value(longText),
        Value("Grüße 🐾 from the meadow"),
        Value::data(std::vector<uint8_t> {}),
        Value::data(longData),
        Value::array({}),
        Value::array({ Value(1), Value("two"), Value::array({ Value(3.5) }), Value() }),
        Value::dictionary(
            { { "uuid", Value("6F1C2A9E-4B7D-4E0F-9A51-3C2D8E7F6A10") }, { "accountCreated", Value(true) } }),
        Value::dictionary({ { "a", Value::dictionary({ { "b", Value::dictionary({ { "c", Value("deep") } }) } }) } }),
        many,
    };
    for (const Value& value : cases) {
        // Cut to 80 characters, as the description of the long text or data would swamp the
        // failure message.
        SCOPED_TRACE(value.description().substr(0, 80));
        auto back = platform::valueFromBinaryPropertyList(written(value));
        ASSERT_TRUE(back.hasValue()) << back.error().description();
        EXPECT_EQ(*back, value);
    }
    // Integers come back as signed, except those only an unsigned one can hold.
    EXPECT_EQ(platform::valueFromBinaryPropertyList(written(Value(7u)))->type(), Value::Type::Int);
    auto huge = platform::valueFromBinaryPropertyList(written(Value(std::numeric_limits<unsigned long long>::max())));
    EXPECT_EQ(huge->type(), Value::Type::UInt);
    // The number is compared as well as the type, because a reader that went through a signed
    // value would turn 2^64 - 1 into -1.
    EXPECT_EQ(huge->unsignedLongLongValue(), std::numeric_limits<unsigned long long>::max());
    // Keys keep their order.
    EXPECT_EQ(platform::valueFromBinaryPropertyList(written(many))->keys(), many.keys());
}

TEST(Foundation_BinaryPropertyList, ReadsAFileOfAnotherWriter)
{
    // Written by another implementation (Python's plistlib) from the dictionary below.
    auto bytes = fromHex(
        "62706c6973743030da0102030405060708090a0b0c131415161718191a546e616d6554706574735362696755726174696f526f6e536f"
        "6666547768656e54626c6f625474657874566e6573746564544b696b69a60d0e0f101112100113fffffffffffffffe11012c12000111"
        "7013000001000000000013ffffff0000000000140000000000000000ffffffffffffffff233fe000000000000009083341c582144000"
        "0000430001ff680047007200fc00df00650020d83ddc3ed11b1c5161d11d1e5162a0081d22272b3134383d42474e535a5c65686d767f"
        "90999a9ba4a8b9bcbec1c30000000000000101000000000000001f000000000000000000000000000000c4");
    // The array mixes signs and sizes on purpose; 2^40 and its negative do not fit in 32 bits, so
    // they test the wide integer path in both directions.
    Value expected = Value::dictionary({
        { "name", Value("Kiki") },
        { "pets",
            Value::array({ Value(1), Value(-2), Value(300), Value(70000), Value(1LL << 40), Value(-(1LL << 40)) }) },
        { "big", Value(std::numeric_limits<unsigned long long>::max()) },
        { "ratio", Value(0.5) },
        { "on", Value(true) },
        { "off", Value(false) },
        { "when", Value(Date { 1700000000 }) },
        { "blob", Value::data(std::vector<uint8_t> { 0x00, 0x01, 0xff }) },
        { "text", Value("Grüße 🐾") },
        { "nested", Value::dictionary({ { "a", Value::dictionary({ { "b", Value::array({}) } }) } }) },
    });
    auto read = platform::valueFromBinaryPropertyList(bytes);
    ASSERT_TRUE(read.hasValue()) << read.error().description();
    EXPECT_EQ(*read, expected) << read->description();
    // Order is compared separately, so the test does not rest on whether dictionary equality looks
    // at it.
    EXPECT_EQ(read->keys(), expected.keys());
}

TEST(Foundation_BinaryPropertyList, DamagedFilesAreRefusedWithAnError)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Object i is an array holding object i + 1 twice: 60 levels would mean 2^60 nodes
    // if shared objects were expanded without limit.
    std::vector<std::vector<uint8_t>> doubling;
    // Object 0 is A2 01 01, an array of two references to object 1, and object 59 refers twice to
    // object 60, the plain value added after the loop. With 61 objects of at most three bytes,
    // offsets and references still fit in one byte.
    for (uint8_t i = 0; i < 60; ++i)
        doubling.push_back({ 0xA2, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 1) });
    doubling.push_back({ 0x09 });
    std::vector<std::vector<uint8_t>> nesting;
    // A chain without sharing or cycles, so depth is the only thing wrong with it. References take
    // two bytes, high byte first: i = 600 is written 02 58. One byte could neither number 601
    // objects nor hold offsets beyond 255, hence the width of 2 in the case below.
    for (int i = 1; i <= 600; ++i)
        nesting.push_back({ 0xA1, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i) });
    nesting.push_back({ 0x08 });
    // 42 bytes: 8 of magic, 1 object, 1 table entry and 32 of trailer. The low byte of the object
    // count is therefore at size - 17, index 25, which the "no objects" case clears.
    std::vector<uint8_t> one = handMade({ { 0x09 } });
    // The hand-made form itself reads well when nothing is wrong with it.
    ASSERT_EQ(*platform::valueFromBinaryPropertyList(handMade({ { 0xA2, 0x01, 0x01 }, { 0x09 } })),
        Value::array({ Value(true), Value(true) }));
    // Each entry breaks one rule. The short text claims 240 characters but has one. The huge
    // dictionary count is 2^62 + 1, so doubling it for keys and values leaves the signed 64-bit
    // range. The 16-byte integer is exactly 2^64, one more than an unsigned 64-bit number can
    // hold.
    const Case cases[] = {
        { "empty", {} },
        { "other magic", withByte(one, 7, '1') },
        { "trailer only", std::vector<uint8_t>(40, 0) },
        { "no objects", withByte(one, one.size() - 17, 0) },
        { "root beyond the objects", handMade({ { 0x09 } }, 1) },
        { "offset table past the end", handMade({ { 0x09 } }, 0, 1000) },
        { "reference to a missing object", handMade({ { 0xA1, 0x05 } }) },
        { "array containing itself", handMade({ { 0xA1, 0x00 } }) },
        { "text longer than the file", handMade({ { 0x5F, 0x10, 0xF0, 'a' } }) },
        { "data count past the end", handMade({ { 0x4F, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } }) },
        { "huge array count", handMade({ { 0xAF, 0x13, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF } }) },
        { "huge dictionary count", handMade({ { 0xDF, 0x13, 0x40, 0, 0, 0, 0, 0, 0, 1 } }) },
        { "dictionary key that is a number", handMade({ { 0xD1, 0x01, 0x02 }, { 0x10, 0x05 }, { 0x09 } }) },
        { "integer beyond 64 bits", handMade({ { 0x14, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0 } }) },
        { "integer of 32 bytes", handMade({ { 0x15 } }) },
        { "real of one byte", handMade({ { 0x20, 0x01 } }) },
        { "unknown kind", handMade({ { 0x70 } }) },
        { "identifier object", handMade({ { 0x80, 0x01 } }) },
        { "exponential sharing", handMade(doubling) },
        { "nested too deeply", handMade(nesting, 0, 0, 2) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = platform::valueFromBinaryPropertyList(c.bytes);
        // Must stop the case here, since the checks below ask for an error that a successful read
        // does not have.
        ASSERT_FALSE(read.hasValue()) << read->description().substr(0, 200);
        EXPECT_EQ(read.error().domain, platform::PropertyListErrorDomain);
        // One code for all kinds of damage: callers can tell that the data is corrupt, not in
        // which way.
        EXPECT_EQ(read.error().code, platform::PropertyListReadCorruptError);
        EXPECT_FALSE(read.error().localizedDescription().empty());
    }
}

TEST(Foundation_BinaryPropertyList, NoDamageToAValidFileCrashesTheReader)
{
    Value sample = Value::dictionary({
        { "uuid", Value("6F1C2A9E-4B7D-4E0F-9A51-3C2D8E7F6A10") },
        { "list", Value::array({ Value(1), Value(-70000), Value(2.5), Value(Date { 3 }), Value::data({ 1, 2, 3 }) }) },
        { "text", Value("Grüße") },
        { "flag", Value(true) },
    });
    // Small but mixed, so that the damage below lands in markers, counts, text, references, the
    // offset table and the trailer.
    std::vector<uint8_t> good = written(sample);
    // Every truncation, and every single-bit flip, reads as a value or an error; the
    // sanitizers see any read outside the bytes.
    for (size_t length = 0; length < good.size(); ++length) {
        // A new vector of exactly this length puts the end of the allocation at the cut. Reading a
        // prefix of `good` in place would hide an overrun, because the bytes behind it would still
        // be there.
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(length));
        (void)platform::valueFromBinaryPropertyList(cut);
    }
    for (size_t i = 0; i < good.size(); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            // Copied afresh for each bit, so flips do not add up. The results are ignored because
            // some flips, such as one inside a number, still leave a valid file.
            std::vector<uint8_t> flipped = good;
            flipped[i] ^= static_cast<uint8_t>(1 << bit);
            (void)platform::valueFromBinaryPropertyList(flipped);
        }
    }
    // Shows that the loops started from a file that reads correctly, so they did not merely damage
    // something already broken.
    EXPECT_EQ(*platform::valueFromBinaryPropertyList(good), sample);
}

TEST(Foundation_BinaryPropertyList, ValuesWithoutAPropertyListFormAreRefused)
{
    // An object reference has no counterpart in the format. The bytes FF and FE never occur in
    // UTF-8, and ED A0 80 would encode U+D800, which UTF-8 forbids. Two of the values sit inside
    // containers, so the refusal has to travel up from a nested element.
    const Value cases[] = {
        Value::dictionary({ { "owner", Value(makeRef<platform::Object>()) } }),
        Value(std::string("\xff\xfe broken text")),
        Value::array({ Value(std::string("\xed\xa0\x80")) }), // an encoded surrogate
    };
    for (const Value& value : cases) {
        auto bytes = platform::binaryPropertyListFromValue(value);
        ASSERT_FALSE(bytes.hasValue());
        EXPECT_EQ(bytes.error().domain, platform::PropertyListErrorDomain);
        EXPECT_EQ(bytes.error().code, platform::PropertyListWriteInvalidError);
    }
}
