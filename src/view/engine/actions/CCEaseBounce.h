#pragma once

// The base of the bounce curves: a ball dropped on the end value, landing at
// progress 1/2.75, 2/2.75, 2.5/2.75 and 1.

#include "view/engine/actions/CCActionEase.h"

class CCEaseBounce : public CCActionEase {
public:
    static Ref<CCEaseBounce> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;

    static float bounceTime(float t);
};
