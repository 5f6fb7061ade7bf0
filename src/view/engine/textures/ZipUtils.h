#pragma once

// Inflating the engine's compressed containers: whole gzip files, CCZ files (a
// 16-byte header, then one zlib stream) and zlib or gzip streams in memory.
// Every output is bounded by kCCMaxLoadedLength; damaged input is refused with
// a log line in the "Textures" group.

#include "view/engine/textures/ccFileLoading.h"

#include <cstddef>
#include <cstdint>

// The whole uncompressed content of a gzip file: its length, or -1 with `out` empty.
int64_t ccInflateGZipFile(const char* path, ccBuffer* out);

// The content of a CCZ file: the uncompressed length of its header, or -1 with `out` empty.
int64_t ccInflateCCZFile(const char* path, ccBuffer* out);

// A zlib or gzip stream in memory (the header kind is detected), starting with an
// output buffer of `hint` bytes: the inflated length, or 0 with `out` empty.
size_t ccInflateMemoryWithHint(const uint8_t* data, size_t length, ccBuffer* out, size_t hint);
// The same with a first buffer of 256 KiB.
size_t ccInflateMemory(const uint8_t* data, size_t length, ccBuffer* out);
