/*
 * Declares an instant action that carries no settings, so a copy is simply a newly made one.
 */
#pragma once

// Hides the node.

#include "view/engine/actions/CCActionInstant.h"

class CCHide : public CCActionInstant {
public:
    static Ref<CCHide> action() { return makeRef<CCHide>(); }
    Ref<CCAction> copyWithZone() const override { return action(); }
    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
