#pragma once

// Moves the node by an offset from wherever it is when the action starts.

#include "view/engine/actions/CCMoveTo.h"

class CCMoveBy : public CCMoveTo {
public:
    static Ref<CCMoveBy> actionWithDuration_position(ccTime duration, CGPoint offset);
    void initWithDuration_position(ccTime duration, CGPoint offset);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
