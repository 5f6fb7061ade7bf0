/*
 * Holds the tile loop shared by the directional fades, which replace the two virtual methods to
 * change order and shape.
 */
#pragma once

// Tiles shrink and vanish from the bottom left towards the top right.

#include "view/engine/actions/CCTiledGrid3DAction.h"

class CCFadeOutTRTiles : public CCTiledGrid3DAction {
public:
    static Ref<CCFadeOutTRTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCFadeOutTRTiles>(size, duration);
    }
    Ref<CCAction> copyWithZone() const override { return actionWithSize_duration(m_gridSize, m_duration); }
    void update(ccTime t) override;
    // A score of 0 hides the tile, one below 1 shrinks it, and anything else shows it whole.
    virtual float testFunc_time(ccGridSize pos, ccTime t) const;
    void turnOnTile(ccGridSize pos);
    void turnOffTile(ccGridSize pos);
    virtual void transformTile_distance(ccGridSize pos, float distance);
};
