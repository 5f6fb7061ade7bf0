/*
 * Adds only the curve and matching copy and reverse; the rate itself is stored in and initialised
 * by CCEaseRateAction.
 */
#pragma once

// Ends slowly: the progress raised to 1 / rate.

#include "view/engine/actions/CCEaseRateAction.h"

class CCEaseOut : public CCEaseRateAction {
public:
    static Ref<CCEaseOut> actionWithAction_rate(const Ref<CCActionInterval>& action, float rate);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
