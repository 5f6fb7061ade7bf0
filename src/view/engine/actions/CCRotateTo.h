#pragma once

// Turns the node to an angle (degrees, clockwise) the short way round.

#include "view/engine/actions/CCActionInterval.h"

class CCRotateTo : public CCActionInterval {
public:
    static Ref<CCRotateTo> actionWithDuration_angle(ccTime duration, float angle);
    void initWithDuration_angle(ccTime duration, float angle);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    float m_dstAngle = 0;
    float m_startAngle = 0;
    float m_diffAngle = 0;
};
