// The world tile layer: reloads from its data source, single-tile edits that keep
// atlas, index array, names and child sprites in step, cells outside the grid,
// and the pixels of a small isometric ground.

#include "view/world/tiles/LGTileLayer.h"

#include "TileLayerSupport.h"
#include "view/engine/sprites/CCSpriteFrameCache.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using tiletest::expectAtlasConsistent;
using tiletest::stripFrames;
using tiletest::stripTexture;
using tiletest::TileSource;

// Builds small tile layers over a recording TileSource, changes them by reload, single edits or
// resize, and after a change compares the atlas with the names through expectAtlasConsistent. A
// cell is known by its index, row x columns + column, and the polygons lie in the atlas in
// ascending index order, so an insert or removal shifts the slots behind it. A tile is only a
// polygon until spriteAtTileCoordinate is asked for it; from then on a child sprite, tagged with
// the index, owns that slot and has to follow the shifts. The last test reads pixels back to show
// that the polygons also draw as expected.
class LGTileLayerTest : public worldtest::WorldGLTest<32> {
protected:
    // Diamonds of 16 x 8 points; with a 2 x 2 grid the cells' centres are
    // (0,0) (16,12), (1,0) (24,8), (0,1) (8,8) and (1,1) (16,4).
    Ref<LGTileLayer> makeLayer(CGSize grid, const Ref<CCTexture2D>& texture, bool opaque = true)
    {
        // The frames are cut from m_texture even when the texture argument is null, so a layer can
        // be made that has to take its texture from them.
        auto layer = LGTileLayer::layerWithTileSize_gridDimensions_texture_frames_coordConverter_spriteClass_drawOpaque(
            CGSizeMake(16, 8), grid, texture, stripFrames(m_texture), nullptr, nullptr, opaque);
        EXPECT_TRUE(layer);
        layer->setDataSource(m_source.get());
        return layer;
    }
    void drawLayer(LGTileLayer& layer)
    {
        clearFrame();
        layer.visit();
    }

    Ref<CCTexture2D> m_texture = stripTexture();
    // Handed to the layers as a plain pointer; as a fixture member it outlives the layers made
    // inside a test body.
    Ref<TileSource> m_source = makeRef<TileSource>();
};

TEST_F(LGTileLayerTest, ReloadAsksEveryCellOnceAndBuildsOnlyNamedTiles)
{
    auto layer = makeLayer(CGSizeMake(3, 2), m_texture);
    // With three columns the indexes are 2, 3, 4 and 5. Index 4 has an empty name, which counts as
    // no tile, so it is missing from the index array and is not configured.
    m_source->names = { { { 2, 0 }, "red" }, { { 0, 1 }, "green" }, { { 1, 1 }, "" }, { { 2, 1 }, "white" } };
    layer->reloadTiles();

    ASSERT_EQ(m_source->asked.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(m_source->asked[i], ccp(float(i % 3), float(i / 3))) << "row by row, columns within";
        EXPECT_EQ(m_source->askedLayers[i], layer.get());
    }
    EXPECT_EQ(layer->atlasIndexArray(), (std::vector<uint32_t> { 2, 3, 5 }));
    expectAtlasConsistent(*layer);
    EXPECT_EQ(layer->children() ? layer->children()->count() : 0u, 0u) << "drawing-only tiles have no node";

    ASSERT_EQ(m_source->configured.size(), 3u);
    // The source copied these values during the call, so they show that a tile is already anchored
    // and placed when the source gets to configure it.
    for (const TileSource::Configured& c : m_source->configured) {
        EXPECT_EQ(c.layer, layer.get());
        EXPECT_EQ(c.anchor, ccp(0.5f, 0.5f));
        EXPECT_EQ(c.vertexZ, 0.0f);
        EXPECT_EQ(c.position, layer->positionAt(c.cell));
    }

    // No grid: nothing asked, nothing built.
    auto empty = makeLayer(CGSizeZero, m_texture);
    // Both layers share m_source, so the record of the first reload has to go before the empty one
    // is checked.
    m_source->asked.clear();
    empty->reloadTiles();
    EXPECT_TRUE(m_source->asked.empty());
    EXPECT_EQ(empty->textureAtlas()->totalPolygons(), 0u);
}

TEST_F(LGTileLayerTest, SingleTileEditsKeepAtlasAndChildSpritesInStep)
{
    auto layer = makeLayer(CGSizeMake(4, 3), m_texture);
    m_source->names = { { { 0, 0 }, "red" }, { { 3, 0 }, "red" }, { { 2, 1 }, "green" }, { { 1, 2 }, "white" } };
    layer->reloadTiles(); // indexes 0, 3, 6, 9
    expectAtlasConsistent(*layer);

    LGSprite* late = layer->spriteAtTileCoordinate(ccp(1, 2));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(layer->spriteAtTileCoordinate(ccp(1, 2)), late) << "one child per tile";
    EXPECT_EQ(layer->textureAtlas()->totalPolygons(), 4u) << "the child takes over the tile's polygon";
    EXPECT_EQ(late->atlasIndex(), 3u);
    EXPECT_EQ(layer->spriteAtTileCoordinate(ccp(1, 0)), nullptr) << "empty cell";
    expectAtlasConsistent(*layer);

    struct Step {
        const char* what;
        std::string name;
        CGPoint cell;
        uint32_t polygons;
    };
    // The child's tile has index 9 and begins in slot 3. Inserting index 5 moves it to slot 4 and
    // index 1 to slot 5; removing index 0 brings it back to 4, and appending 11 leaves it there.
    // Renames and repeated names keep the polygon count.
    const Step steps[] = {
        { "insert before the child", "green", ccp(1, 1), 5 },
        { "insert first", "white", ccp(1, 0), 6 },
        { "the same name again", "white", ccp(1, 0), 6 },
        { "rename a drawing-only tile", "red", ccp(2, 1), 6 },
        { "rename the child's tile", "green", ccp(1, 2), 6 },
        { "empty name removes", "", ccp(0, 0), 5 },
        { "append after everything", "red", ccp(3, 2), 6 },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        layer->setTileNamed_atPoint(step.name, step.cell);
        EXPECT_EQ(layer->textureAtlas()->totalPolygons(), step.polygons);
        expectAtlasConsistent(*layer);
    }
    EXPECT_EQ(layer->tiles().at(9), "green");
    EXPECT_EQ(late->textureRect(), CGRectMake(16, 0, 16, 8)) << "the child shows the new frame";

    // Removing: an empty cell, a drawing-only tile before the child, the child's tile.
    layer->removeTileAt(ccp(0, 0));
    layer->removeTileAt(ccp(2, 1));
    // Cell (0, 0) was emptied by the steps above, so only index 6 goes. The indexes left are 1, 3,
    // 5, 9 and 11, which puts the child's 9 in slot 3.
    EXPECT_EQ(late->atlasIndex(), 3u);
    expectAtlasConsistent(*layer);
    // Keeps the sprite alive after the layer drops it, so that its parent can still be read.
    Ref<LGSprite> held(late);
    layer->removeTileAt(ccp(1, 2));
    EXPECT_EQ(held->parent(), nullptr);
    EXPECT_EQ(layer->textureAtlas()->totalPolygons(), 4u);
    expectAtlasConsistent(*layer);
}

TEST_F(LGTileLayerTest, ReloadForgetsNamesOfCellsTheSourceNowLeavesEmpty)
{
    auto layer = makeLayer(CGSizeMake(3, 2), m_texture);
    m_source->names = { { { 1, 0 }, "red" }, { { 2, 1 }, "green" } };
    layer->reloadTiles();
    m_source->names = { { { 2, 1 }, "green" } };
    layer->reloadTiles();
    // Index 1 is cell (1, 0). A name left behind here would have no polygon, and the index array
    // would no longer match the names.
    EXPECT_FALSE(layer->tiles().contains(1));
    expectAtlasConsistent(*layer);

    // The cell emptied by the reload takes a tile again, and gives it up again.
    layer->setTileNamed_atPoint("red", ccp(1, 0));
    EXPECT_EQ(layer->textureAtlas()->totalPolygons(), 2u);
    expectAtlasConsistent(*layer);
    layer->setTileNamed_atPoint("white", ccp(1, 0));
    expectAtlasConsistent(*layer);
    layer->removeTileAt(ccp(1, 0));
    expectAtlasConsistent(*layer);

    // After a resize an index names another cell: (2, 1) was 5, (1, 2) is 5 now.
    m_source->names.clear();
    layer->resizeWithDimensions(CGSizeMake(2, 3));
    EXPECT_TRUE(layer->tiles().empty());
    layer->setTileNamed_atPoint("red", ccp(1, 2));
    // The tag is the cell's index in the new grid: 2 x 2 + 1 = 5.
    EXPECT_EQ(layer->spriteAtTileCoordinate(ccp(1, 2))->tag(), 5);
    expectAtlasConsistent(*layer);
}

TEST_F(LGTileLayerTest, CellsOutsideTheGridAreRefused)
{
    auto layer = makeLayer(CGSizeMake(3, 2), m_texture);
    m_source->names = { { { 0, 1 }, "green" } };
    layer->reloadTiles();
    // Column 3 of row 0 would be index 3, the index of (0, 1).
    for (CGPoint outside : { ccp(3, 0), ccp(-1, 1), ccp(0, 2), ccp(0.5f, 0), ccp(NAN, 0) }) {
        layer->setTileNamed_atPoint("red", outside);
        EXPECT_EQ(layer->spriteAtTileCoordinate(outside), nullptr);
        layer->removeTileAt(outside);
    }
    EXPECT_EQ(layer->tiles().size(), 1u);
    EXPECT_EQ(layer->tiles().at(3), "green");
    expectAtlasConsistent(*layer);
}

TEST_F(LGTileLayerTest, MissingFrameBuildsAnEmptyTileWithoutStopping)
{
    // The name is then in neither the layer's frames nor the shared cache.
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFrames();
    auto layer = makeLayer(CGSizeMake(2, 1), m_texture);
    layer->setTileNamed_atPoint("no such tile", ccp(1, 0));
    EXPECT_EQ(layer->textureAtlas()->totalPolygons(), 1u);
    // The tile keeps its slot and its place in the grid but shows an empty part of the texture.
    EXPECT_EQ(layer->spriteAtTileCoordinate(ccp(1, 0))->textureRect(), CGRectZero);
    expectAtlasConsistent(*layer);
}

TEST_F(LGTileLayerTest, ChildSpritesOutliveTheirLayerDetached)
{
    Ref<LGSprite> kept;
    {
        auto layer = makeLayer(CGSizeMake(2, 2), m_texture);
        layer->setTileNamed_atPoint("red", ccp(1, 1));
        kept = Ref<LGSprite>(layer->spriteAtTileCoordinate(ccp(1, 1)));
    }
    // The layer ended with the block while kept still holds the sprite, so the sprite must no
    // longer point at the layer or its atlas.
    EXPECT_EQ(kept->batchNode(), nullptr);
    EXPECT_EQ(kept->textureAtlas(), nullptr);
}

TEST_F(LGTileLayerTest, DrawsTheGroundInOneCall)
{
    // Made without a texture: the frames' texture becomes the layer's.
    auto layer = makeLayer(CGSizeMake(2, 2), nullptr);
    // The tint multiplies the texture's colour, so the white strip turns pure blue where the red
    // one would turn black.
    m_source->names = { { { 0, 0 }, "white" }, { { 1, 0 }, "red" }, { { 1, 1 }, "green" } };
    m_source->tintCell = { 0, 0 }; // tinted blue; the tiles written after it are not
    layer->reloadTiles();
    EXPECT_EQ(layer->texture(), m_texture.get());

    // The counter is a running total, so only the difference across the draw counts.
    uint64_t calls = LGTextureAtlas::drawCallCount();
    drawLayer(*layer);
    EXPECT_EQ(LGTextureAtlas::drawCallCount() - calls, 1u);
    using Pixel = std::array<uint8_t, 4>;
    EXPECT_EQ(pixel(16, 12), (Pixel { 0, 0, 255, 255 }));
    EXPECT_EQ(pixel(24, 8), (Pixel { 255, 0, 0, 255 }));
    EXPECT_EQ(pixel(8, 8), (Pixel { 0, 0, 0, 255 }));
    EXPECT_EQ(pixel(16, 4), (Pixel { 0, 255, 0, 255 }));
    // The box spans x 8 to 24 and y 0 to 8 around (16, 4). The middle of this pixel is 6.5 / 8 +
    // 2.5 / 4 = 1.44 half-diagonals out, beyond the diamond's edge at 1.
    EXPECT_EQ(pixel(9, 1), (Pixel { 0, 0, 0, 255 })) << "in the box of tile (1, 1), outside its diamond";

    // Edits show on the next frame; a child sprite draws in its tile's slot.
    layer->setTileNamed_atPoint("red", ccp(0, 1));
    layer->removeTileAt(ccp(1, 0));
    // Asking for the sprite turns tile (1, 1) into a child, so the rename that follows has to
    // reach the screen through it.
    ASSERT_NE(layer->spriteAtTileCoordinate(ccp(1, 1)), nullptr);
    layer->setTileNamed_atPoint("white", ccp(1, 1));
    drawLayer(*layer);
    EXPECT_EQ(pixel(8, 8), (Pixel { 255, 0, 0, 255 }));
    EXPECT_EQ(pixel(24, 8), (Pixel { 0, 0, 0, 255 }));
    EXPECT_EQ(pixel(16, 4), (Pixel { 255, 255, 255, 255 }));
    EXPECT_EQ(pixel(16, 12), (Pixel { 0, 0, 255, 255 }));
}

} // namespace
