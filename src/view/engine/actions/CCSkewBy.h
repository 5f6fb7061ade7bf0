#pragma once

// Skews the node by the given angles (degrees) from its skew at the start.

#include "view/engine/actions/CCSkewTo.h"

class CCSkewBy : public CCSkewTo {
public:
    static Ref<CCSkewBy> actionWithDuration_skewX_skewY(ccTime duration, float deltaSkewX, float deltaSkewY);
    void initWithDuration_skewX_skewY(ccTime duration, float deltaSkewX, float deltaSkewY);
    // Carries the change it was built with, also after it ran.
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
