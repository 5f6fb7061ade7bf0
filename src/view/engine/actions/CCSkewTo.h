#pragma once

// Skews the node to the given angles (degrees).

#include "view/engine/actions/CCActionInterval.h"

class CCSkewTo : public CCActionInterval {
public:
    static Ref<CCSkewTo> actionWithDuration_skewX_skewY(ccTime duration, float skewX, float skewY);
    void initWithDuration_skewX_skewY(ccTime duration, float skewX, float skewY);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    float m_skewX = 0; // the change given to a skew-by
    float m_skewY = 0;
    float m_startSkewX = 0;
    float m_startSkewY = 0;
    float m_endSkewX = 0;
    float m_endSkewY = 0;
    float m_deltaX = 0;
    float m_deltaY = 0;
};
