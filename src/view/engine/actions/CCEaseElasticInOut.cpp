/*
 * Drives the wrapped action with a growing oscillation around 0, then a fading one around 1.
 */
#include "view/engine/actions/CCEaseElasticInOut.h"

#include <cmath>

Ref<CCEaseElasticInOut> CCEaseElasticInOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    return actionWithAction_period(action, 0.3f);
}

Ref<CCEaseElasticInOut> CCEaseElasticInOut::actionWithAction_period(const Ref<CCActionInterval>& action, float period)
{
    Ref<CCEaseElasticInOut> ease = makeRef<CCEaseElasticInOut>();
    ease->initWithAction_period(action, period);
    return ease;
}

Ref<CCAction> CCEaseElasticInOut::copyWithZone() const
{
    return actionWithAction_period(ccCopyAction(*m_other), m_period);
}

void CCEaseElasticInOut::update(ccTime t)
{
    if (t == 0 || t == 1) {
        m_other->update(t);
        return;
    }
    // A zero period would divide by zero below. The replacement is kept in the member, so later
    // copies and reverses use it as well.
    if (m_period == 0)
        m_period = 0.3f * 1.5f; // stored: 0.45000002
    float p = m_period;
    float v = t * 2 - 1;
    float s = p * 0.25f;
    float a = (v - s) * 3.1415927f * 2 / p;
    // With a period of 0.3, t = 0.45 gives -0.125 and t = 0.55 gives 1.125; t = 0.5 gives 0.5.
    if (v < 0)
        m_other->update(std::exp2(10 * v) * -0.5f * std::sin(a));
    else
        m_other->update(std::exp2(-10 * v) * std::sin(a) * 0.5f + 1);
}

Ref<CCFiniteTimeAction> CCEaseElasticInOut::reverse() const
{
    return CCEaseElasticInOut::actionWithAction_period(ccReverseAction(*m_other), m_period);
}
