// The background tile layer: its tile layer made on first use and centred, the
// grid sized from the world, questions passed on in its own name, and a tile size
// of zero giving an empty grid.

#include "view/world/tiles/LGBackgroundTileLayer.h"

#include "../objects/WorldObjectSupport.h"
#include "TileLayerSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tiletest::expectAtlasConsistent;
using tiletest::stripFrames;
using tiletest::stripTexture;
using tiletest::TileSource;

// Runs a background tile layer on a GL frame, sizes its grid by hand or from a world, and compares
// it with the LGTileLayer it holds. A TileSource answers tile names from a table and records the
// calls, so a test can see which layer asked and about which cells. The tests set the tile size
// before the world size, and the data source before onEnter, because the later step works from the
// earlier one. An axis of the grid comes out as ceil(world size x scale / tile size), with a scale
// of 5 unless a test sets another.
class LGBackgroundTileLayerTest : public worldtest::WorldGLTest<32> { };

TEST_F(LGBackgroundTileLayerTest, PlainLayerEntersWithAnEmptyCentredTileLayer)
{
    auto background = makeRef<LGBackgroundTileLayer>();
    ASSERT_TRUE(background->init());
    background->setContentSize(CGSizeMake(200, 100));
    auto source = makeRef<TileSource>();
    background->setDataSource(source.get());
    // children() may be null while the layer has no child, and that counts as zero here.
    EXPECT_EQ(background->children() ? background->children()->count() : 0u, 0u) << "no tile layer before use";

    background->onEnter();
    LGTileLayer& tiles = background->tileLayer();
    EXPECT_EQ(tiles.parent(), background.get());
    EXPECT_EQ(tiles.gridDimensions(), CGSizeZero);
    // An empty grid has no extent, so centring puts the tile layer at half of the 200 x 100
    // content size.
    EXPECT_EQ(tiles.position(), ccp(100, 50));
    EXPECT_EQ(background->worldOffset(), tiles.position());
    EXPECT_TRUE(source->asked.empty());
    EXPECT_TRUE(background->drawOpaque());
    background->onExit();
}

TEST_F(LGBackgroundTileLayerTest, GridCoversTheScaledWorldAndNeverEndless)
{
    struct Case {
        CGSize tileSize;
        CGSize worldSize;
        CGSize grid;
    };
    // At the scale of 5 the first row gives 1000 x 5 / 250 = 20 columns and 500 x 5 / 125 = 20
    // rows. A zero tile size empties only its own axis, as in { 250, 0 }, and a NaN or negative
    // world size must give 0, not a wild count.
    const Case cases[] = {
        { { 250, 125 }, { 1000, 500 }, { 20, 20 } },
        { { 300, 200 }, { 1000, 100 }, { 17, 3 } }, // ceil(16.7), ceil(2.5)
        { { 0, 0 }, { 1000, 500 }, { 0, 0 } }, // the render layer's layer until a game gives a size
        { { 250, 0 }, { 1000, 500 }, { 20, 0 } },
        { { 250, 125 }, { NAN, -500 }, { 0, 0 } },
    };
    for (const Case& c : cases) {
        auto background = makeRef<LGBackgroundTileLayer>();
        background->init();
        background->setTileSize(c.tileSize);
        background->setGridDimensionsWithWorldSize(c.worldSize);
        EXPECT_EQ(background->gridDimensions(), c.grid) << c.tileSize.width << " " << c.worldSize.width;
    }
}

TEST_F(LGBackgroundTileLayerTest, WorldSizesTheGrids)
{
    auto world = worldtest::makeIsoWorld(); // 10 x 10 cells of 50 x 25 points
    auto background = makeRef<LGBackgroundTileLayer>();
    background->initWithWorld_tileSize(world.get(), CGSizeMake(125, 62.5f));
    EXPECT_EQ(background->gridDimensions(), CGSizeMake(20, 20)) << "ceil(10 x 50 x 5 / 125)";

    world->setDimensions(CGSizeMake(12, 11));
    background->resizeWithWorld(world.get());
    // 12 x 50 x 5 / 125 = 24 columns and 11 x 25 x 5 / 62.5 = 22 rows.
    EXPECT_EQ(background->tileLayer().gridDimensions(), CGSizeMake(24, 22));
    EXPECT_EQ(background->tileLayer().contentSize(), CGSizeMake(24 * 125, 22 * 62.5f));
    background->resizeWithWorld(nullptr);
    EXPECT_EQ(background->tileLayer().gridDimensions(), CGSizeZero);

    auto none = makeRef<LGBackgroundTileLayer>();
    none->initWithWorld_tileSize(nullptr, CGSizeMake(125, 62.5f));
    EXPECT_EQ(none->gridDimensions(), CGSizeZero);

    // The world's own grid, placed as the world places its cells.
    auto tiles = makeRef<LGTileLayer>();
    ASSERT_TRUE(tiles->initWithWorld_texture_frames(world.get(), nullptr, {}));
    EXPECT_EQ(tiles->tileSize(), CGSizeMake(50, 25));
    EXPECT_EQ(tiles->gridDimensions(), CGSizeMake(12, 11));
    EXPECT_FALSE(tiles->drawOpaque());
    EXPECT_EQ(tiles->positionAt(ccp(3, 4)), world->worldPointFromGridPoint(ccp(3, 4)));
    world->stopSimulation();
}

TEST_F(LGBackgroundTileLayerTest, PassesQuestionsOnInItsOwnNameAndRebuildsOnResize)
{
    auto texture = stripTexture();
    auto background = makeRef<LGBackgroundTileLayer>();
    background->initWithTileSize_gridDimensions_texture_frames_coordConverter_shaderKey(
        CGSizeMake(16, 8), CGSizeMake(2, 2), texture, stripFrames(texture), nullptr, "ground");
    background->setContentSize(CGSizeMake(32, 32));
    auto source = makeRef<TileSource>();
    // In the 2 x 2 grid, (1, 1) has index 1 x 2 + 1 = 3. (2, 2) lies outside it, so its name goes
    // unused until the grid grows to 3 x 3.
    source->names = { { { 0, 0 }, "red" }, { { 1, 1 }, "green" }, { { 2, 2 }, "white" } };
    background->setDataSource(source.get());

    background->onEnter();
    LGTileLayer& tiles = background->tileLayer();
    EXPECT_EQ(tiles.contentSize(), CGSizeMake(32, 16));
    // The offset centres 32 x 16 points of tiles in a 32 x 32 layer: (32 - 32) / 2 = 0 and (32 -
    // 16) / 2 = 8.
    EXPECT_EQ(background->worldOffset(), ccp(0, 8));
    ASSERT_EQ(source->asked.size(), 4u);
    for (const LGTileLayerProtocol* layer : source->askedLayers)
        EXPECT_EQ(layer, background.get());
    ASSERT_EQ(source->configured.size(), 2u);
    for (const TileSource::Configured& c : source->configured)
        EXPECT_EQ(c.layer, background.get());
    EXPECT_EQ(tiles.atlasIndexArray(), (std::vector<uint32_t> { 0, 3 }));

    // The ground drawn in the layer: cell (0, 0) at the converter's point plus the offset.
    clearFrame();
    background->visit();
    CGPoint red = background->coordConverter().worldPointFromGridPoint(ccp(0, 0));
    red = ccpAdd(red, background->worldOffset());
    EXPECT_EQ(pixel(uint32_t(red.x), uint32_t(red.y)), (std::array<uint8_t, 4> { 255, 0, 0, 255 }));

    // A world of 48 x 24 points at scale 0.5 needs 3 x 3 tiles.
    source->asked.clear();
    // Set before the resize, which works the grid out from it: 96 x 0.5 / 16 = 3 columns, where
    // the scale of 5 would give 30.
    background->setBackgroundLayerToWorldScale(0.5f);
    background->resizeWithWorldBoundsSize(CGSizeMake(96, 48));
    EXPECT_EQ(background->gridDimensions(), CGSizeMake(3, 3));
    EXPECT_EQ(tiles.gridDimensions(), CGSizeMake(3, 3));
    EXPECT_EQ(tiles.contentSize(), CGSizeMake(48, 24));
    // The resize centres again, and tiles wider than the layer give a negative offset: (32 - 48) /
    // 2 = -8, (32 - 24) / 2 = 4.
    EXPECT_EQ(background->worldOffset(), ccp(-8, 4));
    EXPECT_EQ(source->asked.size(), 9u);
    // With three columns (1, 1) moves from index 3 to 4, and (2, 2) now has a place at 8.
    EXPECT_EQ(tiles.atlasIndexArray(), (std::vector<uint32_t> { 0, 4, 8 }));
    expectAtlasConsistent(tiles);
    background->onExit();
}

} // namespace
