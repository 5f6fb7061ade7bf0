#pragma once

// Backs off below the start before moving to the end.

#include "view/engine/actions/CCActionEase.h"

class CCEaseBackIn : public CCActionEase {
public:
    static Ref<CCEaseBackIn> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
