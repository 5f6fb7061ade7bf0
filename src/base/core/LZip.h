#pragma once

// Whole-buffer gzip and zlib compression, and the "LZipErrorDomain" errors
// shared with the streaming LZipCompressor and LZipDecompressor.

#include "platform/foundation/Error.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

inline constexpr const char* LZipErrorDomain = "LZipErrorDomain";

// The most bytes a whole-buffer inflate produces before it refuses the input
// as a decompression bomb (code -5). Large enough for every resource we ship.
inline constexpr size_t LZipDefaultInflateLimit = size_t(256) * 1024 * 1024;

// An "LZipErrorDomain" error for a zlib return code, with the description of
// that code under "NSLocalizedDescription".
platform::Error LZipErrorWithCode(int zlibCode);
std::string LZipErrorDescription(int zlibCode);

namespace NSData {

// The inflated bytes of a zlib or gzip stream (the header is detected), or an
// "LZipErrorDomain" error. Output beyond `maxLength` bytes is refused with code -5.
platform::Expected<std::vector<uint8_t>> inflate(
    std::span<const uint8_t> data, size_t maxLength = LZipDefaultInflateLimit);

// The gzip-format compression of the bytes at the default level, or an
// "LZipErrorDomain" error.
platform::Expected<std::vector<uint8_t>> deflate(std::span<const uint8_t> data);

} // namespace NSData
