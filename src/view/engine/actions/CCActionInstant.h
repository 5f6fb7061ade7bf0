#pragma once

// An action that does its whole work when it starts (show, hide, place, call
// back). Its step only reports the end, and it is done at once.

#include "view/engine/actions/CCFiniteTimeAction.h"

class CCActionInstant : public CCFiniteTimeAction {
public:
    CCActionInstant() = default;
    void init() override;
    Ref<CCAction> copyWithZone() const override;

    bool isDone() const override { return true; }
    void step(ccTime dt) override;
    void update(ccTime t) override;
    // An instant action played backwards is itself.
    Ref<CCFiniteTimeAction> reverse() const override;
};
