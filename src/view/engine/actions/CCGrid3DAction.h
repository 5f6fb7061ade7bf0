#pragma once

// A grid action over a continuous mesh (CCGrid3D).

#include "view/engine/actions/CCGridAction.h"
#include "view/engine/effects/CCGrid3D.h"

class CCGrid3DAction : public CCGridAction {
public:
    Ref<CCGridBase> grid() override;
    Ref<CCAction> copyWithZone() const override;
    // Without a grid on the target: zeros, and writes do nothing.
    ccVertex3F vertex(ccGridSize pos) const;
    ccVertex3F originalVertex(ccGridSize pos) const;
    void setVertex_vertex(ccGridSize pos, ccVertex3F vertex);

protected:
    bool isGridOfKind(const CCGridBase& grid) const override;
    CCGrid3D* targetGrid() const;
};
