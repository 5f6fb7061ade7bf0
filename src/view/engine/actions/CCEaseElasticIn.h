#pragma once

// Winds up with growing oscillations before snapping to the end.

#include "view/engine/actions/CCEaseElastic.h"

class CCEaseElasticIn : public CCEaseElastic {
public:
    static Ref<CCEaseElasticIn> actionWithAction(const Ref<CCActionInterval>& action);
    static Ref<CCEaseElasticIn> actionWithAction_period(const Ref<CCActionInterval>& action, float period);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
