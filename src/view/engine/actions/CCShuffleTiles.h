#pragma once

// Slides every tile in a straight line to a shuffled place (seed -1: the random
// number generator goes on from where it is).

#include "view/engine/actions/CCTiledGrid3DAction.h"
#include "view/engine/support/CCGeometry.h"

#include <vector>

struct ccShuffleTile {
    CGPoint position;
    CGPoint startPosition;
    ccGridSize delta;
};

class CCShuffleTiles : public CCTiledGrid3DAction {
public:
    static Ref<CCShuffleTiles> actionWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration);
    void initWithSeed_grid_duration(int32_t seed, ccGridSize size, ccTime duration);
    Ref<CCAction> copyWithZone() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    static void shuffle_count(std::vector<int32_t>& array, uint32_t count);
    ccGridSize getDelta(ccGridSize pos) const;
    void placeTile_tile(ccGridSize pos, const ccShuffleTile& tile);
    const std::vector<int32_t>& tilesOrder() const { return m_tilesOrder; }

private:
    int32_t m_seed = 0;
    uint32_t m_tilesCount = 0;
    std::vector<int32_t> m_tilesOrder;
    std::vector<ccShuffleTile> m_tiles;
};
