#pragma once

// Starts and ends slowly, meeting the middle at progress 0.5.

#include "view/engine/actions/CCEaseRateAction.h"

class CCEaseInOut : public CCEaseRateAction {
public:
    static Ref<CCEaseInOut> actionWithAction_rate(const Ref<CCActionInterval>& action, float rate);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
