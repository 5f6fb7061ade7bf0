#pragma once

// Wraps bytes in the engine's CCZ container: "CCZ!", compression type 0 (zlib)
// and version 2 as big-endian 16-bit fields, 4 reserved bytes, the big-endian
// 32-bit uncompressed length, then one zlib stream.

#include "platform/foundation/Error.h"

#include <cstdint>
#include <span>
#include <vector>

class CCZWriter {
public:
    // Fails for content beyond 4 GiB (the length field) or when zlib refuses.
    static platform::Expected<std::vector<uint8_t>> fileData(std::span<const uint8_t> content);
};
