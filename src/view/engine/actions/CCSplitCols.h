#pragma once

// Columns slide out vertically, alternately down and up, by the window's height.

#include "view/engine/actions/CCTiledGrid3DAction.h"
#include "view/engine/support/CCGeometry.h"

class CCSplitCols : public CCTiledGrid3DAction {
public:
    static Ref<CCSplitCols> actionWithCols_duration(int32_t cols, ccTime duration);
    void initWithCols_duration(int32_t cols, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return actionWithCols_duration(m_cols, m_duration); }
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    int32_t m_cols = 0;
    CGSize m_winSize;
};
