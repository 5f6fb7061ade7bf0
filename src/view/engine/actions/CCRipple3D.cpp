/*
 * Moves the vertices of a 3D grid along z in a sine wave around a centre. Each update turns the
 * time into a phase, then walks the mesh and adds a height that fades with the distance from the
 * centre. The centre is kept in two forms, as given for copies and converted for the distance
 * test, so it has to be changed through its setter.
 */
#include "view/engine/actions/CCRipple3D.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCRipple3D> CCRipple3D::actionWithPosition_radius_waves_amplitude_grid_duration(
    CGPoint position, float radius, int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCRipple3D> action = makeRef<CCRipple3D>();
    action->initWithPosition_radius_waves_amplitude_grid_duration(position, radius, waves, amplitude, size, duration);
    return action;
}

void CCRipple3D::initWithPosition_radius_waves_amplitude_grid_duration(
    CGPoint position, float radius, int32_t waves, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    setPosition(position);
    m_radius = radius;
    m_waves = waves;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
}

Ref<CCAction> CCRipple3D::copyWithZone() const
{
    return actionWithPosition_radius_waves_amplitude_grid_duration(
        m_position, m_radius, m_waves, m_amplitude, m_gridSize, m_duration);
}

void CCRipple3D::setPosition(CGPoint position)
{
    m_position = position;
    m_positionInPixels = ccGridEffectPixels(position);
}

void CCRipple3D::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    float w = 2 * kGridEffectPi * t * float(m_waves);
    float a = m_amplitude * m_amplitudeRate;
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) {
        float d = ccpLength(ccpSub(m_positionInPixels, ccp(v.x, v.y)));
        // A radius of zero skips every vertex here, so the division below never sees it.
        if (d >= m_radius)
            return;
        float r = m_radius - d;
        // Squared falloff: with a radius of 100, a vertex 50 away gets a quarter of the height.
        float rate = powf(r / m_radius, 2);
        v.z += sinf(w + r * 0.1f) * a * rate;
    });
}
