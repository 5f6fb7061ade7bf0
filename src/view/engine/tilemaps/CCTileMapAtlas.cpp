/*
 * Draws a tile map whose layout is itself an image: one pixel of a 24-bit TGA is one cell, its red
 * value picks the tile, and red 0 leaves the cell empty. Initialising loads the TGA, counts the
 * filled cells, sets up the atlas for that many, then fills the quads and records which cell got
 * which slot. Later setTile_at can change the tile of a filled cell, but the set of filled cells
 * stays fixed.
 */
#include "view/engine/tilemaps/CCTileMapAtlas.h"

#include "base/core/LLogMacro.h"
#include "platform/foundation/Assert.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/LogGroups.h"
#include "view/engine/support/CCFileUtils.h"

namespace {

// The atlas addresses its quads with 16-bit indices.
constexpr int64_t kTileMapAtlasMaxItems = 16384;

// Throws after logging, so callers must free what they hold first. A bad map thus leaves
// initialisation as an exception, while a bad tile image makes it return false.
[[noreturn]] void tileMapAtlasRefuseTGA(const std::string& file, const std::string& why)
{
    LLOG_ERROR(LogGroup::TileMaps, "%s: %s", file.c_str(), why.c_str());
    throw platform::NamedException("TileMapAtlasLoadTGA", "TileMapAtas cannot load TGA file");
}

} // namespace

CCTileMapAtlas::~CCTileMapAtlas()
{
    releaseMap();
}

Ref<CCTileMapAtlas> CCTileMapAtlas::tileMapAtlasWithTileFile_mapFile_tileWidth_tileHeight(
    const std::string& tile, const std::string& mapFile, uint32_t tileWidth, uint32_t tileHeight)
{
    Ref<CCTileMapAtlas> atlas = makeRef<CCTileMapAtlas>();
    if (!atlas->initWithTileFile_mapFile_tileWidth_tileHeight(tile, mapFile, tileWidth, tileHeight))
        return {};
    return atlas;
}

bool CCTileMapAtlas::initWithTileFile_mapFile_tileWidth_tileHeight(
    const std::string& tile, const std::string& mapFile, uint32_t tileWidth, uint32_t tileHeight)
{
    loadTGAfile(mapFile);
    calculateItemsToRender();
    if (!initWithTileFile_tileWidth_tileHeight_itemsToRender(tile, tileWidth, tileHeight, uint32_t(m_itemsToRender)))
        return false;
    // A tile texture narrower or lower than one item has no tiles to pick from.
    if (m_itemsPerRow == 0 || m_itemsPerColumn == 0) {
        LLOG_ERROR(LogGroup::TileMaps, "%s: no %ux%u tile fits the tile image", tile.c_str(), tileWidth, tileHeight);
        return false;
    }
    // Any earlier index was already freed by releaseMap inside loadTGAfile. updateAtlasValues
    // writes into this one, so it must exist first.
    m_posToAtlasIndex = new std::unordered_map<std::string, uint32_t>();
    m_posToAtlasIndex->reserve(size_t(m_itemsToRender));
    updateAtlasValues();
    // A 20 x 10 map with tiles of 16 x 16 measures 320 x 160.
    setContentSize(
        CGSizeMake(float(tileWidth) * float(m_tgaInfo->width), float(tileHeight) * float(m_tgaInfo->height)));
    return true;
}

void CCTileMapAtlas::loadTGAfile(const std::string& file)
{
    QV_ASSERT(!file.empty(), "file must be non-nil");
    std::string path = CCFileUtils::fullPathFromRelativePath(file);
    tImageTGA* image = path.empty() ? nullptr : tgaLoad(path.c_str());
    if (!image)
        tileMapAtlasRefuseTGA(file, "cannot be read");
    if (image->status != TGA_OK) {
        // Freed here because the refusal throws and nothing else holds the image yet.
        tgaDestroy(image);
        tileMapAtlasRefuseTGA(file, "not a TGA image");
    }
    // Cells are read 3 bytes apiece: any other depth would read past the pixels.
    if (image->pixelDepth != 24 || image->width <= 0 || image->height <= 0) {
        tgaDestroy(image);
        tileMapAtlasRefuseTGA(file, "the map must be a 24-bit TGA image");
    }
    // The old map goes only once the new image is accepted, so a failed load leaves it untouched.
    releaseMap();
    m_tgaInfo = image;
}

void CCTileMapAtlas::calculateItemsToRender()
{
    QV_ASSERT(m_tgaInfo, "tgaInfo must be non-nil");
    int64_t count = 0;
    const uint8_t* pixels = m_tgaInfo->imageData.get();
    size_t cells = size_t(m_tgaInfo->width) * size_t(m_tgaInfo->height);
    for (size_t i = 0; i < cells; ++i)
        if (pixels[i * 3] != 0)
            ++count;
    // 16384 quads of four corners use 65536 vertices, exactly what indices 0 to 65535 can reach.
    if (count > kTileMapAtlasMaxItems) {
        releaseMap();
        tileMapAtlasRefuseTGA("map", "more filled cells than one atlas can draw");
    }
    m_itemsToRender = int32_t(count);
}

std::string CCTileMapAtlas::tileMapAtlasKey(int32_t x, int32_t y)
{
    // The comma keeps cells such as 1,23 and 12,3 from sharing a key.
    return std::to_string(x) + "," + std::to_string(y);
}

ccColor3B CCTileMapAtlas::tileAt(CGPoint position) const
{
    QV_ASSERT(m_tgaInfo, "tgaInfo must not be nil");
    QV_ASSERT(position.x >= 0 && position.x < m_tgaInfo->width, "Invalid position.x");
    QV_ASSERT(position.y >= 0 && position.y < m_tgaInfo->height, "Invalid position.y");
    // Three bytes per cell, row after row: in a map 10 wide, cell (3, 2) starts at byte (3 + 20) *
    // 3 = 69.
    const uint8_t* pixel
        = m_tgaInfo->imageData.get() + (size_t(position.x) + size_t(position.y) * size_t(m_tgaInfo->width)) * 3;
    return ccc3(pixel[0], pixel[1], pixel[2]);
}

// Gives -1 for an empty cell, a cell outside the map, or when no index has been built.
int64_t CCTileMapAtlas::atlasIndexAt(CGPoint position) const
{
    if (!m_posToAtlasIndex)
        return -1;
    auto found = m_posToAtlasIndex->find(tileMapAtlasKey(int32_t(position.x), int32_t(position.y)));
    return found == m_posToAtlasIndex->end() ? -1 : int64_t(found->second);
}

void CCTileMapAtlas::setTile_at(ccColor3B tile, CGPoint position)
{
    noteDrawingChanged();
    QV_ASSERT(m_tgaInfo, "tgaInfo must not be nil");
    QV_ASSERT(m_posToAtlasIndex, "posToAtlasIndex must not be nil");
    QV_ASSERT(position.x >= 0 && position.x < m_tgaInfo->width, "Invalid position.x");
    QV_ASSERT(position.y >= 0 && position.y < m_tgaInfo->height, "Invalid position.x");
    // Red 0 would mark the cell as empty while its quad is still in the atlas.
    QV_ASSERT(tile.r != 0, "R component must be non 0");
    uint8_t* pixel
        = m_tgaInfo->imageData.get() + (size_t(position.x) + size_t(position.y) * size_t(m_tgaInfo->width)) * 3;
    // An empty cell was given no slot when the atlas was filled, so there is no quad to change.
    if (pixel[0] == 0)
        return;
    pixel[0] = tile.r, pixel[1] = tile.g, pixel[2] = tile.b;
    int64_t slot = atlasIndexAt(position);
    QV_ASSERT(slot >= 0, "a filled cell has a slot");
    updateAtlasValueAt_withValue_withIndex(position, tile, uint32_t(slot));
}

// Both pointers are cleared after freeing, so a repeated call does no harm.
void CCTileMapAtlas::releaseMap()
{
    if (m_tgaInfo)
        tgaDestroy(m_tgaInfo);
    m_tgaInfo = nullptr;
    delete m_posToAtlasIndex;
    m_posToAtlasIndex = nullptr;
}

void CCTileMapAtlas::updateAtlasValueAt_withValue_withIndex(CGPoint position, ccColor3B value, uint32_t index)
{
    // Checked before the slot's quad is read.
    QV_ASSERT(index < m_textureAtlas->capacity(), "updateQuadWithTexture: Invalid index");
    uint32_t x = uint32_t(position.x), y = uint32_t(position.y);
    uint32_t w = m_itemWidth, h = m_itemHeight;
    float textureWide = float(texture()->pixelsWide()), textureHigh = float(texture()->pixelsHigh());
    // Tiles are numbered row by row. With 8 tiles of 16 x 16 per row in a 128 x 128 texture, red
    // 10 is column 2, row 1: left 0.25, right 0.375, top 0.125, bottom 0.25.
    uint32_t column = value.r % m_itemsPerRow, row = value.r / m_itemsPerRow;
    float left = float(column * w) / textureWide;
    float right = left + float(w) / textureWide;
    float top = float(row * h) / textureHigh;
    float bottom = top + float(h) / textureHigh;
    // Starts from a copy of the slot's quad, so its colours survive; only positions and texture
    // coordinates change.
    ccV3F_C4B_T2F_Quad quad = m_textureAtlas->quadsForReading()[index];
    quad.bl.vertices = { float(x * w), float(y * h), 0 };
    quad.br.vertices = { float(x * w + w), float(y * h), 0 };
    quad.tl.vertices = { float(x * w), float(y * h + h), 0 };
    quad.tr.vertices = { float(x * w + w), float(y * h + h), 0 };
    quad.tl.texCoords = { left, top };
    quad.tr.texCoords = { right, top };
    quad.bl.texCoords = { left, bottom };
    quad.br.texCoords = { right, bottom };
    m_textureAtlas->updateQuad_atIndex(quad, index);
}

void CCTileMapAtlas::updateAtlasValues()
{
    QV_ASSERT(m_tgaInfo, "tgaInfo must be non-nil");
    uint32_t slot = 0;
    int32_t width = m_tgaInfo->width, height = m_tgaInfo->height;
    // Slots are handed out column by column: in a 2 x 2 map filled at (0, 1) and (1, 0), those
    // cells get slots 0 and 1. The red test matches calculateItemsToRender, so each filled cell
    // finds a slot below m_itemsToRender.
    for (int32_t x = 0; x < width; ++x) {
        for (int32_t y = 0; y < height && slot < uint32_t(m_itemsToRender); ++y) {
            ccColor3B value = tileAt(ccp(float(x), float(y)));
            if (value.r == 0)
                continue;
            updateAtlasValueAt_withValue_withIndex(ccp(float(x), float(y)), value, slot);
            (*m_posToAtlasIndex)[tileMapAtlasKey(x, y)] = slot;
            ++slot;
        }
    }
}
