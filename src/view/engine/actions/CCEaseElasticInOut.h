#pragma once

// Oscillates in at the start and out at the end.

#include "view/engine/actions/CCEaseElastic.h"

class CCEaseElasticInOut : public CCEaseElastic {
public:
    static Ref<CCEaseElasticInOut> actionWithAction(const Ref<CCActionInterval>& action);
    static Ref<CCEaseElasticInOut> actionWithAction_period(const Ref<CCActionInterval>& action, float period);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
