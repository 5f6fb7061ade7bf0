#pragma once

// Shakes every tile's corners by random whole numbers of pixels each frame.

#include "view/engine/actions/CCTiledGrid3DAction.h"

class CCShakyTiles3D : public CCTiledGrid3DAction {
public:
    // A range below 1 shakes nothing.
    static Ref<CCShakyTiles3D> actionWithRange_shakeZ_grid_duration(
        int32_t range, bool shakeZ, ccGridSize size, ccTime duration);
    void initWithRange_shakeZ_grid_duration(int32_t range, bool shakeZ, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;

private:
    int32_t m_randrange = 0;
    bool m_shakeZ = false;
};
