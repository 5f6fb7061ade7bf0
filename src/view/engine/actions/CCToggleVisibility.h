#pragma once

// Hides a visible node and shows a hidden one.

#include "view/engine/actions/CCActionInstant.h"

class CCToggleVisibility : public CCActionInstant {
public:
    static Ref<CCToggleVisibility> action() { return makeRef<CCToggleVisibility>(); }
    Ref<CCAction> copyWithZone() const override { return action(); }
    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
