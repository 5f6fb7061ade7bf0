#pragma once

// Snaps to the end and oscillates around it, dying away.

#include "view/engine/actions/CCEaseElastic.h"

class CCEaseElasticOut : public CCEaseElastic {
public:
    static Ref<CCEaseElasticOut> actionWithAction(const Ref<CCActionInterval>& action);
    static Ref<CCEaseElasticOut> actionWithAction_period(const Ref<CCActionInterval>& action, float period);
    Ref<CCAction> copyWithZone() const override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
