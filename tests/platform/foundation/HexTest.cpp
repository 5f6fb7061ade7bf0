/*
 * Checks three readers of hexadecimal text: one that returns a vector of bytes, one that fills an
 * array of fixed size, and one that returns a 64-bit number. Each test mixes accepted texts with
 * refused ones, since prefixes, signs, blanks and stray characters must fail rather than be
 * skipped.
 */
#include "platform/foundation/Hex.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct HexCase {
    const char* text;
    std::optional<std::vector<uint8_t>> bytes; // none: refused
};

} // namespace

TEST(Foundation_Hex, DecodesDigitsOfEitherCaseAndRefusesEverythingElse)
{
    using Bytes = std::vector<uint8_t>;
    const HexCase cases[] = {
        { "", Bytes {} }, { "00ff", Bytes { 0x00, 0xff } }, { "DeadBeef", Bytes { 0xde, 0xad, 0xbe, 0xef } },
        { "0123456789abcdefABCDEF", Bytes { 0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xab, 0xcd, 0xef } },
        { "abc", std::nullopt }, // odd length
        { "0g", std::nullopt }, { "g0", std::nullopt }, { " 0a", std::nullopt }, { "0a ", std::nullopt },
        { "0x0a", std::nullopt }, { "-1", std::nullopt },
        { "/:@G`g", std::nullopt }, // the characters either side of each digit range
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::hexDecode(c.text), c.bytes);
    }
    // The explicit length 2 keeps the zero byte in the text, so the length is even and the refusal
    // must come from the character itself.
    EXPECT_EQ(platform::hexDecode(std::string_view("0\0", 2)), std::nullopt);
}

TEST(Foundation_Hex, FixedSizeReadsTakeExactlyTwoDigitsPerByte)
{
    std::array<uint8_t, 3> bytes {};
    EXPECT_TRUE(platform::hexDecodeInto("a1B2c3", bytes));
    EXPECT_EQ(bytes, (std::array<uint8_t, 3> { 0xa1, 0xb2, 0xc3 }));
    EXPECT_FALSE(platform::hexDecodeInto("a1b2", bytes)) << "too short";
    EXPECT_FALSE(platform::hexDecodeInto("a1b2c3d4", bytes)) << "too long";
    EXPECT_FALSE(platform::hexDecodeInto("a1b2cz", bytes));
}

TEST(Foundation_Hex, NumbersHaveOneToSixteenDigits)
{
    struct Case {
        const char* text;
        std::optional<uint64_t> value;
    };
    // Leading zeros count as digits: sixteen are accepted even for the value 1, while the 17
    // digits here would be 2^64, one past UINT64_MAX.
    const Case cases[] = {
        { "0", 0u },
        { "7f", 0x7fu },
        { "FFFFFFFFFFFFFFFF", UINT64_MAX },
        { "0000000000000001", 1u },
        { "10000000000000000", std::nullopt }, // 17 digits
        { "", std::nullopt },
        { "0x1", std::nullopt },
        { "+1", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::hexNumber(c.text), c.value);
    }
}
