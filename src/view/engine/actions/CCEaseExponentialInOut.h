#pragma once

// Exponential at both ends; slightly off 0 and 1 at the ends themselves.

#include "view/engine/actions/CCActionEase.h"

class CCEaseExponentialInOut : public CCActionEase {
public:
    static Ref<CCEaseExponentialInOut> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
