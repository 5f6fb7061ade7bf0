/*
 * Raises the mesh vertices within a radius of the lens centre along z. A pass over the mesh runs
 * only while m_dirty is set: init and a changed position set it, and update clears it.
 */
#include "view/engine/actions/CCLens3D.h"

#include "view/engine/actions/ccGridEffects.h"

#include <cmath>

Ref<CCLens3D> CCLens3D::actionWithPosition_radius_grid_duration(
    CGPoint position, float radius, ccGridSize size, ccTime duration)
{
    Ref<CCLens3D> action = makeRef<CCLens3D>();
    action->initWithPosition_radius_grid_duration(position, radius, size, duration);
    return action;
}

void CCLens3D::initWithPosition_radius_grid_duration(CGPoint position, float radius, ccGridSize size, ccTime duration)
{
    initWithSize_duration(size, duration);
    // Differs from any position but (-1, -1), so setPosition does not return early and fills
    // m_positionInPixels.
    m_position = ccp(-1, -1);
    setPosition(position);
    m_radius = radius;
    m_lensEffect = 0.7f;
    m_dirty = true;
}

Ref<CCAction> CCLens3D::copyWithZone() const
{
    return actionWithPosition_radius_grid_duration(m_position, m_radius, m_gridSize, m_duration);
}

void CCLens3D::setPosition(CGPoint position)
{
    if (position.x == m_position.x && position.y == m_position.y)
        return;
    m_position = position;
    m_positionInPixels = ccGridEffectPixels(position);
    m_dirty = true;
}

void CCLens3D::update(ccTime)
{
    CCGrid3D* grid = targetGrid();
    if (!grid || !m_dirty)
        return;
    ccForEachMeshVertex(*grid, [&](int32_t, int32_t, ccVertex3F& v) {
        CGPoint vect = ccpSub(m_positionInPixels, ccp(v.x, v.y));
        float r = ccpLength(vect);
        if (r >= m_radius)
            return;
        float pre = (m_radius - r) / m_radius;
        // Keeps logf away from 0, where it gives minus infinity.
        if (pre == 0)
            pre = 0.001f;
        // Amounts to newR = m_radius * pre^m_lensEffect: with radius 100, r = 50 and effect 0.7,
        // newR is about 61.6 and z rises by about 43.1.
        float l = logf(pre) * m_lensEffect;
        float newR = expf(l) * m_radius;
        // A vertex exactly at the centre has no direction to normalize and keeps its height.
        if (ccpLength(vect) > 0)
            v.z += ccpLength(ccpMult(ccpNormalize(vect), newR)) * m_lensEffect;
    });
    m_dirty = false;
}
