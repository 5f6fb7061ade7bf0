#pragma once

// The base of the elastic curves: a decaying oscillation of a period (0.3 by default).

#include "view/engine/actions/CCActionEase.h"

class CCEaseElastic : public CCActionEase {
public:
    static Ref<CCEaseElastic> actionWithAction(const Ref<CCActionInterval>& action);
    static Ref<CCEaseElastic> actionWithAction_period(const Ref<CCActionInterval>& action, float period);
    void initWithAction(const Ref<CCActionInterval>& action);
    void initWithAction_period(const Ref<CCActionInterval>& action, float period);
    Ref<CCAction> copyWithZone() const override;
    // Only the concrete curves have a reverse.
    Ref<CCFiniteTimeAction> reverse() const override;

    float period() const { return m_period; }
    void setPeriod(float period) { m_period = period; }

protected:
    float m_period = 0.3f;
};
