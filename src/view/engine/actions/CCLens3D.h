#pragma once

// A lens over the mesh: vertices near its centre come closer. Computed once, and
// again only after the lens moves.

#include "view/engine/actions/CCGrid3DAction.h"
#include "view/engine/support/CCGeometry.h"

class CCLens3D : public CCGrid3DAction {
public:
    static Ref<CCLens3D> actionWithPosition_radius_grid_duration(
        CGPoint position, float radius, ccGridSize size, ccTime duration);
    void initWithPosition_radius_grid_duration(CGPoint position, float radius, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    // Recomputed only after the position changed.
    void update(ccTime t) override;
    CGPoint position() const { return m_position; }
    void setPosition(CGPoint position);
    CGPoint positionInPixels() const { return m_positionInPixels; }
    float lensEffect() const { return m_lensEffect; }
    void setLensEffect(float effect) { m_lensEffect = effect; }

private:
    CGPoint m_position;
    CGPoint m_positionInPixels;
    float m_radius = 0;
    float m_lensEffect = 0.7f;
    bool m_dirty = false;
};
