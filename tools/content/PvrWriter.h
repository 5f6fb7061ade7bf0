#pragma once

// Writes textures as the game downloads them: a PVR v2 image (one level) in a
// zlib-compressed CCZ container.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

inline constexpr uint32_t kPvrRGBA4444 = 0x10;

// `rgba` holds width × height pixels of 8-bit R, G, B, A (rows from the top).
// The ".pvr.ccz" bytes with the pixels as RGBA4444, or empty with `error` set.
std::vector<uint8_t> writePvrCczRGBA4444(
    const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, std::string& error);

} // namespace content
