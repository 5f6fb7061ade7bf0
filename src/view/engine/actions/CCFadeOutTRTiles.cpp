/*
 * Each update scores every tile with testFunc_time, then hides, shrinks or restores it by that
 * score. Tiles are rebuilt from their original shape, so shrinking does not add up between frames.
 */
#include "view/engine/actions/CCFadeOutTRTiles.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

float CCFadeOutTRTiles::testFunc_time(ccGridSize pos, ccTime t) const
{
    float n = float(m_gridSize.x) * t + float(m_gridSize.y) * t;
    // At progress 0 nothing has faded yet, and the division below would fail.
    if (n == 0)
        return 1;
    // On a 4 x 4 grid at t 0.5, n is 4: tile (1, 1) scores 0.0156 and tile (2, 2) stays whole at
    // 1.
    return powf(float(pos.x + pos.y) / n, 6);
}

void CCFadeOutTRTiles::turnOnTile(ccGridSize pos)
{
    setTile_coords(pos, originalTile(pos));
}

void CCFadeOutTRTiles::turnOffTile(ccGridSize pos)
{
    setTile_coords(pos, ccQuad3 {});
}

void CCFadeOutTRTiles::transformTile_distance(ccGridSize pos, float distance)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    ccQuad3 q = grid->originalTile(pos);
    CGPoint step = grid->step();
    // Distance 0.5 moves each edge inwards by a quarter of a step.
    float s = 1 - distance;
    float dx = step.x / 2 * s, dy = step.y / 2 * s;
    q.bl.x += dx;
    q.bl.y += dy;
    q.br.x -= dx;
    q.br.y += dy;
    q.tl.x += dx;
    q.tl.y -= dy;
    q.tr.x -= dx;
    q.tr.y -= dy;
    grid->setTile_coords(pos, q);
}

void CCFadeOutTRTiles::update(ccTime t)
{
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        float distance = testFunc_time(pos, t);
        if (distance == 0)
            turnOffTile(pos);
        else if (distance < 1)
            transformTile_distance(pos, distance);
        else
            turnOnTile(pos);
    });
}
