#pragma once

// Runs a progress timer's percentage to a value; a timer that is full starts again from empty.

#include "view/engine/actions/CCActionInterval.h"

class CCProgressTo : public CCActionInterval {
public:
    static Ref<CCProgressTo> actionWithDuration_percent(ccTime duration, float percent);
    void initWithDuration_percent(ccTime duration, float percent);
    Ref<CCAction> copyWithZone() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

private:
    float m_to = 0;
    float m_from = 0;
};
