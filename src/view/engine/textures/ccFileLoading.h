#pragma once

// Whole-file reading for the engine's image loaders, and the buffer type their
// out parameters hand to the caller (freed when the caller drops it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

struct ccBufferFree {
    void operator()(void* bytes) const { std::free(bytes); }
};
using ccBuffer = std::unique_ptr<uint8_t[], ccBufferFree>;

// The largest buffer any loader builds from a file or stream: an image file
// claiming more is refused rather than trusted.
inline constexpr size_t kCCMaxLoadedLength = size_t(256) * 1024 * 1024;

// A new buffer holding a copy of `bytes` (one spare byte when there are none), or
// none when it cannot be allocated.
ccBuffer ccBufferWithBytes(std::span<const uint8_t> bytes);

// Reads a whole file into a new buffer; its length, or -1 with `out` empty when the
// file cannot be opened or read (or is larger than kCCMaxLoadedLength).
// A null `out` is a programming error.
int64_t ccLoadFileIntoMemory(const char* path, ccBuffer* out);
