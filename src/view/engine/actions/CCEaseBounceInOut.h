#pragma once

// Bounces at the start and at the end.

#include "view/engine/actions/CCEaseBounce.h"

class CCEaseBounceInOut : public CCEaseBounce {
public:
    static Ref<CCEaseBounceInOut> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
