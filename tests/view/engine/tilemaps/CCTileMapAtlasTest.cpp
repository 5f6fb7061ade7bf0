/*
 * Builds CCTileMapAtlas objects from a tile image and a small TGA whose red values are the tile
 * numbers, then checks slots, quads and edits. tileMapTGA writes the map byte by byte and
 * tileMapTiles writes the image to pick from. A red value of 0 means an empty cell without a quad.
 * The fixture opens GL for the suite and purges the texture cache after each test.
 */
#include "view/engine/tilemaps/CCTileMapAtlas.h"

#include "platform/foundation/Error.h"
#include "support/SpriteTestSupport.h"
#include "support/TileMapTestSupport.h"
#include "view/engine/textures/CCTextureCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An uncompressed TGA of the red values, bottom-up rows as the file stores them
// (the loader keeps them in file order: cell (x, y) is the y-th stored row).
std::string tileMapTGA(
    const std::string& name, int16_t width, int16_t height, const std::vector<uint8_t>& reds, uint8_t depth = 24)
{
    std::vector<uint8_t> file(18, 0);
    // The image type has to agree with the depth: 3 is uncompressed greyscale, 2 uncompressed true
    // colour.
    file[2] = depth == 8 ? 3 : 2;
    // Only the low byte of each size is written, so width and height have to stay below 256.
    file[12] = uint8_t(width), file[14] = uint8_t(height), file[16] = depth;
    for (uint8_t red : reds) {
        if (depth == 8) {
            file.push_back(red);
            continue;
        }
        file.insert(file.end(), { uint8_t(7), uint8_t(9), red }); // blue, green, red
    }
    std::filesystem::path path = tilemaptest::folder("atlas") / name;
    (void)platform::writeFileAtomically(path, std::span<const uint8_t>(file));
    return path.string();
}

std::string tileMapTiles()
{
    std::filesystem::path path = tilemaptest::folder("atlas") / "tiles.png";
    // The image is 4 * 8 = 32 pixels wide and 2 * 8 = 16 high.
    tilemaptest::writeTilesetImage(path, 4, 2, 8); // 4 items per row, 2 rows
    return path.string();
}

} // namespace

class Engine_TileMapAtlas : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    void TearDown() override { CCTextureCache::purgeSharedTextureCache(); }
};

TEST_F(Engine_TileMapAtlas, FilledCellsGetSlotsInColumnOrderAndTilesChange)
{
    // (0,0) 1, (1,0) 0, (0,1) 2, (1,1) 3
    Ref<CCTileMapAtlas> atlas = CCTileMapAtlas::tileMapAtlasWithTileFile_mapFile_tileWidth_tileHeight(
        tileMapTiles(), tileMapTGA("two.tga", 2, 2, { 1, 0, 2, 3 }), 8, 8);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->itemsToRender(), 3);
    EXPECT_EQ(atlas->textureAtlas()->totalQuads(), 3u);
    // Slots are given out column by column, upward within a column, so (0, 1) comes before (1, 1).
    // The empty cell (1, 0) takes no number and answers -1.
    EXPECT_EQ(atlas->atlasIndexAt(ccp(0, 0)), 0);
    EXPECT_EQ(atlas->atlasIndexAt(ccp(0, 1)), 1);
    EXPECT_EQ(atlas->atlasIndexAt(ccp(1, 1)), 2);
    EXPECT_EQ(atlas->atlasIndexAt(ccp(1, 0)), -1);
    EXPECT_EQ(atlas->tileAt(ccp(0, 1)).r, 2);
    // Green is the constant 9 written by tileMapTGA, so the whole colour is kept and not just the
    // tile number.
    EXPECT_EQ(atlas->tileAt(ccp(0, 1)).g, 9);
    EXPECT_EQ(atlas->contentSize().width, 16);
    const ccV3F_C4B_T2F_Quad& third = atlas->quads()[2];
    // Slot 2 is cell (1, 1): its left edge is at 1 * 8 and its top edge at 2 * 8, with rows
    // counted upward.
    EXPECT_FLOAT_EQ(third.bl.vertices.x, 8);
    EXPECT_FLOAT_EQ(third.tr.vertices.y, 16);
    EXPECT_FLOAT_EQ(third.tl.texCoords.u, 0.75f); // tile 3: column 3 of 4

    atlas->setTile_at(ccc3(6, 1, 2), ccp(1, 1)); // tile 6: column 2, row 1
    EXPECT_EQ(atlas->tileAt(ccp(1, 1)).r, 6);
    EXPECT_FLOAT_EQ(atlas->quads()[2].tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(atlas->quads()[2].tl.texCoords.v, 0.5f);
    atlas->setTile_at(ccc3(5, 0, 0), ccp(1, 0)); // an empty cell stays empty
    EXPECT_EQ(atlas->tileAt(ccp(1, 0)).r, 0);
    EXPECT_EQ(atlas->textureAtlas()->totalQuads(), 3u);
    EXPECT_THROW(atlas->tileAt(ccp(2, 0)), std::exception);

    // A slot beyond the atlas is refused before its quad is read.
    EXPECT_THROW(atlas->updateAtlasValueAt_withValue_withIndex(ccp(0, 0), ccc3(1, 0, 0), 3), std::exception);
    // Slots run from 0 to 2, so index 3 was out of range, and slot 2 still shows tile 6 at 2 / 4.
    EXPECT_FLOAT_EQ(atlas->quads()[2].tl.texCoords.u, 0.5f);

    atlas->releaseMap();
    EXPECT_EQ(atlas->tgaInfo(), nullptr);
    // The cell is valid, so it is the released map that makes the query throw.
    EXPECT_THROW(atlas->tileAt(ccp(0, 0)), std::exception);
}

TEST_F(Engine_TileMapAtlas, AnEmptyMapHasNoQuads)
{
    Ref<CCTileMapAtlas> atlas = CCTileMapAtlas::tileMapAtlasWithTileFile_mapFile_tileWidth_tileHeight(
        tileMapTiles(), tileMapTGA("empty.tga", 3, 2, { 0, 0, 0, 0, 0, 0 }), 8, 8);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->itemsToRender(), 0);
    EXPECT_EQ(atlas->textureAtlas()->totalQuads(), 0u);
    // With no filled cell, no room for quads is set aside either.
    EXPECT_EQ(atlas->textureAtlas()->capacity(), 0u);
}

// Two kinds of failure are told apart: an unreadable map file throws a named exception, while
// items too large for the tile image give an empty result.
TEST_F(Engine_TileMapAtlas, MapImagesItCannotReadAreRefusedByName)
{
    std::string tiles = tileMapTiles();
    const std::string maps[] = {
        tileMapTGA("gray.tga", 2, 2, { 1, 2, 3, 4 }, 8), // one byte per cell: reading 3 would overrun
        (tilemaptest::folder("atlas") / "absent.tga").string(),
        tilemaptest::writeText(tilemaptest::folder("atlas") / "text.tga", "not an image"),
    };
    for (const std::string& map : maps) {
        try {
            CCTileMapAtlas::tileMapAtlasWithTileFile_mapFile_tileWidth_tileHeight(tiles, map, 8, 8);
            ADD_FAILURE() << map << " was accepted";
        } catch (const platform::NamedException& e) {
            // The name is compared because callers can tell this failure from others of the same
            // exception type by it.
            EXPECT_EQ(e.name(), "TileMapAtlasLoadTGA") << map;
        }
    }
    // Items larger than the tile image: nothing to pick from.
    EXPECT_FALSE(CCTileMapAtlas::tileMapAtlasWithTileFile_mapFile_tileWidth_tileHeight(
        tiles, tileMapTGA("one.tga", 1, 1, { 1 }), 64, 64));
}
