/*
 * Scores a tile by its row alone and closes it towards its horizontal middle line.
 */
#include "view/engine/actions/CCFadeOutUpTiles.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

float CCFadeOutUpTiles::testFunc_time(ccGridSize pos, ccTime t) const
{
    float n = float(m_gridSize.y) * t;
    if (n == 0)
        return 1;
    // With 4 rows at t 0.5, row 1 scores 0.0156 and row 2 is whole.
    return powf(float(pos.y) / n, 6);
}

void CCFadeOutUpTiles::transformTile_distance(ccGridSize pos, float distance)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    ccQuad3 q = grid->originalTile(pos);
    // The x edges stay put, so a row remains unbroken.
    float dy = grid->step().y / 2 * (1 - distance);
    q.bl.y += dy;
    q.br.y += dy;
    q.tl.y -= dy;
    q.tr.y -= dy;
    grid->setTile_coords(pos, q);
}
