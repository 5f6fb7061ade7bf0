/*
 * Adds a sine, damped by a falling power of two, to the end value 1.
 */
#include "view/engine/actions/CCEaseElasticOut.h"

#include "view/engine/actions/CCEaseElasticIn.h"

#include <cmath>

Ref<CCEaseElasticOut> CCEaseElasticOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    return actionWithAction_period(action, 0.3f);
}

Ref<CCEaseElasticOut> CCEaseElasticOut::actionWithAction_period(const Ref<CCActionInterval>& action, float period)
{
    Ref<CCEaseElasticOut> ease = makeRef<CCEaseElasticOut>();
    ease->initWithAction_period(action, period);
    return ease;
}

Ref<CCAction> CCEaseElasticOut::copyWithZone() const
{
    return actionWithAction_period(ccCopyAction(*m_other), m_period);
}

void CCEaseElasticOut::update(ccTime t)
{
    // At t = 1 the damped sine may still be up to about 0.001 off, so the ends bypass the formula.
    if (t == 0 || t == 1) {
        m_other->update(t);
        return;
    }
    float p = m_period;
    // With a period of 0.3, t = 0.1 gives 0.5 * sin(30 degrees) + 1 = 1.25.
    m_other->update(std::exp2(-10 * t) * std::sin((t + p * -0.25f) * 3.1415927f * 2 / p) + 1);
}

Ref<CCFiniteTimeAction> CCEaseElasticOut::reverse() const
{
    return CCEaseElasticIn::actionWithAction_period(ccReverseAction(*m_other), m_period);
}
