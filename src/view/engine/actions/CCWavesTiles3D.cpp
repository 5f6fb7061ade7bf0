/*
 * Moves separate tiles along z in a wave while each stays flat. A tile's height comes from its
 * original bottom left corner, so neighbours step apart instead of bending as a joined mesh does.
 */
#include "view/engine/actions/CCWavesTiles3D.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCWavesTiles3D> CCWavesTiles3D::actionWithWaves_amplitude_grid_duration(
    int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCWavesTiles3D> action = makeRef<CCWavesTiles3D>();
    action->initWithWaves_amplitude_grid_duration(waves, amplitude, size, duration);
    return action;
}

void CCWavesTiles3D::initWithWaves_amplitude_grid_duration(
    int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
}

Ref<CCAction> CCWavesTiles3D::copyWithZone() const
{
    return actionWithWaves_amplitude_grid_duration(m_waves, m_amplitude, m_gridSize, m_duration);
}

void CCWavesTiles3D::update(ccTime t)
{
    // Looked up once and used directly; the inherited tile methods would repeat the lookup and
    // cast for each tile.
    CCTiledGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float w = 2 * kGridEffectPi * t * float(m_waves);
    ccForEachTilePosition(m_gridSize, [&](ccGridSize pos) {
        ccQuad3 q = grid->originalTile(pos);
        // At t = 0 with amplitude 40 and rate 1, a corner at (100, 57) gives sin(1.57) * 40, about
        // 40.
        float z = sinf(w + (q.bl.x + q.bl.y) * 0.01f) * m_amplitude * m_amplitudeRate;
        q.bl.z = q.br.z = q.tl.z = q.tr.z = z;
        grid->setTile_coords(pos, q);
    });
}
