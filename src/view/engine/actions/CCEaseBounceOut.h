#pragma once

// Falls onto the end and bounces on it.

#include "view/engine/actions/CCEaseBounce.h"

class CCEaseBounceOut : public CCEaseBounce {
public:
    static Ref<CCEaseBounceOut> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
