#pragma once

// Starts very slowly and speeds up exponentially; ends 0.1 % short of the end.

#include "view/engine/actions/CCActionEase.h"

class CCEaseExponentialIn : public CCActionEase {
public:
    static Ref<CCEaseExponentialIn> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
