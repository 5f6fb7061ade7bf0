/*
 * Declares an instant action that holds one position and hands it on to its copies.
 */
#pragma once

// Puts the node at a position.

#include "view/engine/actions/CCActionInstant.h"
#include "view/engine/support/CCGeometry.h"

class CCPlace : public CCActionInstant {
public:
    static Ref<CCPlace> actionWithPosition(CGPoint position);
    void initWithPosition(CGPoint position) { m_position = position; }
    Ref<CCAction> copyWithZone() const override { return actionWithPosition(m_position); }
    void startWithTarget(CCNode* target) override;
    // The node's earlier position is not recorded, so the reverse puts it at the same point.
    Ref<CCFiniteTimeAction> reverse() const override { return actionWithPosition(m_position); }

private:
    CGPoint m_position;
};
