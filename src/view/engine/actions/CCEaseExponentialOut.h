/*
 * An ease built around one interval action, with its own way of passing on progress, copying
 * itself and reversing.
 */
#pragma once

// Starts fast and slows down exponentially.

#include "view/engine/actions/CCActionEase.h"

class CCEaseExponentialOut : public CCActionEase {
public:
    static Ref<CCEaseExponentialOut> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
