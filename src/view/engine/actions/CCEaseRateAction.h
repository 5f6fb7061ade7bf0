#pragma once

// An easing curve shaped by a rate (the power the progress is raised to).

#include "view/engine/actions/CCActionEase.h"

class CCEaseRateAction : public CCActionEase {
public:
    static Ref<CCEaseRateAction> actionWithAction_rate(const Ref<CCActionInterval>& action, float rate);
    void initWithAction_rate(const Ref<CCActionInterval>& action, float rate);
    Ref<CCAction> copyWithZone() const override;
    // The same curve with rate 1 / rate around the reversed inner action.
    Ref<CCFiniteTimeAction> reverse() const override;

    float rate() const { return m_rate; }
    void setRate(float rate) { m_rate = rate; }

protected:
    float m_rate = 1;
};
