/*
 * Ripples a mesh within its own plane by shifting vertices along x, y or both, by a sine of their
 * place and the time. Each update starts from the original vertices, so earlier ripples leave no
 * trace.
 */
#include "view/engine/actions/CCWaves.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCWaves> CCWaves::actionWithWaves_amplitude_horizontal_vertical_grid_duration(
    int32_t waves, float amplitude, bool horizontal, bool vertical, ccGridSize size, ccTime duration)
{
    Ref<CCWaves> action = makeRef<CCWaves>();
    action->initWithWaves_amplitude_horizontal_vertical_grid_duration(
        waves, amplitude, horizontal, vertical, size, duration);
    return action;
}

void CCWaves::initWithWaves_amplitude_horizontal_vertical_grid_duration(
    int32_t waves, float amplitude, bool horizontal, bool vertical, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
    m_horizontal = horizontal;
    m_vertical = vertical;
}

Ref<CCAction> CCWaves::copyWithZone() const
{
    return actionWithWaves_amplitude_horizontal_vertical_grid_duration(
        m_waves, m_amplitude, m_horizontal, m_vertical, m_gridSize, m_duration);
}

void CCWaves::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    // Adds one full turn per wave over the duration. The shape at t = 1 therefore matches t = 0,
    // and neither is flat, because the term for the vertex's place remains.
    float w = 2 * kGridEffectPi * t * float(m_waves);
    float a = m_amplitude * m_amplitudeRate;
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) {
        // This flag moves x by a sine taken along y; the other does the opposite.
        if (m_vertical)
            v.x += sinf(w + v.y * 0.01f) * a;
        // With both flags on, this sine uses the x already shifted above, so swapping the two
        // steps would change the shape.
        if (m_horizontal)
            v.y += sinf(w + v.x * 0.01f) * a;
    });
}
