#pragma once

// Writes texture catalog files (the ".catalog.ltc" format the game reads). Kept
// apart from the game's reader on purpose: it is written from the format's tables
// alone, so a round trip through both catches a mistake in either.

#include <cstdint>
#include <string>
#include <vector>

namespace content {

struct CatalogTexture {
    std::string name; // the manifest resource name, e.g. "textures-hd/world_0.pvr.ccz"
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t pvrFormat = 0;
};

struct CatalogFrame {
    std::string name;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool rotated = false;
    uint16_t texture = 0; // index into the textures
};

struct CatalogContents {
    std::vector<CatalogTexture> textures;
    std::vector<CatalogFrame> frames;
};

// The catalog bytes (uncompressed), or an empty vector with `error` set when the
// contents cannot be written (too many records or strings, a texture index out of
// range, a name that is not plain ASCII without zero bytes).
std::vector<uint8_t> writeCatalog(const CatalogContents& contents, std::string& error);

} // namespace content
