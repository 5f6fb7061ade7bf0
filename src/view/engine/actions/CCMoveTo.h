#pragma once

// Moves the node in a straight line to a position. Nothing is clamped: an
// eased progress above 1 overshoots the end.

#include "view/engine/actions/CCActionInterval.h"
#include "view/engine/support/CCGeometry.h"

class CCMoveTo : public CCActionInterval {
public:
    static Ref<CCMoveTo> actionWithDuration_position(ccTime duration, CGPoint position);
    void initWithDuration_position(ccTime duration, CGPoint position);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    CGPoint m_endPosition;
    CGPoint m_startPosition;
    CGPoint m_delta;
};
