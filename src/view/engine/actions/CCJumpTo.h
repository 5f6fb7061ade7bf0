#pragma once

// Hops the node to a position. The destination is kept apart from the offset
// each start computes, so a repeated or copied jump still lands on it.

#include "view/engine/actions/CCJumpBy.h"

class CCJumpTo : public CCJumpBy {
public:
    static Ref<CCJumpTo> actionWithDuration_position_height_jumps(
        ccTime duration, CGPoint position, float height, uint32_t jumps);
    void initWithDuration_position_height_jumps(ccTime duration, CGPoint position, float height, uint32_t jumps);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    CGPoint m_destination;
};
