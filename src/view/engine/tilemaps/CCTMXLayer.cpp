/*
 * Turns one layer of a tile map into quads of a sprite batch and keeps them in step with later
 * edits. Two arrays carry the state: m_tiles holds a gid per cell, and m_atlasIndexArray holds,
 * for each quad slot, the index of the cell drawn there, in ascending order. Setup appends quads
 * cell by cell through one reused sprite; later edits find their slot by binary search and then
 * insert, rewrite or remove a quad. An edit that shifts slots must also shift the array and the
 * atlas index of the sprites handed out by tileAt.
 */
#include "view/engine/tilemaps/CCTMXLayer.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "platform/gl/GL.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/textures/CCTextureCache.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

platform::Error tmxLayerError(const std::string& reason)
{
    return platform::Error(
        CCTMXErrorDomain, CCTMXMalformedError, platform::Value::dictionary({ { "NSLocalizedDescription", reason } }));
}

// Parses in 64 bits and then clamps, so "5000000000" becomes 2147483647 instead of wrapping; text
// without a leading number gives 0.
int32_t tmxLayerClampedInt(const std::string& text)
{
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(
        std::clamp<long long>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

// Creation

Ref<CCTMXLayer> CCTMXLayer::layerWithTilesetInfo_layerInfo_mapInfo(
    CCTMXTilesetInfo* tileset, CCTMXLayerInfo& layerInfo, CCTMXMapInfo& mapInfo)
{
    Ref<CCTMXLayer> layer = makeRef<CCTMXLayer>();
    if (auto made = layer->initWithTilesetInfo_layerInfo_mapInfo(tileset, layerInfo, mapInfo); !made) {
        LLOG_ERROR(LogGroup::TileMaps, "layer \"%s\": %s", layerInfo.name().c_str(),
            made.error().localizedDescription().c_str());
        return {};
    }
    return layer;
}

platform::Expected<void> CCTMXLayer::initWithTilesetInfo_layerInfo_mapInfo(
    CCTMXTilesetInfo* tileset, CCTMXLayerInfo& layerInfo, CCTMXMapInfo& mapInfo)
{
    CGSize size = layerInfo.layerSize();
    Ref<CCTexture2D> texture;
    if (tileset)
        texture = CCTextureCache::sharedTextureCache()->addImage(tileset->sourceImage());
    if (!texture)
        return tmxLayerError(
            "the tileset image \"" + (tileset ? tileset->sourceImage() : std::string()) + "\" did not load");
    // Room for about a third of the cells to start with: a 10 x 10 layer asks for 36 quads. The
    // added 1 keeps the capacity above zero for an empty layer.
    if (!initWithTexture_capacity(texture, uint32_t(size.width * size.height * 0.35f + 1)))
        return tmxLayerError("no atlas for the layer");
    m_layerName = layerInfo.name();
    m_layerSize = size;
    m_tiles = layerInfo.takeTiles();
    layerInfo.setOwnTiles(false);
    // Cells are read as x + y * width without a further bounds check in setupTiles, so the array
    // must have exactly one entry per cell.
    if (m_tiles.size() != size_t(size.width) * size_t(size.height))
        return tmxLayerError("the layer's tile data does not match its size");
    // Starting values only: setupTiles widens this range to cover the gids it meets.
    m_minGID = layerInfo.minGID();
    m_maxGID = layerInfo.maxGID();
    m_opacity = layerInfo.opacity();
    m_properties = layerInfo.properties();
    m_tileset = Ref<CCTMXTilesetInfo>(*tileset);
    m_mapTileSize = mapInfo.tileSize();
    m_layerOrientation = uint32_t(mapInfo.orientation());
    // Refused here as an error, because calculateLayerOffset below would assert on the same
    // offset.
    if (m_layerOrientation == uint32_t(CCTMXOrientationHex) && (layerInfo.offset().x != 0 || layerInfo.offset().y != 0))
        return tmxLayerError("offset for hexagonal map not implemented yet");
    // Needs the map tile size and the orientation, which is why both are stored above.
    setPositionInPixels(calculateLayerOffset(layerInfo.offset()));
    m_atlasIndexArray.reserve(std::max<size_t>(m_tiles.size(), 1));
    setContentSizeInPixels(CGSizeMake(size.width * m_mapTileSize.width, size.height * m_mapTileSize.height));
    // Defaults go in before setupTiles, whose property parsing changes the vertex z members only
    // when the layer has a matching property.
    m_useAutomaticVertexZ = false;
    m_vertexZvalue = 0;
    m_alphaFuncValue = 0;
    return setupTiles();
}

platform::Expected<void> CCTMXLayer::setupTiles()
{
    // The tileset learns the size of the loaded image before its tile count and rectangles are
    // used below.
    m_tileset->setImageSize(textureAtlas()->texture()->contentSizeInPixels());
    textureAtlas()->texture()->setAliasTexParameters();
    // Must run before the first tile is appended, since vertexZForPos reads these settings for
    // every quad.
    parseInternalProperties();
    if (m_useAutomaticVertexZ && m_layerOrientation == uint32_t(CCTMXOrientationHex))
        return tmxLayerError("TMX Hexa zOrder not supported");

    // Every tile must be one of the tileset's, or its rectangle lies outside the image.
    uint32_t first = m_tileset->firstGid();
    // Held in 64 bits so that the sum cannot wrap. With a first gid of 1 and 64 tiles the end is
    // 65, and ids 1 to 64 pass.
    uint64_t end = uint64_t(first) + m_tileset->tileCount();
    for (uint32_t gid : m_tiles) {
        uint32_t id = gid & kCCFlippedMask;
        if (id != 0 && (id < first || id >= end))
            return tmxLayerError("TMX: tile " + std::to_string(id) + " is not in the layer's tileset \""
                + m_tileset->name() + "\" (Only 1 tilset per layer is supported)");
    }
    uint32_t width = uint32_t(m_layerSize.width), height = uint32_t(m_layerSize.height);
    // Row by row, left to right, so tile indexes only grow and appending keeps m_atlasIndexArray
    // sorted. In a layer 10 wide, (3, 0) comes as 3 and (1, 2) as 21.
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t gid = m_tiles[x + y * width];
            if (gid == 0)
                continue;
            appendTileForGID_at(gid, ccp(float(x), float(y)));
            // Compared without the flip bits: a flipped tile is still the tileset's.
            m_minGID = std::min(gid & kCCFlippedMask, m_minGID);
            m_maxGID = std::max(gid & kCCFlippedMask, m_maxGID);
        }
    }
    return {};
}

void CCTMXLayer::parseInternalProperties()
{
    // "automatic" derives the z from the cell's place; other text is read as one fixed z for the
    // whole layer.
    const platform::Value& vertexZ = propertyNamed("cc_vertexz");
    if (vertexZ.isString()) {
        if (vertexZ.stringValue() == "automatic")
            m_useAutomaticVertexZ = true;
        else
            m_vertexZvalue = tmxLayerClampedInt(vertexZ.stringValue());
    }
    const platform::Value& alpha = propertyNamed("cc_alpha_func");
    m_alphaFuncValue = alpha.isString() ? std::strtof(alpha.stringValue().c_str(), nullptr) : 0;
}

// Gives up the bookkeeping but leaves the atlas alone. Clearing keeps a vector's capacity, hence
// the shrink_to_fit calls; the flag is what later makes checkTilePosition and removeChild_cleanup
// assert.
void CCTMXLayer::releaseMap()
{
    m_tiles.clear();
    m_tiles.shrink_to_fit();
    m_atlasIndexArray.clear();
    m_atlasIndexArray.shrink_to_fit();
    m_mapReleased = true;
}

// Tiles

uint32_t CCTMXLayer::tileIndexAt(CGPoint pos) const
{
    // This number serves as the index into m_tiles, the sort key of the quads, and the z and tag
    // of a tile's sprite. Cell (3, 2) in a layer 10 wide is 23.
    return uint32_t(pos.x + pos.y * m_layerSize.width);
}

void CCTMXLayer::checkTilePosition(CGPoint pos) const
{
    QV_ASSERT(pos.x < m_layerSize.width && pos.y < m_layerSize.height && pos.x >= 0 && pos.y >= 0,
        "TMXLayer: invalid position");
    QV_ASSERT(!m_mapReleased, "TMXLayer: the tiles map has been released");
}

uint32_t CCTMXLayer::tileGIDAt(CGPoint pos) const
{
    checkTilePosition(pos);
    // Flip bits are masked off, so callers get the bare tile id.
    return m_tiles[tileIndexAt(pos)] & kCCFlippedMask;
}

CCSprite* CCTMXLayer::tileAt(CGPoint pos)
{
    checkTilePosition(pos);
    uint32_t gid = tileGIDAt(pos);
    if (gid == 0)
        return nullptr;
    uint32_t z = tileIndexAt(pos);
    // Sprites are tagged with their tile index, so a second request for the same cell finds the
    // first sprite.
    if (auto* existing = static_cast<CCSprite*>(getChildByTag(int32_t(z))))
        return existing;
    Ref<CCSprite> tile = makeRef<CCSprite>();
    tile->initWithBatchNode_rectInPixels(*this, m_tileset->rectForGID(gid));
    tile->setPositionInPixels(positionAt(pos));
    tile->setVertexZ(float(vertexZForPos(pos)));
    tile->setAnchorPoint(CGPointZero);
    tile->setOpacity(m_opacity);
    // The cell's quad is already in the atlas, so the sprite is tied to that existing slot and no
    // quad is added.
    addSpriteWithoutQuad_z_tag(*tile, atlasIndexForExistantZ(z), int32_t(z));
    return tile.get();
}

// Picks one of four ways to change a cell: clear it, fill an empty one, alter the sprite made by
// tileAt, or rewrite a quad that has no sprite. Only the first two shift slots.
void CCTMXLayer::setTileGID_at(uint32_t gid, CGPoint pos)
{
    noteDrawingChanged();
    checkTilePosition(pos);
    uint32_t id = gid & kCCFlippedMask;
    QV_ASSERT(id == 0
            || (id >= m_tileset->firstGid() && uint64_t(id) < uint64_t(m_tileset->firstGid()) + m_tileset->tileCount()),
        "TMXLayer: invalid gid");
    uint32_t current = tileGIDAt(pos);
    if (current == gid)
        return;
    if (gid == 0) {
        removeTileAt(pos);
        return;
    }
    if (current == 0) {
        insertTileForGID_at(gid, pos);
        return;
    }
    uint32_t z = tileIndexAt(pos);
    // A cell with its own sprite must be changed through that sprite, which holds the slot;
    // rewriting the quad alone would leave the sprite with the old rectangle.
    if (auto* sprite = static_cast<CCSprite*>(getChildByTag(int32_t(z)))) {
        CGRect rect = m_tileset->rectForGID(gid);
        sprite->setTextureRectInPixels_rotated_untrimmedSize(rect, false, rect.size);
        m_tiles[z] = gid;
    } else {
        updateTileForGID_at(gid, pos);
    }
}

void CCTMXLayer::removeTileAt(CGPoint pos)
{
    noteDrawingChanged();
    checkTilePosition(pos);
    uint32_t gid = tileGIDAt(pos);
    if (gid == 0)
        return;
    uint32_t z = tileIndexAt(pos);
    // Looked up before the erase below, after which the search would no longer find this cell.
    uint32_t slot = atlasIndexForExistantZ(z);
    m_tiles[z] = 0;
    m_atlasIndexArray.erase(m_atlasIndexArray.begin() + slot);
    if (CCNode* sprite = getChildByTag(int32_t(z))) {
        // The base version is called on purpose: this class's override would erase a second entry
        // from m_atlasIndexArray, that of the next tile.
        CCSpriteBatchNode::removeChild_cleanup(Ref<CCNode>(*sprite), true);
        return;
    }
    textureAtlas()->removeQuadAtIndex(slot);
    // The quads behind the removed one move down a place, and their sprites must follow: after
    // removing slot 4, sprites at 5 and 6 become 4 and 5.
    for (platform::Object* object : *descendants()) {
        auto* tile = static_cast<CCSprite*>(object);
        if (tile->atlasIndex() >= slot)
            tile->setAtlasIndex(tile->atlasIndex() - 1);
    }
}

// Quad bookkeeping

CCSprite& CCTMXLayer::reusedTileWithRect(const CGRect& rect)
{
    if (!m_reusedTile)
        m_reusedTile = makeRef<CCSprite>();
    else
        m_reusedTile->useSelfRender(); // re-initialised for another quad
    m_reusedTile->initWithBatchNode_rectInPixels(*this, rect);
    return *m_reusedTile;
}

// Expects reusedTileWithRect to have run just before, as it creates the sprite and sets its
// rectangle. The zero anchor makes positionAt the tile's lower left corner.
void CCTMXLayer::setupReusedTile_withGID(CGPoint pos, uint32_t gid)
{
    m_reusedTile->setPositionInPixels(positionAt(pos));
    m_reusedTile->setVertexZ(float(vertexZForPos(pos)));
    m_reusedTile->setAnchorPoint(CGPointZero);
    m_reusedTile->setOpacity(m_opacity);
    m_reusedTile->setFlipX((gid & kCCTMXTileHorizontalFlag) != 0);
    m_reusedTile->setFlipY((gid & kCCTMXTileVerticalFlag) != 0);
}

// Only valid for a cell whose index is above all those already present, because it adds to the end
// of the sorted array without searching. It leaves m_tiles alone, which setupTiles has already
// filled.
CCSprite& CCTMXLayer::appendTileForGID_at(uint32_t gid, CGPoint pos)
{
    CCSprite& tile = reusedTileWithRect(m_tileset->rectForGID(gid));
    setupReusedTile_withGID(pos, gid);
    uint32_t slot = uint32_t(m_atlasIndexArray.size());
    addQuadFromSprite_quadIndex(tile, slot);
    m_atlasIndexArray.push_back(tileIndexAt(pos));
    return tile;
}

// Fills an empty cell in the middle of the order. With slots holding cells 2, 5 and 9, inserting
// cell 6 gives slot 2 and the array 2, 5, 6, 9; a sprite for cell 9 moves from slot 2 to 3.
CCSprite& CCTMXLayer::insertTileForGID_at(uint32_t gid, CGPoint pos)
{
    CCSprite& tile = reusedTileWithRect(m_tileset->rectForGID(gid));
    setupReusedTile_withGID(pos, gid);
    uint32_t z = tileIndexAt(pos);
    uint32_t slot = atlasIndexForNewZ(z);
    addQuadFromSprite_quadIndex(tile, slot);
    m_atlasIndexArray.insert(m_atlasIndexArray.begin() + slot, z);
    // Tile sprites at or after the new slot moved one on with their quads.
    for (platform::Object* object : *descendants()) {
        auto* sprite = static_cast<CCSprite*>(object);
        if (sprite->atlasIndex() >= slot)
            sprite->setAtlasIndex(sprite->atlasIndex() + 1);
    }
    m_tiles[z] = gid;
    return tile;
}

// Rewrites a filled cell's quad in place. The cell keeps its index and therefore its slot, so
// neither the array nor other sprites need to change.
CCSprite& CCTMXLayer::updateTileForGID_at(uint32_t gid, CGPoint pos)
{
    CCSprite& tile = reusedTileWithRect(m_tileset->rectForGID(gid));
    setupReusedTile_withGID(pos, gid);
    uint32_t z = tileIndexAt(pos);
    // The shared sprite is pointed at the cell's slot and marked dirty, so that updateTransform
    // writes its quad there.
    tile.setAtlasIndex(atlasIndexForExistantZ(z));
    tile.setDirty(true);
    tile.updateTransform();
    m_tiles[z] = gid;
    return tile;
}

int CCTMXLayer::compareInts(const void* a, const void* b)
{
    // As a difference of the values, clamped to the sign: tile indexes are unsigned.
    uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Binary search, so it relies on m_atlasIndexArray staying in ascending order. The slot is the
// distance of the match from the start: for cell 9 in 2, 5, 9 it is 2. The cell must be filled, or
// the assertion fires.
uint32_t CCTMXLayer::atlasIndexForExistantZ(uint32_t z) const
{
    const void* found = std::bsearch(
        &z, m_atlasIndexArray.data(), m_atlasIndexArray.size(), sizeof(uint32_t), &CCTMXLayer::compareInts);
    QV_ASSERT(found, "TMX atlas index not found. Shall not happen");
    return uint32_t(static_cast<const uint32_t*>(found) - m_atlasIndexArray.data());
}

// Counts the leading entries not above z, which is where z keeps the order: 6 in 2, 5, 9 gives 2.
// An empty array gives 0, and a z above all others gives the array's size, the end.
uint32_t CCTMXLayer::atlasIndexForNewZ(uint32_t z) const
{
    uint32_t slot = 0;
    while (slot < m_atlasIndexArray.size() && m_atlasIndexArray[slot] <= z)
        ++slot;
    return slot;
}

// Node overrides

void CCTMXLayer::addChild_z_tag(const Ref<CCNode>&, int32_t, int32_t)
{
    QV_ASSERT(false, "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:");
}

// Removal by sprite instead of by cell: the sprite's atlas index leads to the cell through
// m_atlasIndexArray, and the cell is emptied too. A null child is ignored.
void CCTMXLayer::removeChild_cleanup(const Ref<CCNode>& child, bool cleanup)
{
    if (!child)
        return;
    QV_ASSERT(children() && children()->containsObject(child.get()), "Tile does not belong to TMXLayer");
    // Released maps have no tiles or slots left to write.
    QV_ASSERT(!m_mapReleased, "TMXLayer: the tiles map has been released");
    auto& sprite = static_cast<CCSprite&>(*child);
    // Read, with the array entry, before the base class removes the child, while slot and array
    // still agree.
    uint32_t slot = sprite.atlasIndex();
    QV_ASSERT(slot < m_atlasIndexArray.size(), "TMX atlas index not found. Shall not happen");
    uint32_t z = m_atlasIndexArray[slot];
    m_tiles[z] = 0;
    m_atlasIndexArray.erase(m_atlasIndexArray.begin() + slot);
    CCSpriteBatchNode::removeChild_cleanup(child, cleanup);
}

void CCTMXLayer::draw()
{
    if (!m_useAutomaticVertexZ) {
        CCSpriteBatchNode::draw();
        return;
    }
    // With automatic z the tiles differ in depth, so fragments whose alpha is not above the
    // threshold are dropped; otherwise the clear parts of a tile could write depth and hide tiles
    // behind it.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, m_alphaFuncValue);
    CCSpriteBatchNode::draw();
    glDisable(GL_ALPHA_TEST);
}

// Geometry

CGPoint CCTMXLayer::positionAt(CGPoint pos) const
{
    switch (int32_t(m_layerOrientation)) {
    case CCTMXOrientationOrtho:
        return positionForOrthoAt(pos);
    case CCTMXOrientationIso:
        return positionForIsoAt(pos);
    case CCTMXOrientationHex:
        return positionForHexAt(pos);
    default:
        return CGPointZero;
    }
}

CGPoint CCTMXLayer::positionForOrthoAt(CGPoint pos) const
{
    // Rows count from the top of the map but y grows upwards, so the row is flipped: with 10 rows
    // of 32 pixels, row 0 lies at y 288 and row 9 at 0.
    return ccp(pos.x * m_mapTileSize.width, (m_layerSize.height - pos.y - 1) * m_mapTileSize.height);
}

CGPoint CCTMXLayer::positionForIsoAt(CGPoint pos) const
{
    // A step in x goes half a tile right and down, a step in y half a tile left and down. In a 10
    // x 10 map of 64 x 32 tiles, cell (0, 0) lies at (288, 288) and cell (9, 9) at (288, 0).
    return ccp(m_mapTileSize.width / 2 * (m_layerSize.width + pos.x - pos.y - 1),
        m_mapTileSize.height / 2 * (m_layerSize.height * 2 - pos.x - pos.y - 2));
}

CGPoint CCTMXLayer::positionForHexAt(CGPoint pos) const
{
    // Odd columns sit half a tile lower, and columns overlap by a quarter: tiles 64 wide are 48
    // pixels apart.
    float diffY = int32_t(pos.x) % 2 == 1 ? -m_mapTileSize.height / 2 : 0;
    return ccp(pos.x * m_mapTileSize.width * 3 / 4, (m_layerSize.height - pos.y - 1) * m_mapTileSize.height + diffY);
}

// The fixed value unless z is automatic. Automatic values are negative and grow towards the bottom
// of the map, so lower tiles come in front.
int32_t CCTMXLayer::vertexZForPos(CGPoint pos) const
{
    if (!m_useAutomaticVertexZ)
        return m_vertexZvalue;
    switch (int32_t(m_layerOrientation)) {
    case CCTMXOrientationIso: {
        // In a 10 x 10 map, cell (0, 0) gets -20 and cell (9, 9) gets -2; cells on one diagonal
        // share a value.
        uint32_t maxVal = uint32_t(m_layerSize.width + m_layerSize.height);
        return int32_t(-(float(maxVal) - (pos.x + pos.y)));
    }
    case CCTMXOrientationOrtho:
        // With 10 rows, row 0 gets -10 and row 9 gets -1.
        return int32_t(-(m_layerSize.height - pos.y));
    case CCTMXOrientationHex:
        // setupTiles turns this combination down before any tile is placed.
        QV_ASSERT(false, "TMX Hexa zOrder not supported");
        return 0;
    default:
        QV_ASSERT(false, "TMX invalid value");
        return 0;
    }
}

// Converts an offset in tiles to pixels, with y turned over because map rows run downwards. For an
// orthogonal map of 32 x 32 tiles, (2, 1) becomes (64, -32); for an isometric one of 64 x 32 tiles
// it becomes (32, -48).
CGPoint CCTMXLayer::calculateLayerOffset(CGPoint offset) const
{
    switch (int32_t(m_layerOrientation)) {
    case CCTMXOrientationOrtho:
        return ccp(offset.x * m_mapTileSize.width, -offset.y * m_mapTileSize.height);
    case CCTMXOrientationIso:
        return ccp(m_mapTileSize.width / 2 * (offset.x - offset.y), m_mapTileSize.height / 2 * (-offset.x - offset.y));
    case CCTMXOrientationHex:
        QV_ASSERT(offset.x == 0 && offset.y == 0, "offset for hexagonal map not implemented yet");
        return CGPointZero;
    default:
        return CGPointZero;
    }
}
