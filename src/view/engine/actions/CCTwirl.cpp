/*
 * Rotates mesh vertices around a point by an angle that swings back and forth with time. The angle
 * scales with the distance from the grid's centre in grid steps, while the rotation works on pixel
 * coordinates around the given position.
 */
#include "view/engine/actions/CCTwirl.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCTwirl> CCTwirl::actionWithPosition_twirls_amplitude_grid_duration(
    CGPoint position, int32_t twirls, float amplitude, ccGridSize size, ccTime duration)
{
    Ref<CCTwirl> action = makeRef<CCTwirl>();
    action->initWithPosition_twirls_amplitude_grid_duration(position, twirls, amplitude, size, duration);
    return action;
}

void CCTwirl::initWithPosition_twirls_amplitude_grid_duration(
    CGPoint position, int32_t twirls, float amplitude, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    setPosition(position);
    m_twirls = twirls;
    m_amplitude = amplitude;
    m_amplitudeRate = 1;
}

Ref<CCAction> CCTwirl::copyWithZone() const
{
    return actionWithPosition_twirls_amplitude_grid_duration(m_position, m_twirls, m_amplitude, m_gridSize, m_duration);
}

void CCTwirl::setPosition(CGPoint position)
{
    m_position = position;
    // Converted here because update works on mesh vertices, which are in pixels.
    m_positionInPixels = ccGridEffectPixels(position);
}

void CCTwirl::update(ccTime t)
{
    CCGrid3D* grid = targetGrid();
    if (!grid)
        return;
    CGPoint c = m_positionInPixels;
    float strength = 0.1f * m_amplitude * m_amplitudeRate;
    // The quarter turn makes this -sin, so the effect starts from an undeformed mesh. With one
    // twirl the value is about 0 at t = 0, -1 at 0.25 and 1 at 0.75.
    float turn = cosf(kGridEffectPi / 2 + t * kGridEffectPi * float(m_twirls) * 2);
    ccForEachMeshVertex(*grid, [&](int32_t i, int32_t j, ccVertex3F& v) {
        float r = ccpLength(ccp(float(i) - float(m_gridSize.x) * 0.5f, float(j) - float(m_gridSize.y) * 0.5f));
        float a = r * turn * strength;
        // Both offsets are computed before v changes, as each needs the old x and y. An angle of
        // pi / 2 takes the offset (1, 0) to (0, -1).
        float dx = sinf(a) * (v.y - c.y) + cosf(a) * (v.x - c.x);
        float dy = cosf(a) * (v.y - c.y) - sinf(a) * (v.x - c.x);
        v.x = c.x + dx;
        v.y = c.y + dy;
    });
}
