#pragma once

// Texts of amounts in the player's locale: money with the game's own currency glyph,
// and plain numbers grouped with commas.

#include <cstdint>
#include <string>

namespace NSString {

// U+E12F, the game font's glyph for the soft currency, as UTF-8.
const std::string& moneySymbol();
// The magnitude in the locale's currency style with moneySymbol() and no fraction
// digits ("\uE12F1,500" in en_US, "1.500 \uE12F" in de_DE); the sign is dropped.
std::string moneyStringFromInteger(int64_t value);
// The value in the locale's decimal style, grouped with "," whatever the locale.
std::string commaStringFromInteger(int64_t value);

} // namespace NSString
