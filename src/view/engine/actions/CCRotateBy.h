#pragma once

// Turns the node by an angle (degrees, clockwise) from its rotation at the start.

#include "view/engine/actions/CCActionInterval.h"

class CCRotateBy : public CCActionInterval {
public:
    static Ref<CCRotateBy> actionWithDuration_angle(ccTime duration, float angle);
    void initWithDuration_angle(ccTime duration, float angle);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    Ref<CCFiniteTimeAction> reverse() const override;

private:
    float m_angle = 0;
    float m_startAngle = 0;
};
