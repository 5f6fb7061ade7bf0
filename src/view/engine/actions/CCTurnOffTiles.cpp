/*
 * Blanks a growing share of the tiles in a shuffled order. Start counts the tiles and draws the
 * order; each update then sets every tile again, so the picture follows t even when it runs
 * backwards.
 */
#include "view/engine/actions/CCTurnOffTiles.h"

#include "view/engine/actions/ccGridEffects.h"

Ref<CCTurnOffTiles> CCTurnOffTiles::actionWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration)
{
    Ref<CCTurnOffTiles> action = makeRef<CCTurnOffTiles>();
    action->initWithSeed_grid_duration(seed, size, duration);
    return action;
}

void CCTurnOffTiles::initWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_seed = seed;
}

Ref<CCAction> CCTurnOffTiles::copyWithZone() const
{
    return actionWithSeed_grid_duration(m_seed, m_gridSize, m_duration);
}

void CCTurnOffTiles::startWithTarget(CCNode* target)
{
    CCTiledGrid3DAction::startWithTarget(target);
    m_tilesCount = uint32_t(m_gridSize.x) * uint32_t(m_gridSize.y);
    // Uses the count set just above. Seed -1 continues the current random sequence; another seed
    // restarts it, so the order repeats.
    m_tilesOrder = ccShuffledTileOrder(m_seed, m_tilesCount);
}

void CCTurnOffTiles::shuffle_count(std::vector<int32_t>& array, uint32_t count)
{
    ccShuffleTileNumbers(array, count);
}

void CCTurnOffTiles::turnOnTile(ccGridSize pos)
{
    setTile_coords(pos, originalTile(pos));
}

void CCTurnOffTiles::turnOffTile(ccGridSize pos)
{
    // A quad of zeros shrinks the tile to a point, so nothing of it shows.
    setTile_coords(pos, ccQuad3 {});
}

void CCTurnOffTiles::update(ccTime t)
{
    // Rounds down: of 12 tiles, t = 0.99 turns off 11.
    auto off = uint32_t(t * float(m_tilesCount));
    for (uint32_t k = 0; k < m_tilesCount; ++k) {
        int32_t n = m_tilesOrder[k];
        // Numbers run along y first: in a 4 by 3 grid, tile 7 is column 2, row 1.
        ccGridSize pos = ccg(n / m_gridSize.y, n % m_gridSize.y);
        if (k < off)
            turnOffTile(pos);
        else
            turnOnTile(pos);
    }
}
