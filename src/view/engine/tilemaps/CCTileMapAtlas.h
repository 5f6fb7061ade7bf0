#pragma once

// A grid map drawn from a tile texture, its cells the pixels of a 24-bit TGA image:
// a pixel's red value picks the tile of its cell (0: empty). One quad per non-empty
// cell, in column-major cell order; a filled cell's tile can be changed later.

#include "view/engine/nodes/CCAtlasNode.h"
#include "view/engine/textures/TGAlib.h"

#include <string>
#include <unordered_map>

class CCTileMapAtlas : public CCAtlasNode {
public:
    ~CCTileMapAtlas() override;
    // Creation: none when the tile image does not load; a map image that does not
    // load (or is not a 24-bit TGA the atlas can address) raises "TileMapAtlasLoadTGA".
    static Ref<CCTileMapAtlas> tileMapAtlasWithTileFile_mapFile_tileWidth_tileHeight(
        const std::string& tile, const std::string& mapFile, uint32_t tileWidth, uint32_t tileHeight);
    bool initWithTileFile_mapFile_tileWidth_tileHeight(
        const std::string& tile, const std::string& mapFile, uint32_t tileWidth, uint32_t tileHeight);

    // Cells (x, y) in map pixels
    ccColor3B tileAt(CGPoint position) const;
    // Changes a filled cell; an empty cell has no quad and stays empty.
    void setTile_at(ccColor3B tile, CGPoint position);
    // Frees the map image and the slot table; tileAt and setTile_at are then programming errors.
    void releaseMap();

    // Quads
    void updateAtlasValues() override;
    void updateAtlasValueAt_withValue_withIndex(CGPoint position, ccColor3B value, uint32_t index);
    tImageTGA* tgaInfo() const { return m_tgaInfo; }
    int32_t itemsToRender() const { return m_itemsToRender; }
    // The slot of a filled cell, or -1.
    int64_t atlasIndexAt(CGPoint position) const;

    // Loading the map image (raises "TileMapAtlasLoadTGA") and counting its filled cells
    void loadTGAfile(const std::string& file);
    void calculateItemsToRender();

private:
    static std::string tileMapAtlasKey(int32_t x, int32_t y);

    tImageTGA* m_tgaInfo = nullptr;
    std::unordered_map<std::string, uint32_t>* m_posToAtlasIndex = nullptr;
    int32_t m_itemsToRender = 0;
};
