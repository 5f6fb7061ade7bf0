#include "view/engine/support/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// The decoded bytes as a string, or none when the text is refused.
std::optional<std::string> decode(const std::string& text)
{
    ccBuffer out;
    size_t length = base64Decode(text.data(), text.size(), &out);
    if (!out)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out.get()), length);
}

} // namespace

TEST(Enginebase64DecodeInto, DecodesGroupsAndPaddedEndsSkippingOtherCharacters)
{
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        { "", "" },
        { "TWFu", "Man" },
        { "TWE=", "Ma" },
        { "TQ==", "M" },
        { "TQ=", "M" }, // "=" ends the text wherever it stands
        { "TWFuTWFu=garbage", "ManMan" }, // nothing after "=" is read
        { "TW Fu\nTW\r\nE=", "ManMa" }, // blanks and line breaks are skipped
        { "////", "\xFF\xFF\xFF" },
        { "+/+/", "\xFB\xFF\xBF" },
        { "AAAA", std::string(3, '\0') },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
}

TEST(Enginebase64DecodeInto, IncompleteFinalGroupsAreRefused)
{
    // One character carries only 6 of 8 bits; two or three without "=" mean the text was cut.
    for (const char* text : { "TWFuT=", "TWFuT", "TWFuTW", "TWFuTWF", "T" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decode(text), std::nullopt);
    }
}

TEST(Enginebase64DecodeInto, DecodingStepNeverWritesPastItsOutput)
{
    uint8_t output[4] = { 0xEE, 0xEE, 0xEE, 0xEE };
    size_t length = 0;
    EXPECT_EQ(base64DecodeInto("TWFuTWFu", 8, output, 3, &length), 3);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(output, "Man\xEE", 4), 0);
}
