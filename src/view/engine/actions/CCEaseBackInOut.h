#pragma once

// Backs off at the start and overshoots at the end.

#include "view/engine/actions/CCActionEase.h"

class CCEaseBackInOut : public CCActionEase {
public:
    static Ref<CCEaseBackInOut> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
