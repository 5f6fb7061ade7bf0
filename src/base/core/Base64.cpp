/*
 * Converts bytes to Base64 text and back. Encoding takes three bytes at a time through a 24-bit
 * group and finishes with the one or two bytes left over; decoding runs the same groups in reverse
 * with a lookup table built at compile time from the standard alphabet. The NSData functions are
 * the entry points with fixed or given flags.
 */
#include "base/core/Base64.h"

#include <array>

namespace {

constexpr char kStandardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kURLSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Six-bit value of each standard character, -1 for everything else.
constexpr std::array<int8_t, 256> makeDecodeTable()
{
    std::array<int8_t, 256> table {};
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kStandardAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> kDecodeTable = makeDecodeTable();

} // namespace

std::string LYEncodeBase64(std::span<const uint8_t> bytes, unsigned flags)
{
    const char* alphabet = (flags & LYBase64URLSafe) ? kURLSafeAlphabet : kStandardAlphabet;
    const bool pad = flags & LYBase64Padding;
    std::string text;
    // Rounds up to whole groups: 4 bytes reserve 8 characters, which is also enough when padding
    // is left out.
    text.reserve((bytes.size() + 2) / 3 * 4);

    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The bytes 4d 61 6e form 0x4d616e, which splits into 19, 22, 5 and 46, the text "TWFu".
        uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        text.push_back(alphabet[group >> 18 & 0x3f]);
        text.push_back(alphabet[group >> 12 & 0x3f]);
        text.push_back(alphabet[group >> 6 & 0x3f]);
        text.push_back(alphabet[group & 0x3f]);
    }
    size_t left = bytes.size() - i;
    if (left == 0)
        return text;
    // Missing bytes count as zero bits. The single byte 4d gives 19 and 16, so "TQ", or "TQ=="
    // with padding.
    uint32_t group = uint32_t(bytes[i]) << 16 | (left == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
    text.push_back(alphabet[group >> 18 & 0x3f]);
    text.push_back(alphabet[group >> 12 & 0x3f]);
    if (left == 2)
        text.push_back(alphabet[group >> 6 & 0x3f]);
    if (pad)
        text.append(left == 2 ? "=" : "==");
    return text;
}

namespace NSData {

std::string encodeBase64(std::span<const uint8_t> data)
{
    return LYEncodeBase64(data, LYBase64Padding);
}

std::string encodeBase64(std::span<const uint8_t> data, unsigned flags)
{
    return LYEncodeBase64(data, flags);
}

std::vector<uint8_t> decodeBase64(std::string_view text)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        int value = kDecodeTable[static_cast<uint8_t>(c)];
        if (value < 0)
            continue;
        group = group << 6 | static_cast<uint32_t>(value);
        // Only alphabet characters are counted, so a line break inside a group does not shift its
        // bits.
        if (++count == 4) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // A short final group: three characters carry two bytes, two carry one.
    if (count == 3) {
        // Three characters hold 18 bits, of which the low two are filler: "TWE" gives 4d 61.
        bytes.push_back(static_cast<uint8_t>(group >> 10));
        bytes.push_back(static_cast<uint8_t>(group >> 2));
    } else if (count == 2) {
        // Two characters hold 12 bits and the low four are dropped.
        bytes.push_back(static_cast<uint8_t>(group >> 4));
    }
    return bytes;
}

} // namespace NSData
