/*
 * Keeps a grid of named tiles as polygons of one texture atlas and edits them cell by cell. A cell
 * becomes a tile index; m_tiles maps that index to a name, and the position of the index in the
 * sorted m_atlasIndexArray is its atlas slot. Tiles are written by dressing one reused sprite,
 * letting the data source adjust it, and copying its polygon into the slot. The name map, the
 * index array, the atlas and the slots held by child sprites must change together, or later edits
 * reach the wrong polygon.
 */
#include "view/world/tiles/LGTileLayer.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/support/CCArray.h"
#include "view/engine/support/ccMacros.h"
#include "view/world/grid/LGIsoCoordinateConverter.h"
#include "view/world/objects/LGWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A count of cells from a float of the grid: whole, finite and not negative.
uint32_t tileLayerWholeCount(float value)
{
    // The negated comparison also catches NaN, which fails every ordering test, so such a size
    // counts as zero cells.
    if (!(value > 0) || !std::isfinite(value))
        return 0;
    // As a float this limit rounds up to 2^32, so whatever reaches the cast fits in 32 bits; a
    // fraction is dropped, 3.7 giving 3.
    return value >= 4294967295.0f ? 0xFFFFFFFFu : uint32_t(value);
}

void tileLayerInitSprite(
    const LGTileSpriteClass& spriteClass, LGSprite& sprite, LGBatchNode& layer, const CGRect& rect, bool rotated)
{
    // A reused tile leaves the layer first (so a new texture is no texture change inside
    // a batch), and forgets the dressing the data source gave the tile before.
    sprite.useSelfRender();
    sprite.setColorTransform(LGColorTransformWithColor4ub(255, 255, 255, 255));
    sprite.setVisible(true);
    sprite.setScale(1);
    sprite.setRotation(0);
    sprite.setSkewX(0);
    sprite.setSkewY(0);
    sprite.setFlipX(false);
    sprite.setFlipY(false);
    // The initialiser takes its rectangle in pixels, while the layer and the call after this one
    // work in points.
    spriteClass.initWithTexture_rectInPixels_rotated(
        sprite, Ref<CCTexture2D>(layer.texture()), CC_RECT_POINTS_TO_PIXELS(rect), rotated);
    sprite.setTextureRect_rotated_untrimmedSize(rect, rotated, rect.size);
    sprite.setBatchNode(&layer);
}

} // namespace

LGTileLayer::~LGTileLayer()
{
    // Callers may still hold tile sprites: they must not point back at a gone layer.
    if (m_descendants) {
        for (platform::Object* object : *m_descendants)
            static_cast<LGPolygonSprite*>(object)->useSelfRender();
    }
    // The reused sprite is not among the descendants, so the loop above does not reach it.
    if (m_reusedTile)
        m_reusedTile->useSelfRender();
}

// Creation

Ref<LGTileLayer> LGTileLayer::layerWithTileSize_gridDimensions_texture_frames_coordConverter_spriteClass_drawOpaque(
    CGSize tileSize, CGSize gridDimensions, const Ref<CCTexture2D>& texture, LGTileFrames frames,
    const Ref<LGGridCoordinateConverter>& converter, const LGTileSpriteClass* spriteClass, bool drawOpaque)
{
    auto layer = makeRef<LGTileLayer>();
    if (!layer->initWithTileSize_gridDimensions_texture_frames_coordConverter_spriteClass_drawOpaque(
            tileSize, gridDimensions, texture, std::move(frames), converter, spriteClass, drawOpaque))
        return {};
    return layer;
}

bool LGTileLayer::initWithTileSize_gridDimensions_texture_frames_coordConverter_spriteClass_drawOpaque(CGSize tileSize,
    CGSize gridDimensions, const Ref<CCTexture2D>& texture, LGTileFrames frames,
    const Ref<LGGridCoordinateConverter>& converter, const LGTileSpriteClass* spriteClass, bool drawOpaque)
{
    m_tileSize = tileSize;
    m_gridDimensions = gridDimensions;
    // The grid must be stored before this call, because cellCount() reads it for the atlas
    // capacity.
    if (!LGBatchNode::initWithTexture_capacity(texture, cellCount()))
        return false;
    m_frames = std::move(frames);
    m_tiles.clear();
    m_atlasIndexArray.clear();
    m_atlasIndexArray.reserve(std::max(cellCount(), 1u));
    m_coordConverter = converter;
    if (!m_coordConverter)
        m_coordConverter = LGIsoCoordinateConverter::converterWithTileSize_dimensions(tileSize, gridDimensions);
    m_spriteClass = spriteClass ? spriteClass : LGTileSpriteClass::of<LGIsoTileSprite>();
    setUseDepthTest(false);
    setUseAlphaTest(false);
    setDrawOpaque(drawOpaque);
    return true;
}

bool LGTileLayer::initWithWorld_texture_frames(
    const LGWorld* world, const Ref<CCTexture2D>& texture, LGTileFrames frames)
{
    return initWithTileSize_gridDimensions_texture_frames_coordConverter_spriteClass_drawOpaque(
        world ? world->tileSize() : CGSizeZero, world ? world->dimensions() : CGSizeZero, texture, std::move(frames),
        nullptr, nullptr, false);
}

uint32_t LGTileLayer::cellCount() const
{
    // Multiplied in 64 bits and then clamped: 100000 by 100000 cells is 10000000000, which returns
    // as 4294967295 instead of wrapping to a small number.
    uint64_t cells
        = uint64_t(tileLayerWholeCount(m_gridDimensions.width)) * tileLayerWholeCount(m_gridDimensions.height);
    return uint32_t(std::min<uint64_t>(cells, 0xFFFFFFFFu));
}

// Data source (held weakly: it may go before the layer)

LGTileLayerDataSource* LGTileLayer::dataSource() const
{
    // The raw interface pointer is handed out only while the weak reference beside it has not
    // expired.
    return m_dataSourceObject.expired() ? nullptr : m_dataSource;
}

void LGTileLayer::setDataSource(LGTileLayerDataSource* dataSource)
{
    m_dataSource = dataSource;
    // The interface is not itself a platform::Object, so the cast crosses over to the object that
    // implements both, which is what the weak reference can watch.
    m_dataSourceObject = Weak<platform::Object>(dynamic_cast<platform::Object*>(dataSource));
}

LGGridCoordinateConverter& LGTileLayer::coordConverter()
{
    // Uses the sizes held at the moment of the first call. Once a converter exists, setTileSize
    // and setGridDimensions leave it as it is; resizeWithDimensions does pass the new grid on.
    if (!m_coordConverter)
        m_coordConverter = LGIsoCoordinateConverter::converterWithTileSize_dimensions(m_tileSize, m_gridDimensions);
    return *m_coordConverter;
}

// Frames and places

Ref<CCSpriteFrame> LGTileLayer::spriteFrameForKey(const std::string& name)
{
    if (name.empty())
        return {};
    Ref<CCSpriteFrame> frame;
    if (auto found = m_frames.find(name); found != m_frames.end())
        frame = found->second;
    // A name stored with a null frame falls through to the global lookup, just like a name the
    // layer does not have.
    if (!frame)
        frame = CCSpriteFrame::spriteFrameNamed(name);
    if (!frame) {
        // Names come from content: a missing frame is an error of the data, not of the code.
        LLOG_ERROR(LogGroup::LGameWorld,
            "Missing background image frame.  Check texture and sprite frame metadata for a missing background image "
            "key: %@",
            name);
        LLOG_DEBUG(LogGroup::LGameWorld,
            "LGTileLayer could not load tile frame for key: %@. Check texture/sprite metadata.", name);
        return {};
    }
    // A successful lookup also switches the whole batch to the frame's texture, so the tiles of
    // one layer have to share a texture. A missing frame leaves the texture unchanged.
    setTexture(Ref<CCTexture2D>(frame->texture()));
    return frame;
}

CGPoint LGTileLayer::positionAt(CGPoint cell)
{
    return coordConverter().worldPointFromGridPoint(cell);
}

std::optional<uint32_t> LGTileLayer::tileIndexForCell(CGPoint cell) const
{
    const uint32_t columns = tileLayerWholeCount(m_gridDimensions.width);
    const uint32_t rows = tileLayerWholeCount(m_gridDimensions.height);
    // Written as a negated "all in range" test so that NaN coordinates are refused too.
    if (!(cell.x >= 0 && cell.y >= 0 && cell.x < float(columns) && cell.y < float(rows)))
        return std::nullopt;
    if (cell.x != std::floor(cell.x) || cell.y != std::floor(cell.y))
        return std::nullopt;
    // Row by row numbering: with 10 columns, cell (3, 2) gives 3 + 2 * 10 = 23. The 64-bit sum
    // lets an index too large for 32 bits be refused below rather than wrap onto another cell.
    const uint64_t z = uint64_t(cell.x) + uint64_t(cell.y) * columns;
    if (z > 0xFFFFFFFFu)
        return std::nullopt;
    return uint32_t(z);
}

// Dressing tile sprites

void LGTileLayer::dressTile_forCell_name(LGSprite& sprite, CGPoint cell, const std::string& name)
{
    // The lookup must come before the sprite is initialised, because it may change the layer's
    // texture, which the initialisation reads. A missing frame leaves an empty rectangle, yet the
    // tile still gets its name and slot.
    Ref<CCSpriteFrame> frame = spriteFrameForKey(name);
    const CGRect rect = frame ? frame->rect() : CGRectZero;
    const bool rotated = frame && frame->rotated();
    tileLayerInitSprite(*m_spriteClass, sprite, *this, rect, rotated);
    sprite.setPosition(positionAt(cell));
    sprite.setVertexZ(vertexZForTileCoordinate(cell));
    sprite.setAnchorPoint(ccp(0.5f, 0.5f));
    if (LGTileLayerDataSource* source = dataSource()) {
        // Holds the data source for the length of the callback, so that it is not destroyed in the
        // middle of its own call if the last other reference goes.
        Ref<platform::Object> alive = m_dataSourceObject.lock();
        source->tileLayer_configureTile_atPoint(*this, sprite, cell);
    }
}

LGSprite& LGTileLayer::dressReusedTile(CGPoint cell, const std::string& name)
{
    // One sprite serves all tiles that have no node, so the returned reference shows a cell only
    // until the next call. Its polygon has to be written to the atlas before another cell is
    // dressed.
    if (!m_reusedTile)
        m_reusedTile = m_spriteClass->make();
    dressTile_forCell_name(*m_reusedTile, cell, name);
    return *m_reusedTile;
}

LGSprite* LGTileLayer::childTileTagged(uint32_t z) const
{
    return dynamic_cast<LGSprite*>(getChildByTag(int32_t(z)));
}

void LGTileLayer::shiftChildAtlasIndexesFrom_by(uint32_t slot, int32_t delta)
{
    if (!children())
        return;
    for (platform::Object* object : *children()) {
        auto* sprite = static_cast<LGPolygonSprite*>(object);
        // A delta of -1 converts to 4294967295, and the unsigned addition wraps to one less: slot
        // 5 becomes 4.
        if (sprite->atlasIndex() >= slot)
            sprite->setAtlasIndex(sprite->atlasIndex() + uint32_t(delta));
    }
}

// Whole grid

void LGTileLayer::reloadTiles()
{
    removeAllChildrenWithCleanup(true);
    // Names of cells the source now leaves empty (or of a grid since resized) would
    // point later changes at polygons that are not there.
    m_tiles.clear();
    m_atlasIndexArray = {};
    m_atlasIndexArray.reserve(std::max(cellCount(), 1u));

    const uint32_t columns = tileLayerWholeCount(m_gridDimensions.width);
    const uint32_t rows = tileLayerWholeCount(m_gridDimensions.height);
    // Going through x inside y gives rising tile indexes, which lets each tile be appended at the
    // end without a search for its slot.
    for (uint32_t y = 0; y != rows; ++y) {
        for (uint32_t x = 0; x != columns; ++x) {
            // Fetched again for each cell, since a callback may replace or release the data
            // source. If it goes, the cells done so far keep their tiles and the rest stay empty.
            LGTileLayerDataSource* source = dataSource();
            if (!source)
                return;
            Ref<platform::Object> alive = m_dataSourceObject.lock();
            const CGPoint cell = ccp(float(x), float(y));
            std::string name = source->tileLayer_nameForTileAtPoint(*this, cell);
            if (!name.empty())
                appendTileNamed_atTileCoordinate(name, cell);
        }
    }
}

void LGTileLayer::resizeWithDimensions(CGSize dimensions)
{
    // Grid and converter both change before the reload, which takes its indexes from one and its
    // positions from the other. Old tiles cannot be kept, because an index depends on the column
    // count: cell (3, 2) is 23 with 10 columns and 43 with 20.
    m_gridDimensions = dimensions;
    coordConverter().resizeWithDimensions(dimensions);
    reloadTiles();
}

// One tile

void LGTileLayer::setTileNamed_atPoint(const std::string& name, CGPoint cell)
{
    std::optional<uint32_t> z = tileIndexForCell(cell);
    if (!z) {
        LLOG_ERROR(LogGroup::LGameWorld, "LGTileLayer: no cell (%f, %f) in its grid for tile %@", double(cell.x),
            double(cell.y), name);
        return;
    }
    // An empty name means no tile, as it does from the data source.
    if (name.empty()) {
        removeTileAt(cell);
        return;
    }
    auto current = m_tiles.find(*z);
    if (current == m_tiles.end()) {
        insertTileName_atTileCoordinate(name, cell);
        return;
    }
    // The same name again changes nothing, so the data source is not asked to configure the tile a
    // second time.
    if (current->second == name)
        return;
    // A tile with a child sprite only gets a new frame. Position, colour and other changes made by
    // whoever holds the sprite stay, and the data source is not called.
    if (LGSprite* sprite = childTileTagged(*z)) {
        Ref<CCSpriteFrame> frame = spriteFrameForKey(name);
        const CGRect rect = frame ? frame->rect() : CGRectZero;
        sprite->setTextureRect_rotated_untrimmedSize(rect, frame && frame->rotated(), rect.size);
        m_tiles[*z] = name;
        return;
    }
    updateTileName_atTileCoordinate(name, cell);
}

LGSprite* LGTileLayer::spriteAtTileCoordinate(CGPoint cell)
{
    std::optional<uint32_t> z = tileIndexForCell(cell);
    if (!z)
        return nullptr;
    auto name = m_tiles.find(*z);
    if (name == m_tiles.end())
        return nullptr;
    if (LGSprite* child = childTileTagged(*z))
        return child;
    Ref<LGSprite> sprite = m_spriteClass->make();
    // Copied because dressing calls the data source, which could change m_tiles and leave the
    // iterator dangling.
    const std::string tileName = name->second;
    dressTile_forCell_name(*sprite, cell, tileName);
    // The tile's polygon is already in the atlas, so the sprite is given that slot and no second
    // polygon is inserted.
    addTileSpriteWithoutPolygon_z_tag(sprite.get(), atlasIndexForExistantZ(*z), int32_t(*z));
    return sprite.get();
}

void LGTileLayer::removeTileAt(CGPoint cell)
{
    std::optional<uint32_t> z = tileIndexForCell(cell);
    if (!z || !m_tiles.contains(*z))
        return;
    // The slot is found by searching the index array, so it has to be read before the entry is
    // erased.
    const uint32_t slot = atlasIndexForExistantZ(*z);
    m_tiles.erase(*z);
    m_atlasIndexArray.erase(m_atlasIndexArray.begin() + slot);
    // A child leaves through the batch node's own removal. A tile without a node is unknown to it,
    // so its polygon is taken out by hand below and the children above that slot are renumbered.
    if (LGSprite* child = childTileTagged(*z)) {
        removeChild_cleanup(Ref<CCNode>(child), true);
        return;
    }
    textureAtlas()->removePolygonAtIndex(slot);
    shiftChildAtlasIndexesFrom_by(slot, -1);
}

void LGTileLayer::insertTileName_atTileCoordinate(const std::string& name, CGPoint cell)
{
    std::optional<uint32_t> z = tileIndexForCell(cell);
    QV_ASSERT(z, "tile cell outside the grid");
    LGSprite& tile = dressReusedTile(cell, name);
    const uint32_t slot = atlasIndexForNewZ(*z);
    addPolygonFromTileSprite_index(&tile, slot);
    QV_ASSERT(slot <= m_atlasIndexArray.size(), "ccCArrayInsertValueAtIndex: invalid index");
    // Inserting at the same slot as the polygon keeps the array sorted, as the binary search
    // requires: 2, 5, 9 with a new 7 at slot 2 becomes 2, 5, 7, 9.
    m_atlasIndexArray.insert(m_atlasIndexArray.begin() + slot, *z);
    // The polygon went in before theirs: the child sprites from the slot on move up.
    shiftChildAtlasIndexesFrom_by(slot, 1);
    m_tiles[*z] = name;
}

void LGTileLayer::updateTileName_atTileCoordinate(const std::string& name, CGPoint cell)
{
    std::optional<uint32_t> z = tileIndexForCell(cell);
    QV_ASSERT(z, "tile cell outside the grid");
    LGSprite& tile = dressReusedTile(cell, name);
    const uint32_t slot = atlasIndexForExistantZ(*z);
    // The tile keeps its slot, so neither the index array nor the children need shifting. Marking
    // the sprite dirty makes updateTransform write its polygon over the old one.
    tile.setAtlasIndex(slot);
    tile.setDirty(true);
    tile.updateTransform();
    m_tiles[*z] = name;
}

void LGTileLayer::appendTileNamed_atTileCoordinate(const std::string& name, CGPoint cell)
{
    std::optional<uint32_t> z = tileIndexForCell(cell);
    QV_ASSERT(z, "tile cell outside the grid");
    // Appending skips the search for a slot, so the order rests on the caller; an index equal to
    // the last one fails as well.
    QV_ASSERT(m_atlasIndexArray.empty() || m_atlasIndexArray.back() < *z, "appended tiles come in index order");
    LGSprite& tile = dressReusedTile(cell, name);
    // Each tile has one entry in the array, so its size is the next free slot.
    addPolygonFromTileSprite_index(&tile, uint32_t(m_atlasIndexArray.size()));
    m_atlasIndexArray.push_back(*z);
    m_tiles[*z] = name;
}

// Atlas plumbing

int LGTileLayer::lgTileLayerCompareInts(const void* first, const void* second)
{
    const uint32_t a = *static_cast<const uint32_t*>(first);
    const uint32_t b = *static_cast<const uint32_t*>(second);
    // Compares instead of subtracting, because unsigned subtraction wraps: 1 - 4294967295 gives 2,
    // which would rank 1 as the larger.
    return (a > b) - (a < b);
}

uint32_t LGTileLayer::atlasIndexForExistantZ(uint32_t z) const
{
    // Depends on the array being in rising order. The slot is the distance of the match from the
    // start: with 2, 5, 9 stored, index 9 gives slot 2. An index that is not present fails the
    // assertion, so callers check m_tiles first.
    const void* found = std::bsearch(
        &z, m_atlasIndexArray.data(), m_atlasIndexArray.size(), sizeof(uint32_t), &LGTileLayer::lgTileLayerCompareInts);
    QV_ASSERT(found, "atlas index not found.");
    return uint32_t(static_cast<const uint32_t*>(found) - m_atlasIndexArray.data());
}

uint32_t LGTileLayer::atlasIndexForNewZ(uint32_t z) const
{
    uint32_t slot = 0;
    // Stops at the first larger index: with 2, 5, 9 present, 7 gets slot 2. An index above all
    // others gets the array's size, which means the end.
    while (slot < m_atlasIndexArray.size() && m_atlasIndexArray[slot] <= z)
        ++slot;
    return slot;
}

void LGTileLayer::addPolygonFromTileSprite_index(LGSprite* sprite, uint32_t slot)
{
    QV_ASSERT(sprite, "Argument must be non-nil");
    QV_ASSERT(dynamic_cast<LGSprite*>(sprite), "CCSpriteSheet only supports CCSprites as children");
    LGTextureAtlas* atlas = textureAtlas();
    // Inserting needs both a slot within the capacity and one unused place, so the atlas grows
    // until the two hold.
    while (slot >= atlas->capacity() || atlas->capacity() == atlas->totalPolygons())
        increaseAtlasCapacity();
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(slot);
    // This opens the slot with the polygon as it stands; the dirty mark and updateTransform then
    // write it again with the sprite's placement applied.
    atlas->insertPolygon_atIndex(sprite->polygon().view(), slot);
    sprite->setDirty(true);
    sprite->updateTransform();
}

void LGTileLayer::addTileSpriteWithoutPolygon_z_tag(LGSprite* sprite, uint32_t slot, int32_t tag)
{
    QV_ASSERT(sprite, "Argument must be non-nil");
    QV_ASSERT(dynamic_cast<LGSprite*>(sprite), "CCSpriteSheet only supports CCSprites as children");
    sprite->setAtlasIndex(slot);
    uint32_t position = 0;
    const uint32_t count = m_descendants->count();
    // Keeps the descendants in slot order. They cover only tiles with a node, so position and slot
    // differ: with children at slots 1 and 6, a sprite for slot 4 goes to position 1.
    while (
        position < count && static_cast<LGPolygonSprite*>(m_descendants->objectAtIndex(position))->atlasIndex() < slot)
        ++position;
    m_descendants->insertObject_atIndex(sprite, position);
    // The slot serves as z order, and the tag is the tile index by which childTileTagged finds the
    // sprite again.
    nodeAddChild_z_tag(Ref<CCNode>(sprite), int32_t(slot), tag);
}

void LGTileLayer::nodeAddChild_z_tag(const Ref<CCNode>& node, int32_t z, int32_t tag)
{
    // The scene graph's own insertion: the batch node's would add a second polygon.
    CCNode::addChild_z_tag(node, z, tag);
}
