#pragma once

// A rectangular grid of named tiles drawn in one batch: each tile is a polygon
// in the batch's atlas, cut by a tile sprite of the layer's sprite class from the
// frame of the tile's name and placed by a grid converter (isometric unless
// another is given). Tiles that only need drawing have no node: one reused
// sprite writes each of their polygons. A caller that asks for a tile's sprite
// gets a child that takes over the tile's slot.
//
// Atlas slot i holds the polygon of the i-th smallest tile index present; a child
// tile sprite has its tile index as tag and its slot as atlas index.
//
// Cells are checked against the grid: a cell outside it, or not whole, has no tile
// index, so it can neither alias a cell of the next row nor reach a missing slot.

#include "view/world/nodes/LGBatchNode.h"
#include "view/world/tiles/LGIsoTileSprite.h"
#include "view/world/tiles/LGTileLayerDataSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class LGWorld;

class LGTileLayer : public LGBatchNode, public LGTileLayerProtocol {
public:
    ~LGTileLayer() override;

    // Creation. A null converter makes an isometric one of the sizes; a null sprite
    // class means LGIsoTileSprite.
    static Ref<LGTileLayer> layerWithTileSize_gridDimensions_texture_frames_coordConverter_spriteClass_drawOpaque(
        CGSize tileSize, CGSize gridDimensions, const Ref<CCTexture2D>& texture, LGTileFrames frames,
        const Ref<LGGridCoordinateConverter>& converter, const LGTileSpriteClass* spriteClass, bool drawOpaque);
    bool initWithTileSize_gridDimensions_texture_frames_coordConverter_spriteClass_drawOpaque(CGSize tileSize,
        CGSize gridDimensions, const Ref<CCTexture2D>& texture, LGTileFrames frames,
        const Ref<LGGridCoordinateConverter>& converter, const LGTileSpriteClass* spriteClass, bool drawOpaque);
    // The world's tile size and grid (none for no world), an isometric converter, not opaque.
    bool initWithWorld_texture_frames(const LGWorld* world, const Ref<CCTexture2D>& texture, LGTileFrames frames);

    // Whole grid
    // Every tile anew from the data source; names of cells it leaves empty are forgotten.
    void reloadTiles();
    void resizeWithDimensions(CGSize dimensions);

    // One tile. An empty name removes the tile.
    void setTileNamed_atPoint(const std::string& name, CGPoint cell);
    // The tile's sprite as a child of the layer (made on the first request), none for an empty cell.
    LGSprite* spriteAtTileCoordinate(CGPoint cell);
    void removeTileAt(CGPoint cell);
    void insertTileName_atTileCoordinate(const std::string& name, CGPoint cell);
    void updateTileName_atTileCoordinate(const std::string& name, CGPoint cell);
    // For a cell whose index is above every index present.
    void appendTileNamed_atTileCoordinate(const std::string& name, CGPoint cell);
    // The name of every tile, by tile index.
    const std::unordered_map<uint32_t, std::string>& tiles() const { return m_tiles; }

    // Frames and places
    Ref<CCSpriteFrame> spriteFrameForKey(const std::string& name);
    CGPoint positionAt(CGPoint cell);
    float vertexZForTileCoordinate(CGPoint) const { return 0; }
    // None for a cell outside the grid.
    std::optional<uint32_t> tileIndexForCell(CGPoint cell) const;

    // Atlas plumbing
    uint32_t atlasIndexForExistantZ(uint32_t z) const;
    uint32_t atlasIndexForNewZ(uint32_t z) const;
    void addPolygonFromTileSprite_index(LGSprite* sprite, uint32_t slot);
    void addTileSpriteWithoutPolygon_z_tag(LGSprite* sprite, uint32_t slot, int32_t tag);
    void nodeAddChild_z_tag(const Ref<CCNode>& node, int32_t z, int32_t tag);
    static int lgTileLayerCompareInts(const void* first, const void* second);
    // Tile index of every polygon, in slot order.
    const std::vector<uint32_t>& atlasIndexArray() const { return m_atlasIndexArray; }

    // LGTileLayerProtocol
    void setTexture(const Ref<CCTexture2D>& texture) override { LGBatchNode::setTexture(texture); }
    // Slots follow tile index order, kept by the layer's own index array: polygon-only tiles
    // are no descendants, so the batch node's re-sort by z must not move child tiles.
    void sortAllChildren() override { CCNode::sortAllChildren(); }
    void setTileFrames(LGTileFrames frames) override { m_frames = std::move(frames); }
    const LGTileFrames& tileFrames() const { return m_frames; }
    LGTileLayerDataSource* dataSource() const override;
    void setDataSource(LGTileLayerDataSource* dataSource) override;
    CGSize tileSize() const override { return m_tileSize; }
    void setTileSize(CGSize size) override { m_tileSize = size; }
    CGSize gridDimensions() const override { return m_gridDimensions; }
    void setGridDimensions(CGSize dimensions) override { m_gridDimensions = dimensions; }
    LGGridCoordinateConverter& coordConverter() override;
    void setCoordConverter(const Ref<LGGridCoordinateConverter>& converter) override { m_coordConverter = converter; }
    const LGTileSpriteClass* spriteClass() const { return m_spriteClass; }

private:
    // Frames, places and dresses a sprite of the layer's class for a cell.
    void dressTile_forCell_name(LGSprite& sprite, CGPoint cell, const std::string& name);
    LGSprite& dressReusedTile(CGPoint cell, const std::string& name);
    LGSprite* childTileTagged(uint32_t z) const;
    void shiftChildAtlasIndexesFrom_by(uint32_t slot, int32_t delta);
    uint32_t cellCount() const;

    CGSize m_tileSize;
    CGSize m_gridDimensions;
    LGTileLayerDataSource* m_dataSource = nullptr;
    Weak<platform::Object> m_dataSourceObject;
    Ref<LGGridCoordinateConverter> m_coordConverter;
    LGTileFrames m_frames;
    std::unordered_map<uint32_t, std::string> m_tiles;
    Ref<LGSprite> m_reusedTile;
    std::vector<uint32_t> m_atlasIndexArray;
    const LGTileSpriteClass* m_spriteClass = nullptr;
};
