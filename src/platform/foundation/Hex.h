#pragma once

// Reading hexadecimal text: digits of either case, nothing else (no blanks, no "0x",
// no sign). Every reader refuses a text that is not exactly what it asks for.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

// The value of one hexadecimal digit; -1 for any other character.
int hexDigitValue(char c);
// Fills `bytes` from exactly 2 * bytes.size() digits, two per byte, high first; false (and
// `bytes` unspecified) for any other text.
bool hexDecodeInto(std::string_view text, std::span<uint8_t> bytes);
// The bytes of an even number of digits; none for any other text.
std::optional<std::vector<uint8_t>> hexDecode(std::string_view text);
// The unsigned number written with 1 to 16 digits; none for any other text.
std::optional<uint64_t> hexNumber(std::string_view text);

} // namespace platform
