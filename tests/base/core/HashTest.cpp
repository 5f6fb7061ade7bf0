/*
 * Pins the digests, the keyed HMAC and the small DJB and FNV hashes to known results. Byte input
 * goes through NSData and text through NSString; the two differ for the small hashes, where text
 * is taken as UTF-16 units, while SHA1 takes its UTF-8 bytes. Digest objects and the FNV buffer
 * functions are also fed in pieces, which must give the same result as one pass. The HMAC table
 * runs on two threads as well, to show that keys do not mix.
 */
#include "base/core/Hash.h"
#include "base/core/Base64.h"
#include "platform/foundation/crypto/Digest.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOfText(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

Bytes repeated(uint8_t byte, size_t count)
{
    return Bytes(count, byte);
}

} // namespace

TEST(Core_Hash, DigestsAreLowerCaseHex)
{
    EXPECT_EQ(NSData::MD5(Bytes {}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(NSData::MD5(bytesOfText("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NSString::SHA1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(NSString::SHA1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Text is hashed as its UTF-8 bytes.
    EXPECT_EQ(NSString::SHA1("\xc3\xa9"), platform::hexString(platform::sha1Digest(Bytes { 0xc3, 0xa9 })));
}

TEST(Core_Hash, DigestFedInPiecesEqualsOneShot)
{
    platform::Digest md5(platform::Digest::Algorithm::MD5);
    md5.update(bytesOfText("a"));
    // An empty piece must leave the running state unchanged, so the digest is still that of "abc".
    md5.update(Bytes {});
    md5.update(bytesOfText("bc"));
    EXPECT_EQ(md5.finishHex(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5.finishHex(), "d41d8cd98f00b204e9800998ecf8427e"); // finishing starts over

    platform::Digest sha1(platform::Digest::Algorithm::SHA1);
    sha1.update(bytesOfText("ab"));
    sha1.update(bytesOfText("c"));
    EXPECT_EQ(sha1.finishHex(), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Core_Hash, HMACSHA1MatchesRFC2202)
{
    // Key lengths lie on both sides of SHA-1's 64-byte block: the 80-byte keys are hashed down
    // first, the shorter ones are filled up with zeros.
    struct Case {
        Bytes key;
        Bytes data;
        const char* digest;
    } cases[] = {
        { repeated(0x0b, 20), bytesOfText("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00" },
        { bytesOfText("Jefe"), bytesOfText("what do ya want for nothing?"),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79" },
        // An empty key right after another: the earlier key must not be kept.
        { Bytes {}, Bytes {}, "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d" },
        { repeated(0xaa, 20), repeated(0xdd, 50), "125d7342b9ac11cd91a39af48aa17b4f63f175d3" },
        { Bytes { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25 },
            repeated(0xcd, 50), "4c9007f4026250c6bc8414f9bf50c86c2d7235da" },
        { repeated(0x0c, 20), bytesOfText("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04" },
        { repeated(0xaa, 80), bytesOfText("Test Using Larger Than Block-Size Key - Hash Key First"),
            "aa4ae5e15272d00e95705637ce8a3b55ed402112" },
        { repeated(0xaa, 80), bytesOfText("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
            "e8e99d0f45237d786d6bbaa7965c7808bbff1a91" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::hexString(platform::hmacSHA1Digest(c.key, c.data)), c.digest);
    // Each thread keys a context of its own.
    std::thread other([&cases] {
        // Runs the table while the main thread does the same below. The cases are shared by
        // reference but only read.
        for (const Case& c : cases)
            EXPECT_EQ(platform::hexString(platform::hmacSHA1Digest(c.key, c.data)), c.digest);
    });
    for (const Case& c : cases)
        EXPECT_EQ(platform::hexString(platform::hmacSHA1Digest(c.key, c.data)), c.digest);
    // The join must come before the end of the test, because the thread uses the local table.
    other.join();
}

TEST(Core_Hash, TextHMACTakesABase64KeyAndGivesURLSafeUnpaddedBase64)
{
    // RFC 2202 cases 1 and 2, key and result in the game's encodings.
    EXPECT_EQ(NSString::HMACSHA1("Hi There", "CwsLCwsLCwsLCwsLCwsLCwsLCws="), "thcxhlUFcmTii8C2-zeMjvFGvgA");
    // This key decodes to the "Jefe" of the table above. The 20-byte digest becomes 27 characters
    // without padding, and "_" stands where standard Base64 has "/".
    EXPECT_EQ(NSString::HMACSHA1("what do ya want for nothing?", "SmVmZQ=="), "7_zfauXrL6LSdBbV8YTfnCWafHk");
}

TEST(Core_Hash, SmallHashesOfKnownTexts)
{
    EXPECT_EQ(NSString::DJBHash(""), 5381u);
    // Each step multiplies by 33 and then XORs in the character: 5381 becomes 177604 after "a",
    // 5860902 after "b" and 193409669 after "c".
    EXPECT_EQ(NSString::DJBHash("abc"), 193409669u);
    EXPECT_EQ(NSString::FNV1a("abc"), 0x1a47e90bu);
    EXPECT_EQ(NSString::FNV1("abc"), 0x439c2f4bu);
    // With no input the result is the FNV offset basis itself.
    EXPECT_EQ(NSString::FNV1(""), 0x811c9dc5u);
    // Published FNV-32 vectors over bytes.
    struct Case {
        const char* text;
        uint32_t fnv1;
        uint32_t fnv1a;
    } cases[] = {
        { "", 0x811c9dc5u, 0x811c9dc5u },
        { "a", 0x050c5d7eu, 0xe40c292cu },
        { "foobar", 0x31f0b262u, 0xbf9cf968u },
    };
    // FNV1 multiplies before the XOR and FNV1a after it, so the two agree on empty input but
    // already differ for "a".
    for (const Case& c : cases) {
        EXPECT_EQ(NSData::FNV1(bytesOfText(c.text)), c.fnv1) << c.text;
        EXPECT_EQ(NSData::FNV1a(bytesOfText(c.text)), c.fnv1a) << c.text;
    }
}

TEST(Core_Hash, TextHashesTakeEachUTF16UnitWhole)
{
    // Reference: the published steps over explicit UTF-16 units.
    auto djb = [](std::u16string_view units) {
        // The accented letter in the first case is one step with e9, not two with c3 and a9; the
        // emoji takes two, d83d and de00.
        uint32_t h = 5381;
        for (char16_t u : units)
            h = (h * 33) ^ u;
        return h;
    };
    auto fnv1a = [](std::u16string_view units) {
        // The whole 16-bit unit is XORed in before one multiplication, so its high byte does not
        // get a step of its own.
        uint32_t h = 0x811c9dc5u;
        for (char16_t u : units)
            h = (h ^ u) * 16777619u;
        return h;
    };
    struct Case {
        const char* utf8;
        std::u16string_view utf16;
    } cases[] = {
        { "caf\xc3\xa9", u"caf\u00e9" }, { "\xe6\x9d\xb1", u"\u6771" },
        { "x\xf0\x9f\x98\x80y", u"x\U0001F600y" }, // a surrogate pair: two units
        { "a\xffz", u"a\uFFFDz" }, // a broken byte counts as one replacement character
        { "\xe6\x9d", u"\uFFFD\uFFFD" }, // a sequence cut short by the end of the text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NSString::DJBHash(c.utf8), djb(c.utf16)) << c.utf8;
        EXPECT_EQ(NSString::FNV1a(c.utf8), fnv1a(c.utf16)) << c.utf8;
    }
    // A whole unit differs from its two bytes taken apart.
    EXPECT_NE(NSString::FNV1a("\xe6\x9d\xb1"), NSData::FNV1a(Bytes { 0x71, 0x67 }));
}

TEST(Core_Hash, FNVBufferStepsContinueFromTheGivenHashAndIgnoreEmptyLengths)
{
    const char* text = "foobar";
    // The hash after "foo" is passed on as the start for "bar", and must end at the published
    // value for "foobar".
    uint32_t half = fnv_32a_buf(text, 3, LFNV32OffsetBasis);
    EXPECT_EQ(fnv_32a_buf(text + 3, 3, half), 0xbf9cf968u);
    EXPECT_EQ(fnv_32_buf(text, 0, 1234u), 1234u);
    // The length is signed, and a negative one counts as empty: the given hash comes back and
    // nothing is read.
    EXPECT_EQ(fnv_32_buf(text, -5, 1234u), 1234u);
    EXPECT_EQ(fnv_32a_buf(text, -1, 99u), 99u);
}
