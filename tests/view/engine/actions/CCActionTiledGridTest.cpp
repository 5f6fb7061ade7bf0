/*
 * Runs the tile effects on a bare node and checks where the corners of single tiles end up. The
 * tests build an action for a small grid, start it on the fixture's node, apply one or two
 * progress values by hand and then read the tiled grid which the action has put on the node. Tiles
 * are compared with their originals or with positions worked out from a 960 x 640 window. The node
 * is shared within a test, so a grid has to be read after the start of the action under test.
 */
#include "support/GridTestSupport.h"
#include "view/engine/actions/CCFadeOutBLTiles.h"
#include "view/engine/actions/CCFadeOutDownTiles.h"
#include "view/engine/actions/CCFadeOutTRTiles.h"
#include "view/engine/actions/CCFadeOutUpTiles.h"
#include "view/engine/actions/CCJumpTiles3D.h"
#include "view/engine/actions/CCShakyTiles3D.h"
#include "view/engine/actions/CCShatteredTiles3D.h"
#include "view/engine/actions/CCShuffleTiles.h"
#include "view/engine/actions/CCSplitCols.h"
#include "view/engine/actions/CCSplitRows.h"
#include "view/engine/actions/CCTiledGrid3DAction.h"
#include "view/engine/actions/CCTurnOffTiles.h"
#include "view/engine/actions/CCWavesTiles3D.h"

#include "platform/foundation/Random.h"
#include <cstdlib>

namespace {

class Engine_TileEffects : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        node = CCNode::node();
    }
    void TearDown() override
    {
        // The fixture's reference goes first, so the node is let go while what GridTest has set up
        // is still in place.
        node = nullptr;
        GridTest::TearDown();
    }
    // Starting comes before the update because it is the start that gives the node its grid. The
    // cast holds for tiled actions alone, and the reference is to the grid the node has at this
    // moment, so fetch it anew after starting another action.
    CCTiledGrid3D& startAt(CCTiledGrid3DAction& action, float t)
    {
        action.startWithTarget(node.get());
        action.update(t);
        return *static_cast<CCTiledGrid3D*>(node->grid());
    }
    // A tile that is off has its corners folded onto the origin. Looking at bl alone would not do:
    // tile (0, 0) has its bl at the origin even when it is whole, and just its tr tells the two
    // states apart.
    static bool isOff(const ccQuad3& q) { return q.bl.x == 0 && q.tr.x == 0 && q.bl.y == 0 && q.tr.y == 0; }
    static bool isWhole(CCTiledGrid3D& grid, ccGridSize pos)
    {
        // Two opposite corners settle position and size in the plane; z is not compared.
        ccQuad3 q = grid.tile(pos), o = grid.originalTile(pos);
        return q.bl.x == o.bl.x && q.bl.y == o.bl.y && q.tr.x == o.tr.x && q.tr.y == o.tr.y;
    }
    Ref<CCNode> node;
};

} // namespace

TEST_F(Engine_TileEffects, ShuffleRepeatsWithItsSeedAndMovesWholePixels)
{
    // Two separate actions with the same seed must work out the same order, each one at its own
    // start.
    Ref<CCShuffleTiles> a = CCShuffleTiles::actionWithSeed_grid_duration(7, ccg(4, 3), 1);
    Ref<CCShuffleTiles> b = CCShuffleTiles::actionWithSeed_grid_duration(7, ccg(4, 3), 1);
    a->startWithTarget(node.get());
    std::vector<int32_t> first = a->tilesOrder();
    b->startWithTarget(node.get());
    EXPECT_EQ(b->tilesOrder(), first);
    // Sorted, the order must be 0 to 11 without gaps or repeats: 4 x 3 tiles, each place used
    // once, so no two tiles land on the same spot.
    std::vector<int32_t> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int32_t> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));

    // At t = 1 every tile sits on the place its order names.
    b->update(1);
    auto& grid = *static_cast<CCTiledGrid3D*>(node->grid());
    // Tiles are numbered column by column, x * 3 + y, so tile (1, 2) is entry 5. The place read
    // there is split the same way: 7, for instance, would be column 7 / 3 = 2 and row 7 % 3 = 1.
    int32_t n = first[1 * 3 + 2]; // tile (1, 2)
    // Within a pixel of it: a tile moves by whole pixels and the rows are 213.3 pixels high.
    EXPECT_NEAR(grid.tile(ccg(1, 2)).bl.x, grid.originalTile(ccg(n / 3, n % 3)).bl.x, 1);
    EXPECT_NEAR(grid.tile(ccg(1, 2)).bl.y, grid.originalTile(ccg(n / 3, n % 3)).bl.y, 1);

    // 0.65 of a 10-pixel step moves 6 pixels, not 6.5.
    grid.setStep(ccp(10, 10));
    // In y, 0.6 of 10 is 6 already, so both axes move by 6. The bl.x of tile (0, 0) starts at 0,
    // which is why 6 is expected there without adding the original.
    b->placeTile_tile(ccg(0, 0), ccShuffleTile { ccp(0.65f, 0.6f), ccp(0, 0), ccg(1, 1) });
    EXPECT_FLOAT_EQ(grid.tile(ccg(0, 0)).bl.x, 6);
    EXPECT_FLOAT_EQ(grid.tile(ccg(0, 0)).tr.y, grid.originalTile(ccg(0, 0)).tr.y + 6);
}

TEST_F(Engine_TileEffects, OneTileShuffleDrawsOneNumberAndStaysPut)
{
    platform::Random::seed(99);
    // The comma runs both draws in order and keeps the second, which is the number due after
    // exactly one draw from seed 99.
    int expectedNext = (platform::Random::nextInt31(), platform::Random::nextInt31());
    platform::Random::seed(99);
    // Seed -1 leaves the generator as it was seeded above. Had the action seeded it again, or
    // drawn twice or not at all, the next number would differ from the expected one.
    Ref<CCShuffleTiles> shuffle = CCShuffleTiles::actionWithSeed_grid_duration(-1, ccg(1, 1), 1);
    CCTiledGrid3D& grid = startAt(*shuffle, 1);
    EXPECT_EQ(platform::Random::nextInt31(), expectedNext);
    EXPECT_TRUE(isWhole(grid, ccg(0, 0)));
}

TEST_F(Engine_TileEffects, TurnOffTilesTurnsOffItsShareOfTilesInASeededOrder)
{
    Ref<CCTurnOffTiles> a = CCTurnOffTiles::actionWithSize_duration(ccg(5, 2), 1);
    // Half the progress turns off half of the 5 x 2 tiles, 5 of 10; which ones depends on the
    // order, so they are counted and not named.
    CCTiledGrid3D& grid = startAt(*a, 0.5f);
    int off = 0;
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 2; ++j)
            off += isOff(grid.tile(ccg(i, j)));
    EXPECT_EQ(off, 5);
    a->update(1);
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 2; ++j)
            EXPECT_TRUE(isOff(grid.tile(ccg(i, j))));
    Ref<CCTurnOffTiles> b = CCTurnOffTiles::actionWithSeed_grid_duration(0, ccg(5, 2), 1);
    b->startWithTarget(node.get());
    EXPECT_EQ(b->tilesOrder(), a->tilesOrder()) << "made by size, the seed is 0";
}

TEST_F(Engine_TileEffects, FadeOutsTurnTilesOffFromTheirStartingSide)
{
    // The other three effects fit into a reference to the TR action because they derive from it,
    // which lets one table hold them all.
    struct Case {
        const char* name;
        Ref<CCFadeOutTRTiles> action;
        float t;
        ccGridSize pos;
        enum { Whole, Off, Shrunk } expected;
    };
    // Each row builds its own action, so no case starts from the state another has left. All use 6
    // x 4 tiles, which makes (5, 3) the corner farthest from (0, 0).
    const Case cases[] = {
        { "TR at 0 shows all", CCFadeOutTRTiles::actionWithSize_duration(ccg(6, 4), 1), 0, ccg(0, 0), Case::Whole },
        { "TR turns (0, 0) off at once", CCFadeOutTRTiles::actionWithSize_duration(ccg(6, 4), 1), 0.01f, ccg(0, 0),
            Case::Off },
        { "TR only shrinks the far corner", CCFadeOutTRTiles::actionWithSize_duration(ccg(6, 4), 1), 1, ccg(5, 3),
            Case::Shrunk },
        { "BL keeps (0, 0) at the end", CCFadeOutBLTiles::actionWithSize_duration(ccg(6, 4), 1), 1, ccg(0, 0),
            Case::Whole },
        { "BL ends with the rest off", CCFadeOutBLTiles::actionWithSize_duration(ccg(6, 4), 1), 1, ccg(1, 0),
            Case::Off },
        { "Up turns row 0 off", CCFadeOutUpTiles::actionWithSize_duration(ccg(6, 4), 1), 0.01f, ccg(3, 0), Case::Off },
        { "Down keeps row 0", CCFadeOutDownTiles::actionWithSize_duration(ccg(6, 4), 1), 1, ccg(3, 0), Case::Whole },
    };
    for (const Case& c : cases) {
        CCTiledGrid3D& grid = startAt(*c.action, c.t);
        ccQuad3 q = grid.tile(c.pos);
        switch (c.expected) {
        case Case::Whole:
            EXPECT_TRUE(isWhole(grid, c.pos)) << c.name;
            break;
        case Case::Off:
            EXPECT_TRUE(isOff(q)) << c.name;
            break;
        case Case::Shrunk:
            // Partly shrunk means neither folded away nor untouched. The bl corner must also have
            // moved right, into the tile, so that a tile which has merely changed in some other
            // way does not pass.
            EXPECT_FALSE(isOff(q) || isWhole(grid, c.pos)) << c.name;
            EXPECT_GT(q.bl.x, grid.originalTile(c.pos).bl.x) << c.name;
            break;
        }
    }
}

TEST_F(Engine_TileEffects, SplitRowsSendsRowsAlternatelyByTheWindowWidth)
{
    Ref<CCSplitRows> split = CCSplitRows::actionWithRows_duration(3, 1);
    CCTiledGrid3D& grid = startAt(*split, 1);
    EXPECT_EQ(grid.gridSize(), ccg(1, 3));
    // At the end a row has moved by a full window width of 960: row 0 to the left, row 1 to the
    // right, row 2 to the left again. The right edge of row 2 therefore goes from 960 to 0.
    EXPECT_FLOAT_EQ(grid.tile(ccg(0, 0)).bl.x, -960);
    EXPECT_FLOAT_EQ(grid.tile(ccg(0, 1)).bl.x, 960);
    EXPECT_FLOAT_EQ(grid.tile(ccg(0, 2)).tr.x, 0);
    Ref<CCSplitCols> cols = CCSplitCols::actionWithCols_duration(3, 1);
    CCTiledGrid3D& colGrid = startAt(*cols, 0.5f);
    // Columns move by the window height; halfway through, column 1 is up by half of 640.
    EXPECT_FLOAT_EQ(colGrid.tile(ccg(1, 0)).bl.y, 320);
}

TEST_F(Engine_TileEffects, WavingTilesStayFlatAndJumpingNeighboursMoveOpposite)
{
    Ref<CCWavesTiles3D> waves = CCWavesTiles3D::actionWithWaves_amplitude_grid_duration(2, 30, ccg(8, 6), 1);
    CCTiledGrid3D& grid = startAt(*waves, 0.3f);
    for (int32_t i = 0; i < 8; ++i) {
        ccQuad3 q = grid.tile(ccg(i, 2));
        // Four equal z values mean that the tile rises as a flat plate instead of bending.
        EXPECT_TRUE(q.bl.z == q.br.z && q.bl.z == q.tl.z && q.bl.z == q.tr.z);
    }
    Ref<CCJumpTiles3D> jumps = CCJumpTiles3D::actionWithJumps_amplitude_grid_duration(1, 30, ccg(8, 6), 1);
    CCTiledGrid3D& jumping = startAt(*jumps, 0.25f);
    // A quarter of the way through the single jump a tile stands at the full amplitude of 30, and
    // its neighbour at the same distance on the other side. The tolerance covers float rounding.
    EXPECT_NEAR(jumping.tile(ccg(0, 0)).bl.z, 30, 1e-3f);
    EXPECT_NEAR(jumping.tile(ccg(1, 0)).bl.z, -30, 1e-3f);
}

TEST_F(Engine_TileEffects, ShatterHappensOnceAndWithoutARangeNotAtAll)
{
    Ref<CCShatteredTiles3D> shatter
        = CCShatteredTiles3D::actionWithRange_shatterZ_grid_duration(4, false, ccg(4, 4), 1);
    CCTiledGrid3D& grid = startAt(*shatter, 0.1f);
    // The first update has shattered the grid. Putting one tile back by hand makes a second
    // shatter visible, since that would displace it again.
    grid.setTile_coords(ccg(2, 2), grid.originalTile(ccg(2, 2)));
    shatter->update(0.5f);
    EXPECT_TRUE(isWhole(grid, ccg(2, 2))) << "later updates change nothing";
    // With a range of 0 there is no room for a random offset, so the tile keeps its original
    // corners.
    Ref<CCShakyTiles3D> still = CCShakyTiles3D::actionWithRange_shakeZ_grid_duration(0, true, ccg(4, 4), 1);
    CCTiledGrid3D& flat = startAt(*still, 0.5f);
    EXPECT_TRUE(isWhole(flat, ccg(1, 1)));
}
