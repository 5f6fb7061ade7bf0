#pragma once

// Ends slowly along a quarter sine wave.

#include "view/engine/actions/CCActionEase.h"

class CCEaseSineOut : public CCActionEase {
public:
    static Ref<CCEaseSineOut> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
