/*
 * Supplies only a new row score; the vertical shrinking comes from CCFadeOutUpTiles and the loop
 * over the tiles from CCFadeOutTRTiles.
 */
#pragma once

// Rows of tiles shrink vertically and vanish, downwards.

#include "view/engine/actions/CCFadeOutUpTiles.h"

class CCFadeOutDownTiles : public CCFadeOutUpTiles {
public:
    static Ref<CCFadeOutDownTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCFadeOutDownTiles>(size, duration);
    }
    // Rebuilt from size and duration alone.
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    float testFunc_time(ccGridSize pos, ccTime t) const override;
};
