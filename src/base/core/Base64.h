#pragma once

// Base64 in the standard and the URL-safe alphabet.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Flags of LYEncodeBase64 (a bit set).
enum LYBase64Flags : unsigned {
    LYBase64Padding = 1, // pad with "=" to a multiple of four characters
    LYBase64URLSafe = 2, // "-" and "_" in place of "+" and "/"
};

// The Base64 text of the bytes: four characters for every started group of three.
std::string LYEncodeBase64(std::span<const uint8_t> bytes, unsigned flags);

namespace NSData {

// Standard alphabet with padding: the form of request signatures and receipts.
std::string encodeBase64(std::span<const uint8_t> data);
std::string encodeBase64(std::span<const uint8_t> data, unsigned flags);

// The bytes of a standard-alphabet text. Characters outside the alphabet ("=",
// line breaks, blanks, "-" and "_") are skipped; a final group of one character
// yields nothing.
std::vector<uint8_t> decodeBase64(std::string_view text);

} // namespace NSData
