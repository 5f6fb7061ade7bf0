/*
 * Checks Base64 encoding and decoding, first against fixed pairs and then by round trip over
 * random bytes. Encoding takes flags that choose the alphabet and whether the last group is filled
 * up with "="; decoding takes none and derives the length from the characters it recognises.
 * Because the decoder knows just the standard alphabet, the round trips encode without
 * LYBase64URLSafe.
 */
#include "base/core/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes textBytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

} // namespace

TEST(Core_Base64, EncodesInEitherAlphabetWithOrWithoutPadding)
{
    // The bytes fb ff exercise both characters that differ between the alphabets: their bits split
    // into 111110, 111111 and 1111 filled up with two zeros, that is 62, 63 and 60, giving "+/8"
    // or "-_8".
    struct Case {
        Bytes input;
        unsigned flags;
        const char* expected;
    } cases[] = {
        { textBytes("abc"), 0, "YWJj" },
        { textBytes("abc"), LYBase64Padding, "YWJj" },
        { textBytes("abc"), LYBase64URLSafe, "YWJj" },
        { textBytes("ab"), LYBase64Padding, "YWI=" },
        { textBytes("ab"), 0, "YWI" },
        { textBytes("a"), LYBase64Padding, "YQ==" },
        { textBytes("a"), LYBase64URLSafe, "YQ" },
        { Bytes { 0xfb, 0xff }, LYBase64Padding, "+/8=" },
        { Bytes { 0xfb, 0xff }, LYBase64URLSafe, "-_8" },
        { Bytes { 0xfb, 0xff }, LYBase64URLSafe | LYBase64Padding, "-_8=" },
        { Bytes {}, LYBase64Padding, "" },
        { textBytes("Quillvale!"), LYBase64Padding, "UXVpbGx2YWxlIQ==" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LYEncodeBase64(c.input, c.flags), c.expected) << c.expected;
    // Called without flags, this entry point must pad, unlike LYEncodeBase64 with flags of 0.
    EXPECT_EQ(NSData::encodeBase64(Bytes { 0xfb, 0xff }), "+/8=");
    EXPECT_EQ(NSData::encodeBase64(Bytes { 0xfb, 0xff }, LYBase64URLSafe), "-_8");
}

TEST(Core_Base64, DecodingSkipsEverythingOutsideTheStandardAlphabet)
{
    // Skipped characters take no place in a group: "YQ==YQ==" reads as "YQYQ", whose 24 bits are
    // the bytes 61 06 10.
    struct Case {
        std::string_view text;
        Bytes expected;
    } cases[] = {
        { "YWJj", textBytes("abc") },
        { "YWJj\n", textBytes("abc") },
        { "YW\r\nJj ", textBytes("abc") },
        { "YWI=", textBytes("ab") },
        { "YWI", textBytes("ab") },
        { "YQ==", textBytes("a") },
        { "YQ", textBytes("a") },
        { "Y", Bytes {} }, // a lone final character carries no whole byte
        { "YWJjZ", textBytes("abc") },
        { "+/8=", Bytes { 0xfb, 0xff } },
        { "-_8", Bytes {} }, // URL-safe characters are not in the standard alphabet
        { "====", Bytes {} },
        { "", Bytes {} },
        { "YQ==YQ==", Bytes { 0x61, 0x06, 0x10 } }, // padding inside is skipped like any stray character
        { "\xff\x80YWJj\xc3\xa9", textBytes("abc") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSData::decodeBase64(c.text), c.expected) << "'" << c.text << "'";
}

TEST(Core_Base64, DecodingStopsAtTheEndOfTheGivenText)
{
    // The view ends inside a group; the characters after it must not be read.
    const char buffer[] = "YWJjZA==";
    // Five characters carry 30 bits, so three bytes come out and the last six bits are dropped;
    // the sixth character completes the fourth byte.
    EXPECT_EQ(NSData::decodeBase64(std::string_view(buffer, 5)), textBytes("abc"));
    EXPECT_EQ(NSData::decodeBase64(std::string_view(buffer, 6)), textBytes("abcd"));
}

TEST(Core_Base64, EveryLengthRoundTripsWithAndWithoutPadding)
{
    // The fixed seed gives the same bytes on every run, so a failing length can be reproduced.
    std::mt19937 random(3);
    for (size_t length = 0; length <= 64; ++length) {
        Bytes bytes(length);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
        std::string padded = LYEncodeBase64(bytes, LYBase64Padding);
        // Each started group of three bytes takes four characters: length 0 gives 0, 1 gives 4 and
        // 64 gives 88.
        EXPECT_EQ(padded.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(NSData::decodeBase64(padded), bytes) << length;
        EXPECT_EQ(NSData::decodeBase64(LYEncodeBase64(bytes, 0)), bytes) << length;
    }
}
