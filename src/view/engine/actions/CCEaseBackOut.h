#pragma once

// Overshoots the end and settles back on it.

#include "view/engine/actions/CCActionEase.h"

class CCEaseBackOut : public CCActionEase {
public:
    static Ref<CCEaseBackOut> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
