#pragma once

// Digests as hexadecimal text, HMAC-SHA1 signatures, and the small
// non-cryptographic hashes (DJB, FNV-1, FNV-1a) used for lookups.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The published 32-bit FNV steps over a byte buffer, starting from `hash`;
// a length of 0 or less returns the hash unchanged.
uint32_t fnv_32_buf(const void* buffer, std::ptrdiff_t length, uint32_t hash); // multiply, then XOR
uint32_t fnv_32a_buf(const void* buffer, std::ptrdiff_t length, uint32_t hash); // XOR, then multiply

inline constexpr uint32_t LFNV32OffsetBasis = 0x811c9dc5u;
inline constexpr uint32_t LFNV32Prime = 16777619u;

namespace NSData {

// MD5 as 32 lower-case hexadecimal digits.
std::string MD5(std::span<const uint8_t> data);
uint32_t FNV1(std::span<const uint8_t> data);
uint32_t FNV1a(std::span<const uint8_t> data);

} // namespace NSData

namespace NSString {

// SHA-1 of the UTF-8 bytes as 40 lower-case hexadecimal digits.
std::string SHA1(std::string_view text);
// HMAC-SHA1 of the text's bytes, keyed with the bytes the standard Base64 `key`
// decodes to; the 20-byte result in the URL-safe alphabet without padding.
std::string HMACSHA1(std::string_view text, std::string_view key);

// Hashes over the text's UTF-16 code units, each unit taken whole, so that they
// agree with tables built from UTF-16 strings.
uint32_t DJBHash(std::string_view text);
uint32_t FNV1(std::string_view text);
uint32_t FNV1a(std::string_view text);

} // namespace NSString
