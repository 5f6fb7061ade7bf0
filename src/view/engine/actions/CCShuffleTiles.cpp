/*
 * Moves tiles from their own places towards shuffled ones. Start gets a tile order for the seed
 * and turns it into an offset in whole tiles for each tile; updates scale that offset by t and
 * write the moved corners to the grid. The records are filled and read in the same walk order,
 * which is what pairs a tile with its record.
 */
#include "view/engine/actions/CCShuffleTiles.h"

#include "view/engine/actions/ccGridEffects.h"

Ref<CCShuffleTiles> CCShuffleTiles::actionWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration)
{
    Ref<CCShuffleTiles> action = makeRef<CCShuffleTiles>();
    action->initWithSeed_grid_duration(seed, size, duration);
    return action;
}

void CCShuffleTiles::initWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_seed = seed;
}

Ref<CCAction> CCShuffleTiles::copyWithZone() const
{
    return actionWithSeed_grid_duration(m_seed, m_gridSize, m_duration);
}

void CCShuffleTiles::shuffle_count(std::vector<int32_t>& array, uint32_t count)
{
    ccShuffleTileNumbers(array, count);
}

ccGridSize CCShuffleTiles::getDelta(ccGridSize pos) const
{
    // Tiles are numbered with y running fastest. With 4 rows, place (1, 2) is entry 6; if that
    // holds 9, the goal is (2, 1) and the delta (1, -1).
    int32_t n = m_tilesOrder[size_t(pos.x) * size_t(m_gridSize.y) + size_t(pos.y)];
    return ccg(n / m_gridSize.y - pos.x, n % m_gridSize.y - pos.y);
}

void CCShuffleTiles::placeTile_tile(ccGridSize pos, const ccShuffleTile& tile)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    ccQuad3 q = grid->originalTile(pos);
    CGPoint step = grid->step();
    // Tiles times step, cut towards zero: 0.3 of a step of 32 is 9.6 and moves by 9.
    ccMoveTileCorners(q, float(int32_t(tile.position.x * step.x)), float(int32_t(tile.position.y * step.y)));
    grid->setTile_coords(pos, q);
}

void CCShuffleTiles::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    m_tilesCount = uint32_t(m_gridSize.x) * uint32_t(m_gridSize.y);
    // Must be ready before the loop below, as getDelta reads it.
    m_tilesOrder = ccShuffledTileOrder(m_seed, m_tilesCount);
    m_tiles.clear();
    m_tiles.reserve(m_tilesCount);
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        CGPoint place = ccp(float(pos.x), float(pos.y));
        m_tiles.push_back({ place, place, getDelta(pos) });
    });
}

void CCShuffleTiles::update(ccTime t)
{
    size_t k = 0;
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        ccShuffleTile& tile = m_tiles[k++];
        // From here on position is the offset from the tile's own place, not the place stored at
        // start.
        tile.position = ccp(t * float(tile.delta.x), t * float(tile.delta.y));
        placeTile_tile(pos, tile);
    });
}
