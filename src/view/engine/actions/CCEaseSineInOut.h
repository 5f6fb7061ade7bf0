#pragma once

// Starts and ends slowly along half a cosine wave.

#include "view/engine/actions/CCActionEase.h"

class CCEaseSineInOut : public CCActionEase {
public:
    static Ref<CCEaseSineInOut> actionWithAction(const Ref<CCActionInterval>& action);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
