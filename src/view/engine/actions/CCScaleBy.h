#pragma once

// Multiplies the node's scale by the given factors over the duration.

#include "view/engine/actions/CCScaleTo.h"

class CCScaleBy : public CCScaleTo {
public:
    static Ref<CCScaleBy> actionWithDuration_scale(ccTime duration, float scale);
    static Ref<CCScaleBy> actionWithDuration_scaleX_scaleY(ccTime duration, float scaleX, float scaleY);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override;
};
