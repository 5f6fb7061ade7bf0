#pragma once

// Shakes the tiles apart once, on the first update of the object's life.

#include "view/engine/actions/CCTiledGrid3DAction.h"

class CCShatteredTiles3D : public CCTiledGrid3DAction {
public:
    static Ref<CCShatteredTiles3D> actionWithRange_shatterZ_grid_duration(
        int32_t range, bool shatterZ, ccGridSize size, ccTime duration);
    void initWithRange_shatterZ_grid_duration(int32_t range, bool shatterZ, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;

private:
    int32_t m_randrange = 0;
    bool m_once = false;
    bool m_shatterZ = false;
};
