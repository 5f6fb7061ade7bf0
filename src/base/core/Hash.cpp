/*
 * Computes digests as text and small 32-bit hashes. The byte versions hash a buffer as it stands,
 * while the string versions of DJB and FNV first turn UTF-8 into UTF-16 units. NSData and NSString
 * therefore agree on an FNV hash for ASCII text but not in general: "é" is two bytes but one unit.
 * The arithmetic is unsigned and wraps at 32 bits.
 */
#include "base/core/Hash.h"

#include "base/core/Base64.h"
#include "platform/foundation/crypto/Digest.h"

namespace {

// Calls `visit` with each UTF-16 code unit of UTF-8 text. A malformed sequence
// counts as one U+FFFD, the way text decoders replace it.
template <typename Visit> void forEachUTF16Unit(std::string_view text, Visit visit)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        uint32_t lead = *p;
        // The lead byte's high bits tell how many continuation bytes follow: 0xc3 asks for one,
        // while a stray continuation byte such as 0x80 gives -1.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xe ? 2 : (lead >> 3) == 0x1e ? 3 : -1;
        uint32_t code = 0xfffd;
        size_t used = 1;
        if (extra == 0) {
            code = lead;
        } else if (extra > 0 && end - p > extra) {
            // Keeps the lead's payload bits: five, four or three for one, two or three
            // continuation bytes.
            uint32_t value = lead & (0x3f >> extra);
            bool ok = true;
            for (int i = 1; i <= extra && ok; ++i) {
                ok = (p[i] & 0xc0) == 0x80;
                value = value << 6 | (p[i] & 0x3f);
            }
            static constexpr uint32_t kSmallest[] = { 0, 0x80, 0x800, 0x10000 };
            // Refuses overlong forms, surrogate code points and values past U+10FFFF. A refused
            // sequence advances by one byte, so the bytes after it are read as leads of their own.
            if (ok && value >= kSmallest[extra] && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff)) {
                code = value;
                used = static_cast<size_t>(extra) + 1;
            }
        }
        p += used;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xf600 here and becomes the pair d83d, de00.
            code -= 0x10000;
            visit(static_cast<uint16_t>(0xd800 + (code >> 10)));
            visit(static_cast<uint16_t>(0xdc00 + (code & 0x3ff)));
        } else {
            visit(static_cast<uint16_t>(code));
        }
    }
}

} // namespace

uint32_t fnv_32_buf(const void* buffer, std::ptrdiff_t length, uint32_t hash)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        hash *= LFNV32Prime;
        hash ^= bytes[i];
    }
    return hash;
}

uint32_t fnv_32a_buf(const void* buffer, std::ptrdiff_t length, uint32_t hash)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        hash ^= bytes[i];
        hash *= LFNV32Prime;
    }
    return hash;
}

namespace NSData {

std::string MD5(std::span<const uint8_t> data)
{
    return platform::hexString(platform::md5Digest(data));
}

uint32_t FNV1(std::span<const uint8_t> data)
{
    return fnv_32_buf(data.data(), static_cast<std::ptrdiff_t>(data.size()), LFNV32OffsetBasis);
}

uint32_t FNV1a(std::span<const uint8_t> data)
{
    return fnv_32a_buf(data.data(), static_cast<std::ptrdiff_t>(data.size()), LFNV32OffsetBasis);
}

} // namespace NSData

namespace NSString {

std::string SHA1(std::string_view text)
{
    return platform::hexString(platform::sha1Digest(platform::bytesOf(text)));
}

std::string HMACSHA1(std::string_view text, std::string_view key)
{
    // The key is read in the standard alphabet although the result is written in the URL-safe one;
    // "-" and "_" in a key would be skipped. The 20-byte digest comes out as 27 characters.
    std::vector<uint8_t> keyBytes = NSData::decodeBase64(key);
    platform::SHA1Digest digest = platform::hmacSHA1Digest(keyBytes, platform::bytesOf(text));
    return LYEncodeBase64(digest, LYBase64URLSafe);
}

uint32_t DJBHash(std::string_view text)
{
    // Empty text returns this start value; "a" gives 5381 * 33 ^ 97 = 177604.
    uint32_t hash = 5381;
    forEachUTF16Unit(text, [&](uint16_t unit) { hash = (hash * 33) ^ unit; });
    return hash;
}

uint32_t FNV1(std::string_view text)
{
    uint32_t hash = LFNV32OffsetBasis;
    forEachUTF16Unit(text, [&](uint16_t unit) { hash = (hash * LFNV32Prime) ^ unit; });
    return hash;
}

uint32_t FNV1a(std::string_view text)
{
    uint32_t hash = LFNV32OffsetBasis;
    forEachUTF16Unit(text, [&](uint16_t unit) { hash = (hash ^ unit) * LFNV32Prime; });
    return hash;
}

} // namespace NSString
