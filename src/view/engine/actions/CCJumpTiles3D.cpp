/*
 * Lifts and lowers whole tiles of a tiled grid along z. Each update starts from the original tiles
 * and adds one of two sine offsets, so nothing accumulates from frame to frame.
 */
#include "view/engine/actions/CCJumpTiles3D.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCJumpTiles3D> CCJumpTiles3D::actionWithJumps_amplitude_grid_duration(
    int32_t jumps, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCJumpTiles3D> action = makeRef<CCJumpTiles3D>();
    action->initWithJumps_amplitude_grid_duration(jumps, amplitude, size, duration);
    return action;
}

void CCJumpTiles3D::initWithJumps_amplitude_grid_duration(
    int32_t jumps, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_jumps = jumps;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
}

Ref<CCAction> CCJumpTiles3D::copyWithZone() const
{
    return actionWithJumps_amplitude_grid_duration(m_jumps, m_amplitude, m_gridSize, m_duration);
}

void CCJumpTiles3D::update(ccTime t)
{
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float strength = m_amplitude * m_amplitudeRate;
    float s1 = sinf(kGridEffectPi * t * float(m_jumps) * 2) * strength;
    // Half a period ahead of s1, so it is the negative of s1: with 1 jump, t = 0.25 gives s1 =
    // strength and s2 = -strength.
    float s2 = sinf(kGridEffectPi * (t * float(m_jumps) * 2 + 1)) * strength;
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        ccQuad3 q = grid->originalTile(pos);
        // An even coordinate sum takes s1, an odd one s2, as on a chessboard. All four corners get
        // the same dz, so a tile moves without tilting.
        float dz = (pos.x + pos.y) % 2 == 0 ? s1 : s2;
        q.bl.z += dz;
        q.br.z += dz;
        q.tl.z += dz;
        q.tr.z += dz;
        grid->setTile_coords(pos, q);
    });
}
