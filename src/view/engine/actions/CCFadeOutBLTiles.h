#pragma once

// Tiles shrink and vanish from the top right towards the bottom left.

#include "view/engine/actions/CCFadeOutTRTiles.h"

class CCFadeOutBLTiles : public CCFadeOutTRTiles {
public:
    static Ref<CCFadeOutBLTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCFadeOutBLTiles>(size, duration);
    }
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    float testFunc_time(ccGridSize pos, ccTime t) const override;
};
