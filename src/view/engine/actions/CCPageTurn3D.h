#pragma once

// The page curls around a cone whose apex slides down, as a page turning.

#include "view/engine/actions/CCGrid3DAction.h"

class CCPageTurn3D : public CCGrid3DAction {
public:
    static Ref<CCPageTurn3D> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCPageTurn3D>(size, duration);
    }
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    void update(ccTime t) override;
};
