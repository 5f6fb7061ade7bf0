#pragma once

// Turns the tiles off one by one in a shuffled order (seed 0 when made by size, so
// the order repeats on every run).

#include "view/engine/actions/CCTiledGrid3DAction.h"

#include <vector>

class CCTurnOffTiles : public CCTiledGrid3DAction {
public:
    static Ref<CCTurnOffTiles> actionWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration);
    static Ref<CCTurnOffTiles> actionWithSize_duration(ccGridSize size, ccTime duration)
    {
        return ccGridActionWithSize<CCTurnOffTiles>(size, duration);
    }
    void initWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    static void shuffle_count(std::vector<int32_t>& array, uint32_t count);
    void turnOnTile(ccGridSize pos);
    void turnOffTile(ccGridSize pos);
    const std::vector<int32_t>& tilesOrder() const { return m_tilesOrder; }

private:
    int32_t m_seed = 0;
    uint32_t m_tilesCount = 0;
    std::vector<int32_t> m_tilesOrder;
};
