#pragma once

// Skews the node to the given angles (degrees).

#include "engine/actions/CCActionInterval.h"

class CCSkewTo : public CCActionInterval {
public:
    static Ref<CCSkewTo> actionWithDuration_skewX_skewY(ccTime duration, float skewX, float skewY);
    void initWithDuration_skewX_skewY(ccTime duration, float skewX, float skewY);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    float skewX_ = 0; // the change given to a skew-by
    float skewY_ = 0;
    float startSkewX_ = 0;
    float startSkewY_ = 0;
    float endSkewX_ = 0;
    float endSkewY_ = 0;
    float deltaX_ = 0;
    float deltaY_ = 0;
};
