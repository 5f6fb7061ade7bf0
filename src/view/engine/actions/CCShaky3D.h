#pragma once

// Shakes every vertex by a random whole number of pixels each frame.

#include "view/engine/actions/CCGrid3DAction.h"

class CCShaky3D : public CCGrid3DAction {
public:
    // A range below 1 shakes nothing.
    static Ref<CCShaky3D> actionWithRange_shakeZ_grid_duration(
        int32_t range, bool shakeZ, ccGridSize size, ccTime duration);
    void initWithRange_shakeZ_grid_duration(int32_t range, bool shakeZ, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;

private:
    int32_t m_randrange = 0;
    bool m_shakeZ = false;
};
