#pragma once

// A grid action over separate tiles (CCTiledGrid3D).

#include "view/engine/actions/CCGridAction.h"
#include "view/engine/effects/CCTiledGrid3D.h"

class CCTiledGrid3DAction : public CCGridAction {
public:
    Ref<CCGridBase> grid() override;
    Ref<CCAction> copyWithZone() const override;
    // Without a grid on the target: zeros, and writes do nothing.
    ccQuad3 tile(ccGridSize pos) const;
    ccQuad3 originalTile(ccGridSize pos) const;
    void setTile_coords(ccGridSize pos, const ccQuad3& coords);

protected:
    bool isGridOfKind(const CCGridBase& grid) const override;
    CCTiledGrid3D* targetGrid() const;
};
