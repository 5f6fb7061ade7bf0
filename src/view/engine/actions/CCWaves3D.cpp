/*
 * Lifts and lowers mesh vertices along z by a sine that runs diagonally across the mesh and
 * advances with time. Each update works from the original vertices.
 */
#include "view/engine/actions/CCWaves3D.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCWaves3D> CCWaves3D::actionWithWaves_amplitude_grid_duration(
    int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCWaves3D> action = makeRef<CCWaves3D>();
    action->initWithWaves_amplitude_grid_duration(waves, amplitude, size, duration);
    return action;
}

void CCWaves3D::initWithWaves_amplitude_grid_duration(int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_waves = waves;
    m_amplitude = amplitude;
    // Copies pass through here too, so a copy starts at the full rate.
    m_amplitudeRate = 1;
}

Ref<CCAction> CCWaves3D::copyWithZone() const
{
    return actionWithWaves_amplitude_grid_duration(m_waves, m_amplitude, m_gridSize, m_duration);
}

void CCWaves3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float w = 2 * kGridEffectPi * t * float(m_waves);
    float a = m_amplitude * m_amplitudeRate;
    // Vertices with equal x + y get the same lift. Crests are about 628 apart in that sum, since 2
    // pi / 0.01 is 628.
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) { v.z += sinf(w + (v.x + v.y) * 0.01f) * a; });
}
