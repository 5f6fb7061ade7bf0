/*
 * Declares a timed action on a progress timer whose two end values are set at init and stay fixed
 * while it runs.
 */
#pragma once

// Runs a progress timer's percentage from one value to another.

#include "view/engine/actions/CCActionInterval.h"

class CCProgressFromTo : public CCActionInterval {
public:
    static Ref<CCProgressFromTo> actionWithDuration_from_to(ccTime duration, float fromPercentage, float toPercentage);
    void initWithDuration_from_to(ccTime duration, float fromPercentage, float toPercentage);
    Ref<CCAction> copyWithZone() const override;
    // Possible without a start, since both ends are stored rather than read from the timer.
    Ref<CCFiniteTimeAction> reverse() const override;

    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

    float from() const { return m_from; }
    float to() const { return m_to; }

private:
    float m_to = 0;
    float m_from = 0;
};
