/*
 * Shakes the tile corners a single time and writes nothing to the grid after that. The first
 * update that finds a grid does the work and sets a flag, and later updates return at once.
 */
#include "view/engine/actions/CCShatteredTiles3D.h"

#include "view/engine/actions/ccGridEffects.h"

Ref<CCShatteredTiles3D> CCShatteredTiles3D::actionWithRange_shatterZ_grid_duration(
    int32_t range, bool shatterZ, ccGridSize size, ccTime duration)
{
    Ref<CCShatteredTiles3D> action = makeRef<CCShatteredTiles3D>();
    action->initWithRange_shatterZ_grid_duration(range, shatterZ, size, duration);
    return action;
}

void CCShatteredTiles3D::initWithRange_shatterZ_grid_duration(
    int32_t range, bool shatterZ, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    // The flag is cleared here and not at start, so running the same object again does nothing,
    // while a copy, which goes through init, shatters anew.
    m_once = false;
    m_randrange = range;
    m_shatterZ = shatterZ;
}

Ref<CCAction> CCShatteredTiles3D::copyWithZone() const
{
    return actionWithRange_shatterZ_grid_duration(m_randrange, m_shatterZ, m_gridSize, m_duration);
}

void CCShatteredTiles3D::update(ccTime)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid || m_once)
        return;
    if (m_randrange >= 1) {
        ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
            ccQuad3 q = grid->originalTile(pos);
            ccShakeTileCorners(q, m_randrange, m_shatterZ);
            grid->setTile_coords(pos, q);
        });
    }
    // Set even if the range was below 1, but not while the grid is missing.
    m_once = true;
}
