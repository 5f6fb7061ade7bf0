#pragma once

// Moves the node along a cubic Bezier curve given in absolute points. The
// absolute points are kept apart from the offsets each start computes, so a
// repeated or copied curve still ends where it was built to.

#include "view/engine/actions/CCBezierBy.h"

class CCBezierTo : public CCBezierBy {
public:
    static Ref<CCBezierTo> actionWithDuration_bezier(ccTime duration, const ccBezierConfig& config);
    void initWithDuration_bezier(ccTime duration, const ccBezierConfig& config);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    ccBezierConfig m_toConfig;
};
