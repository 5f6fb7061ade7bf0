/*
 * Loads small TMX maps through CCTMXTiledMap and checks the layers, quads and sprites that come
 * out. tiledMapFile writes a tileset image and a map beside it, with layer elements from
 * tiledLayer, and its path goes to tiledMapWithTMXFile. The tests then take a layer by name and
 * compare its slots, quads and tile positions with values worked out by hand. Later ones edit
 * cells, release the tile array or load maps that must be refused.
 */
#include "view/engine/tilemaps/CCTMXTiledMap.h"

#include "platform/foundation/Assert.h"
#include "support/SpriteTestSupport.h"
#include "support/TileMapTestSupport.h"
#include "view/engine/sprites/CCSprite.h"
#include "view/engine/textures/CCTextureCache.h"
#include "view/engine/tilemaps/CCTMXLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using tilemaptest::dataElement;

// Cells of a 4 x 3 layer, row by row; 8 of them hold tiles of a 2 x 2 tileset.
const std::vector<uint32_t> kTiledCells = { 1, 2, 0, 3, 0, 4, 4, 0, 0x80000001u, 0, 2, 1 };

// Puts ground.png and map.tmx into the same folder, because the map names its image by a relative
// path, and returns the path of the map. The tileset starts at GID 1 and has four tiles, so GIDs 1
// to 4 are valid, and tile id 2, which carries the kind property, is GID 3.
std::string tiledMapFile(const std::string& name, const std::string& orientation, const std::string& layers,
    const std::string& size = "width=\"4\" height=\"3\" tilewidth=\"8\" tileheight=\"8\"",
    const std::string& mapProperties = "")
{
    std::filesystem::path dir = tilemaptest::folder(name);
    tilemaptest::writeTilesetImage(dir / "ground.png", 2, 2, 8);
    return tilemaptest::writeText(dir / "map.tmx",
        "<?xml version=\"1.0\"?><map version=\"1.0\" orientation=\"" + orientation + "\" " + size + ">" + mapProperties
            + "<tileset firstgid=\"1\" name=\"ground\" tilewidth=\"8\" tileheight=\"8\">"
              "<image source=\"ground.png\"/><tile id=\"2\"><properties><property name=\"kind\" value=\"rock\"/>"
              "</properties></tile></tileset>"
            + layers + "</map>");
}

// The extra text lands inside the opening layer tag, just before its closing bracket, so it can
// add attributes. The number of cells must equal width times height of the size text, 12 by
// default.
std::string tiledLayer(const std::string& name, const std::vector<uint32_t>& cells, const std::string& extra = "",
    const std::string& size = "width=\"4\" height=\"3\"")
{
    return "<layer name=\"" + name + "\" " + size + " " + extra + ">" + dataElement(cells, "zlib") + "</layer>";
}

} // namespace

class Engine_TMXTiledMap : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SpriteGL::open(); }
    static void TearDownTestSuite() { SpriteGL::close(); }
    // Runs after the test body has dropped its map, so textures cached by one test are not handed
    // to the next.
    void TearDown() override { CCTextureCache::purgeSharedTextureCache(); }
};

TEST_F(Engine_TMXTiledMap, BuildsOneLayerPerVisibleLayerWithQuadsInCellOrder)
{
    Ref<CCTMXTiledMap> map = CCTMXTiledMap::tiledMapWithTMXFile(tiledMapFile("ortho", "orthogonal",
        tiledLayer("floor", kTiledCells) + tiledLayer("hidden", kTiledCells, "visible=\"0\"")
            + tiledLayer("top", std::vector<uint32_t>(12, 0)),
        "width=\"4\" height=\"3\" tilewidth=\"8\" tileheight=\"8\"",
        "<properties><property name=\"season\" value=\"spring\"/></properties>"));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->mapOrientation(), CCTMXOrientationOrtho);
    ASSERT_EQ(map->children()->count(), 2u);
    EXPECT_EQ(map->layerNamed("hidden"), nullptr);
    CCTMXLayer* top = map->layerNamed("top");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->zOrder(), 1); // the invisible layer is not counted
    EXPECT_EQ(top->tag(), 1);
    EXPECT_EQ(map->contentSize().width, 32);
    EXPECT_EQ(map->contentSize().height, 24);
    EXPECT_EQ(map->propertyNamed("season").stringValue(), "spring");
    // The lookup is by GID: tile id 2 plus the first GID 1 gives 3.
    ASSERT_TRUE(map->propertiesForGID(3));
    EXPECT_EQ((*map->propertiesForGID(3))["kind"].stringValue(), "rock");
    EXPECT_EQ(map->propertiesForGID(4), nullptr);

    CCTMXLayer* floor = map->layerNamed("floor");
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->textureAtlas()->totalQuads(), 8u);
    // Slots follow the cell index x + y * 4. Cells 2, 4, 7 and 9 are empty and get no slot, which
    // leaves these eight.
    EXPECT_EQ(floor->atlasIndexArray(), (std::vector<uint32_t> { 0, 1, 3, 5, 6, 8, 10, 11 }));
    EXPECT_EQ(floor->minGID(), 1u);
    // Cell 8 holds 0x80000001; with its flip bit counted in, the maximum would be far above 4.
    EXPECT_EQ(floor->maxGID(), 4u);
    // Cell (3, 0) in slot 2: top row of the map, drawn from tile 3 (bottom left of the image).
    const ccV3F_C4B_T2F_Quad& quad = floor->textureAtlas()->quadsForReading()[2];
    // Column 3 times 8 gives x = 24. Rows count from the top while y grows upward, so row 0 of 3
    // sits at (3 - 0 - 1) * 8 = 16.
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, 24);
    EXPECT_FLOAT_EQ(quad.bl.vertices.y, 16);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 0);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0.5f);
    // Cell (0, 2) holds tile 1 flipped horizontally: its texture runs right to left.
    const ccV3F_C4B_T2F_Quad& flipped = floor->textureAtlas()->quadsForReading()[5];
    EXPECT_GT(flipped.bl.texCoords.u, flipped.br.texCoords.u);
    EXPECT_EQ(floor->tileGIDAt(ccp(0, 2)), 1u);
}

TEST_F(Engine_TMXTiledMap, IsometricCellsArePlacedOnTheDiamondWithAutomaticVertexZ)
{
    std::vector<uint32_t> cells(100, 1);
    // The extra text starts with a closing bracket and leaves its last tag open, so tiledLayer's
    // own bracket completes the properties element. That way the layer gets child elements instead
    // of attributes.
    Ref<CCTMXTiledMap> map = CCTMXTiledMap::tiledMapWithTMXFile(tiledMapFile("iso", "isometric",
        tiledLayer("ground", cells,
            "><properties><property name=\"cc_vertexz\" value=\"automatic\"/><property name=\"cc_alpha_func\" "
            "value=\"0.5\"/></properties",
            "width=\"10\" height=\"10\""),
        "width=\"10\" height=\"10\" tilewidth=\"64\" tileheight=\"32\""));
    ASSERT_TRUE(map);
    CCTMXLayer* layer = map->layerNamed("ground");
    ASSERT_TRUE(layer);
    // x is half a tile width times (10 + 0 - 0 - 1), or 32 * 9 = 288. y is half a tile height
    // times the 18 steps down to cell (9, 9), or 16 * 18 = 288.
    EXPECT_EQ(layer->positionAt(ccp(0, 0)).x, 288);
    EXPECT_EQ(layer->positionAt(ccp(0, 0)).y, 288);
    EXPECT_EQ(layer->positionAt(ccp(9, 9)).x, 288);
    EXPECT_EQ(layer->positionAt(ccp(9, 9)).y, 0);
    EXPECT_TRUE(layer->useAutomaticVertexZ());
    EXPECT_FLOAT_EQ(layer->alphaFuncValue(), 0.5f);
    // The expected depths fit column plus row minus 20: 0 - 20 = -20 for the rearmost cell and 18
    // - 20 = -2 for the front one, so nearer tiles get the greater value.
    EXPECT_EQ(layer->vertexZForPos(ccp(0, 0)), -20);
    EXPECT_EQ(layer->vertexZForPos(ccp(9, 9)), -2);
    // An offset of one column moves the layer half a tile right, 64 / 2, and half a tile down, 32
    // / 2.
    EXPECT_EQ(layer->calculateLayerOffset(ccp(1, 0)).x, 32);
    EXPECT_EQ(layer->calculateLayerOffset(ccp(1, 0)).y, -16);
}

TEST_F(Engine_TMXTiledMap, HexagonalOddColumnsSitHalfATileLower)
{
    Ref<CCTMXTiledMap> map
        = CCTMXTiledMap::tiledMapWithTMXFile(tiledMapFile("hex", "hexagonal", tiledLayer("ground", kTiledCells)));
    ASSERT_TRUE(map);
    CCTMXLayer* layer = map->layerNamed("ground");
    EXPECT_EQ(layer->positionAt(ccp(0, 0)).y, 16);
    // Neighbouring columns are three quarters of a tile apart, 8 * 3 / 4 = 6, and the odd column
    // drops by half a tile height, from 16 to 12.
    EXPECT_EQ(layer->positionAt(ccp(1, 0)).x, 6);
    EXPECT_EQ(layer->positionAt(ccp(1, 0)).y, 12);
}

TEST_F(Engine_TMXTiledMap, TileAtMakesOneSpriteThatTakesOverItsQuad)
{
    Ref<CCTMXTiledMap> map
        = CCTMXTiledMap::tiledMapWithTMXFile(tiledMapFile("tileat", "orthogonal", tiledLayer("floor", kTiledCells)));
    ASSERT_TRUE(map);
    CCTMXLayer& layer = *map->layerNamed("floor");
    EXPECT_EQ(layer.tileAt(ccp(2, 0)), nullptr);
    CCSprite* tile = layer.tileAt(ccp(1, 1));
    ASSERT_TRUE(tile);
    // A second query returns the sprite made by the first one.
    EXPECT_EQ(layer.tileAt(ccp(1, 1)), tile);
    // The sprite uses the quad its cell already had, so no ninth quad appears.
    EXPECT_EQ(layer.textureAtlas()->totalQuads(), 8u);
    EXPECT_EQ(tile->atlasIndex(), 3u); // tile index 5 is the fourth filled cell
    // The tag is the cell index, 1 + 1 * 4 = 5, and not the slot number.
    EXPECT_EQ(tile->tag(), 5);
    EXPECT_EQ(tile->positionInPixels().x, 8);
    EXPECT_EQ(tile->positionInPixels().y, 8);
    // Sprites come into the layer through tileAt; a plain addChild is refused.
    EXPECT_THROW(layer.addChild(CCSprite::sprite()), std::exception);
    // Columns run from 0 to 3. A cell outside the layer throws, while an empty cell inside it
    // gives null.
    EXPECT_THROW(layer.tileAt(ccp(4, 0)), std::exception);
}

TEST_F(Engine_TMXTiledMap, TileChangedReadsBackAndRemovedOrInsertedRenumbersSlots)
{
    Ref<CCTMXTiledMap> map
        = CCTMXTiledMap::tiledMapWithTMXFile(tiledMapFile("change", "orthogonal", tiledLayer("floor", kTiledCells)));
    ASSERT_TRUE(map);
    CCTMXLayer& layer = *map->layerNamed("floor");
    CCSprite* later = layer.tileAt(ccp(2, 1)); // tile index 6, slot 4
    ASSERT_TRUE(later);

    // A quad-only tile changed: the quad shows the new tile.
    layer.setTileGID_at(4, ccp(0, 0));
    EXPECT_EQ(layer.tileGIDAt(ccp(0, 0)), 4u);
    const ccV3F_C4B_T2F_Quad& changed = layer.textureAtlas()->quadsForReading()[0];
    EXPECT_FLOAT_EQ(changed.bl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(changed.tl.texCoords.v, 0.5f);
    // A sprite tile changed: its rectangle follows.
    layer.setTileGID_at(1, ccp(2, 1));
    EXPECT_EQ(layer.tileGIDAt(ccp(2, 1)), 1u);
    EXPECT_EQ(later->textureRectInPixels().origin.x, 0);
    layer.setTileGID_at(1, ccp(2, 1)); // the same GID: nothing
    EXPECT_EQ(layer.textureAtlas()->totalQuads(), 8u);

    // Filling an empty cell before the sprite moves the sprite one slot on.
    layer.setTileGID_at(2, ccp(2, 0));
    EXPECT_EQ(layer.textureAtlas()->totalQuads(), 9u);
    EXPECT_EQ(layer.tileGIDAt(ccp(2, 0)), 2u);
    // Cell 2 goes in as slot 2, between cells 1 and 3, so the slots behind it grow by one. A
    // sprite that kept its old number 4 would write into the quad of another tile.
    EXPECT_EQ(later->atlasIndex(), 5u);
    EXPECT_EQ(layer.atlasIndexArray(), (std::vector<uint32_t> { 0, 1, 2, 3, 5, 6, 8, 10, 11 }));

    // Removing tiles, quad-only and sprite, takes their slots out.
    layer.setTileGID_at(0, ccp(0, 0));
    // Setting GID 0 removes the tile, so the cell reads as empty afterwards.
    EXPECT_EQ(layer.tileGIDAt(ccp(0, 0)), 0u);
    EXPECT_EQ(later->atlasIndex(), 4u);
    layer.removeTileAt(ccp(2, 1));
    EXPECT_EQ(layer.tileAt(ccp(2, 1)), nullptr);
    EXPECT_EQ(layer.textureAtlas()->totalQuads(), 7u);
    EXPECT_EQ(layer.atlasIndexArray(), (std::vector<uint32_t> { 1, 2, 3, 5, 8, 10, 11 }));
    EXPECT_EQ(layer.children() ? layer.children()->count() : 0u, 0u);

    EXPECT_THROW(layer.setTileGID_at(9, ccp(0, 0)), std::exception); // not in the tileset
}

// After releaseMap every query and change of tiles is a programming error, and none of
// them reads or writes the freed tiles.
TEST_F(Engine_TMXTiledMap, AReleasedMapRefusesEveryTileQueryAndChange)
{
    Ref<CCTMXTiledMap> map
        = CCTMXTiledMap::tiledMapWithTMXFile(tiledMapFile("released", "orthogonal", tiledLayer("floor", kTiledCells)));
    ASSERT_TRUE(map);
    CCTMXLayer& layer = *map->layerNamed("floor");
    CCSprite* made = layer.tileAt(ccp(2, 1));
    ASSERT_TRUE(made);
    // Holds the sprite for the rest of the test, so its parent can be read at the end even if the
    // layer were to let go of it.
    Ref<CCSprite> tile { *made };
    layer.releaseMap();
    const std::pair<const char*, std::function<void()>> uses[] = {
        { "tileGIDAt", [&] { layer.tileGIDAt(ccp(0, 0)); } },
        { "tileAt", [&] { layer.tileAt(ccp(0, 0)); } },
        { "setTileGID_at", [&] { layer.setTileGID_at(1, ccp(1, 0)); } },
        { "removeTileAt", [&] { layer.removeTileAt(ccp(0, 0)); } },
        { "removeChild_cleanup", [&] { layer.removeChild_cleanup(tile, true); } },
    };
    for (const auto& [name, use] : uses) {
        try {
            use();
            ADD_FAILURE() << name << " is accepted after releaseMap";
        } catch (const platform::AssertionFailedException& failure) {
            // The text is checked as well as the type, because a different failed assertion could
            // throw the same type.
            EXPECT_NE(std::string(failure.what()).find("the tiles map has been released"), std::string::npos)
                << name << ": " << failure.what();
        }
    }
    EXPECT_EQ(tile->parent(), &layer) << "a refused removal leaves the tile";
}

TEST_F(Engine_TMXTiledMap, MapsWhoseTilesDoNotFitTheirTilesetAreRefused)
{
    // GID 9 lies past the 4 tiles of the image; a map without tilesets; an image that does not load.
    EXPECT_FALSE(CCTMXTiledMap::tiledMapWithTMXFile(
        tiledMapFile("outside", "orthogonal", tiledLayer("floor", { 1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }))));
    // Written out by hand, since tiledMapFile would put the ground tileset in.
    std::filesystem::path dir = tilemaptest::folder("notileset");
    EXPECT_FALSE(CCTMXTiledMap::tiledMapWithTMXFile(tilemaptest::writeText(dir / "map.tmx",
        "<map width=\"4\" height=\"3\" tilewidth=\"8\" tileheight=\"8\">" + tiledLayer("floor", kTiledCells)
            + "</map>")));
    EXPECT_FALSE(CCTMXTiledMap::tiledMapWithTMXFile(tilemaptest::writeText(dir / "noimage.tmx",
        "<map width=\"4\" height=\"3\" tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" tilewidth=\"8\" "
        "tileheight=\"8\"><image source=\"absent.png\"/></tileset>"
            + tiledLayer("floor", kTiledCells) + "</map>")));
    // Hexagonal maps cannot offset layers nor order tiles by depth.
    EXPECT_FALSE(CCTMXTiledMap::tiledMapWithTMXFile(
        tiledMapFile("hexoffset", "hexagonal", tiledLayer("floor", kTiledCells, "x=\"1\""))));
}
