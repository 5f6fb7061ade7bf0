#pragma once

// Moves the node by an offset in a number of parabolic hops of a height.

#include "view/engine/actions/CCActionInterval.h"
#include "view/engine/support/CCGeometry.h"

class CCJumpBy : public CCActionInterval {
public:
    static Ref<CCJumpBy> actionWithDuration_position_height_jumps(
        ccTime duration, CGPoint position, float height, uint32_t jumps);
    void initWithDuration_position_height_jumps(ccTime duration, CGPoint position, float height, uint32_t jumps);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;

protected:
    CGPoint m_startPosition;
    CGPoint m_delta;
    float m_height = 0;
    uint32_t m_jumps = 0;
};
