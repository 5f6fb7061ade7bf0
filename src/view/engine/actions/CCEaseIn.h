#pragma once

// Starts slowly: the progress raised to the rate.

#include "view/engine/actions/CCEaseRateAction.h"

class CCEaseIn : public CCEaseRateAction {
public:
    static Ref<CCEaseIn> actionWithAction_rate(const Ref<CCActionInterval>& action, float rate);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
