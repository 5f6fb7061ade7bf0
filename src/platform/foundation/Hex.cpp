/*
 * Turns hexadecimal text into bytes or a number. Each reader goes through hexDigitValue, whose -1
 * makes it refuse the whole text; hexDecode only sizes the buffer and leaves the digits to
 * hexDecodeInto.
 */
#include "platform/foundation/Hex.h"

namespace platform {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool hexDecodeInto(std::string_view text, std::span<uint8_t> bytes)
{
    if (text.size() != 2 * bytes.size())
        return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = hexDigitValue(text[2 * i]);
        int low = hexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // "a5" gives 10 and 5, so 10 << 4 | 5 = 165.
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

std::optional<std::vector<uint8_t>> hexDecode(std::string_view text)
{
    if (text.size() % 2)
        return std::nullopt;
    std::vector<uint8_t> bytes(text.size() / 2);
    if (!hexDecodeInto(text, bytes))
        return std::nullopt;
    return bytes;
}

std::optional<uint64_t> hexNumber(std::string_view text)
{
    // Sixteen digits fill 64 bits exactly; one more would push the first out of the top.
    if (text.empty() || text.size() > 16)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int digit = hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    return value;
}

} // namespace platform
