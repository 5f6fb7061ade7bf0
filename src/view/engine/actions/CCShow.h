/*
 * An instant action without settings of its own, so a copy is simply another object from the
 * factory.
 */
#pragma once

// Makes the node visible.

#include "view/engine/actions/CCActionInstant.h"

class CCShow : public CCActionInstant {
public:
    static Ref<CCShow> action() { return makeRef<CCShow>(); }
    Ref<CCAction> copyWithZone() const override { return action(); }
    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
