#pragma once

// Rows slide out sideways, alternately left and right, by the window's width.

#include "view/engine/actions/CCTiledGrid3DAction.h"
#include "view/engine/support/CCGeometry.h"

class CCSplitRows : public CCTiledGrid3DAction {
public:
    static Ref<CCSplitRows> actionWithRows_duration(int32_t rows, ccTime duration);
    void initWithRows_duration(int32_t rows, ccTime duration);
    Ref<CCAction> copyWithZone() const override { return actionWithRows_duration(m_rows, m_duration); }
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    int32_t m_rows = 0;
    CGSize m_winSize;
};
