#pragma once

// One layer of a tile map: a sprite batch node whose atlas holds one quad per
// non-empty cell, in the order of the cells' tile indexes (x + y * width). A tile
// becomes a real sprite only when asked for (tileAt); that sprite takes over its
// quad's slot. Tiles can be changed and removed while the map is shown.

#include "platform/foundation/Value.h"
#include "view/engine/sprites/CCSpriteBatchNode.h"
#include "view/engine/tilemaps/CCTMXXMLParser.h"

#include <string>
#include <vector>

#include "view/engine/sprites/CCSprite.h"

class CCTMXLayer : public CCSpriteBatchNode {
public:
    // Creation: none (logged) when the tileset image does not load or the layer's
    // tiles do not fit its tileset.
    static Ref<CCTMXLayer> layerWithTilesetInfo_layerInfo_mapInfo(
        CCTMXTilesetInfo* tileset, CCTMXLayerInfo& layerInfo, CCTMXMapInfo& mapInfo);
    platform::Expected<void> initWithTilesetInfo_layerInfo_mapInfo(
        CCTMXTilesetInfo* tileset, CCTMXLayerInfo& layerInfo, CCTMXMapInfo& mapInfo);
    // Writes every tile's quad; refuses tiles outside the layer's one tileset.
    platform::Expected<void> setupTiles();

    // Tiles (cells in tiles; a cell outside the layer is a programming error)
    // The tile's sprite, made on first request and held by the layer; null for an empty cell.
    CCSprite* tileAt(CGPoint pos);
    uint32_t tileGIDAt(CGPoint pos) const;
    void setTileGID_at(uint32_t gid, CGPoint pos);
    void removeTileAt(CGPoint pos);
    // Frees the tile and slot arrays; tile queries and changes are then programming errors.
    void releaseMap();

    // Geometry (pixels)
    CGPoint positionAt(CGPoint pos) const;
    CGPoint positionForOrthoAt(CGPoint pos) const;
    CGPoint positionForIsoAt(CGPoint pos) const;
    CGPoint positionForHexAt(CGPoint pos) const;
    int32_t vertexZForPos(CGPoint pos) const;
    CGPoint calculateLayerOffset(CGPoint offset) const;

    // Properties
    const platform::Value& propertyNamed(const std::string& name) const { return m_properties.get(name); }
    void parseInternalProperties();

    // Quad bookkeeping
    CCSprite& insertTileForGID_at(uint32_t gid, CGPoint pos);
    CCSprite& updateTileForGID_at(uint32_t gid, CGPoint pos);
    CCSprite& appendTileForGID_at(uint32_t gid, CGPoint pos);
    void setupReusedTile_withGID(CGPoint pos, uint32_t gid);
    uint32_t atlasIndexForExistantZ(uint32_t z) const;
    uint32_t atlasIndexForNewZ(uint32_t z) const;
    static int compareInts(const void* a, const void* b);
    const std::vector<uint32_t>& atlasIndexArray() const { return m_atlasIndexArray; }

    // Node overrides
    void addChild_z_tag(const Ref<CCNode>& child, int32_t z, int32_t tag) override;
    void removeChild_cleanup(const Ref<CCNode>& child, bool cleanup) override;
    void draw() override;

    // Accessors
    CGSize layerSize() const { return m_layerSize; }
    void setLayerSize(CGSize size) { m_layerSize = size; }
    const std::string& layerName() const { return m_layerName; }
    void setLayerName(const std::string& name) { m_layerName = name; }
    const std::vector<uint32_t>& tiles() const { return m_tiles; }
    void setTiles(std::vector<uint32_t> tiles) { m_tiles = std::move(tiles); }
    CCTMXTilesetInfo* tileset() const { return m_tileset.get(); }
    void setTileset(const Ref<CCTMXTilesetInfo>& tileset) { m_tileset = tileset; }
    uint32_t layerOrientation() const { return m_layerOrientation; }
    void setLayerOrientation(uint32_t orientation) { m_layerOrientation = orientation; }
    CGSize mapTileSize() const { return m_mapTileSize; }
    void setMapTileSize(CGSize size) { m_mapTileSize = size; }
    const platform::Value& properties() const { return m_properties; }
    void setProperties(platform::Value properties) { m_properties = std::move(properties); }
    uint8_t opacity() const { return m_opacity; }
    uint32_t minGID() const { return m_minGID; }
    uint32_t maxGID() const { return m_maxGID; }
    bool useAutomaticVertexZ() const { return m_useAutomaticVertexZ; }
    float alphaFuncValue() const { return m_alphaFuncValue; }

private:
    uint32_t tileIndexAt(CGPoint pos) const;
    void checkTilePosition(CGPoint pos) const;
    CCSprite& reusedTileWithRect(const CGRect& rect);

    Ref<CCTMXTilesetInfo> m_tileset;
    std::string m_layerName;
    CGSize m_layerSize = CGSizeZero;
    CGSize m_mapTileSize = CGSizeZero;
    std::vector<uint32_t> m_tiles;
    uint32_t m_layerOrientation = 0;
    platform::Value m_properties;
    uint8_t m_opacity = 255;
    uint32_t m_minGID = 0;
    uint32_t m_maxGID = 0;
    int32_t m_vertexZvalue = 0;
    bool m_useAutomaticVertexZ = false;
    float m_alphaFuncValue = 0;
    Ref<CCSprite> m_reusedTile;
    std::vector<uint32_t> m_atlasIndexArray;
    bool m_mapReleased = false;
};
