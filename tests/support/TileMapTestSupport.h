#pragma once

// Tile map files for the tile map tests: a tileset image of known colours, layer
// data in each encoding, and map text assembled from pieces, written under the
// process's data root (where resource names may point).

#include "platform/foundation/FileUtil.h"
#include "platform/graphics/Image.h"
#include "support/ByteCoding.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tilemaptest {

inline std::filesystem::path folder(const std::string& name)
{
    std::filesystem::path path = std::filesystem::path(std::getenv("QUILLVALE_HOME")) / "tilemaps" / name;
    std::filesystem::create_directories(path);
    return path;
}

using testsupport::base64;

// windowBits 15: zlib, 31: gzip.
inline std::vector<uint8_t> deflateBytes(const std::vector<uint8_t>& bytes, int windowBits)
{
    return testsupport::deflateBytes(bytes, windowBits, Z_BEST_COMPRESSION);
}

inline std::vector<uint8_t> gidBytes(const std::vector<uint32_t>& gids)
{
    std::vector<uint8_t> bytes(gids.size() * 4);
    for (size_t i = 0; i < gids.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(gids[i] >> (8 * b)); // little-endian, as this machine reads them
    return bytes;
}

// A <data> element with the GIDs in an encoding: "base64", "zlib" or "gzip".
inline std::string dataElement(const std::vector<uint32_t>& gids, const std::string& encoding)
{
    std::vector<uint8_t> bytes = gidBytes(gids);
    if (encoding == "base64")
        return "<data encoding=\"base64\">\n   " + base64(bytes) + "\n  </data>";
    std::vector<uint8_t> packed = deflateBytes(bytes, encoding == "gzip" ? 31 : 15);
    return "<data encoding=\"base64\" compression=\"" + encoding + "\">" + base64(packed) + "</data>";
}

// A tileset image of `columns` x `rows` tiles of `tile` pixels; tile i (from the top
// left, row by row) is filled with colour (10 * (i + 1), 255 - 10 * i, 128, 255).
inline void writeTilesetImage(const std::filesystem::path& path, uint32_t columns, uint32_t rows, uint32_t tile)
{
    uint32_t width = columns * tile, height = rows * tile;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t i = (y / tile) * columns + x / tile;
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(10 * (i + 1)), p[1] = uint8_t(255 - 10 * i), p[2] = 128, p[3] = 255;
        }
    auto png = platform::Image(width, height, std::move(pixels)).pngData();
    if (png)
        (void)platform::writeFileAtomically(path, std::span<const uint8_t>(*png));
}

inline std::string writeText(const std::filesystem::path& path, const std::string& text)
{
    (void)platform::writeFileAtomically(path, text);
    return path.string();
}

} // namespace tilemaptest
