/*
 * Moves the corners of the tiles at random on each update, without regard to the time value. Each
 * tile is fetched through originalTile, shaken and written back, so a frame doesn't build on the
 * corners the last one computed.
 */
#include "view/engine/actions/CCShakyTiles3D.h"

#include "view/engine/actions/ccGridEffects.h"

Ref<CCShakyTiles3D> CCShakyTiles3D::actionWithRange_shakeZ_grid_duration(
    int32_t range, bool shakeZ, ccGridSize size, ccTime duration)
{
    Ref<CCShakyTiles3D> action = makeRef<CCShakyTiles3D>();
    action->initWithRange_shakeZ_grid_duration(range, shakeZ, size, duration);
    return action;
}

void CCShakyTiles3D::initWithRange_shakeZ_grid_duration(int32_t range, bool shakeZ, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_randrange = range;
    m_shakeZ = shakeZ;
}

Ref<CCAction> CCShakyTiles3D::copyWithZone() const
{
    return actionWithRange_shakeZ_grid_duration(m_randrange, m_shakeZ, m_gridSize, m_duration);
}

void CCShakyTiles3D::update(ccTime)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid || m_randrange < 1) // no range: nothing to shake (and no remainder by zero)
        return;
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        // A local quad: the shaking changes only this, and the grid gets the result through
        // setTile_coords.
        ccQuad3 q = grid->originalTile(pos);
        ccShakeTileCorners(q, m_randrange, m_shakeZ);
        grid->setTile_coords(pos, q);
    });
}
