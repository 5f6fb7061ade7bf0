/*
 * Replaces both hooks of CCFadeOutTRTiles, whose update calls them for each tile.
 */
#pragma once

// Rows of tiles shrink vertically and vanish, upwards.

#include "view/engine/actions/CCFadeOutTRTiles.h"

class CCFadeOutUpTiles : public CCFadeOutTRTiles {
public:
    static Ref<CCFadeOutUpTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCFadeOutUpTiles>(size, duration);
    }
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    float testFunc_time(ccGridSize pos, ccTime t) const override;
    // Called only for scores between 0 and 1; CCFadeOutDownTiles inherits it and changes just the
    // score.
    void transformTile_distance(ccGridSize pos, float distance) override;
};
