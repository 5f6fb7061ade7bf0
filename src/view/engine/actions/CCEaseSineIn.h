#pragma once

// Starts slowly along a quarter sine wave.

#include "view/engine/actions/CCActionEase.h"

class CCEaseSineIn : public CCActionEase {
public:
    static Ref<CCEaseSineIn> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
