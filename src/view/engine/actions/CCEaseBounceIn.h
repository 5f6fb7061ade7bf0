#pragma once

// Bounces away from the start before moving to the end.

#include "view/engine/actions/CCEaseBounce.h"

class CCEaseBounceIn : public CCEaseBounce {
public:
    static Ref<CCEaseBounceIn> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
