/*
 * Sways the inner vertices of a mesh grid in x and y on sine waves. Each update starts from the
 * original vertices, so displacements do not add up over frames.
 */
#include "view/engine/actions/CCLiquid.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCLiquid> CCLiquid::actionWithWaves_amplitude_grid_duration(
    int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCLiquid> action = makeRef<CCLiquid>();
    action->initWithWaves_amplitude_grid_duration(waves, amplitude, size, duration);
    return action;
}

void CCLiquid::initWithWaves_amplitude_grid_duration(int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
}

Ref<CCAction> CCLiquid::copyWithZone() const
{
    return actionWithWaves_amplitude_grid_duration(m_waves, m_amplitude, m_gridSize, m_duration);
}

void CCLiquid::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    // The phase passes through m_waves full periods as t goes from 0 to 1: with 2 waves, t = 0.25
    // gives pi.
    float w = 2 * kGridEffectPi * t * float(m_waves);
    float a = m_amplitude * m_amplitudeRate;
    // Border vertices are left out, so the edges of the picture stay in place: a 4 by 4 grid moves
    // 3 by 3 vertices.
    for (int32_t i = 1; i < m_gridSize.x; ++i) {
        for (int32_t j = 1; j < m_gridSize.y; ++j) {
            ccVertex3F v = grid->originalVertex(ccg(i, j));
            // The vertex's own coordinate shifts the phase, so the sway travels across the mesh.
            float dx = sinf(w + v.x * 0.01f) * a;
            float dy = sinf(w + v.y * 0.01f) * a;
            v.x += dx;
            v.y += dy;
            grid->setVertex_vertex(ccg(i, j), v);
        }
    }
}
