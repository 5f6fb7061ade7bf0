/*
 * Multiplies a sine by a growing power of two, so progress swings around 0 with rising strength.
 */
#include "view/engine/actions/CCEaseElasticIn.h"

#include "view/engine/actions/CCEaseElasticOut.h"

#include <cmath>

Ref<CCEaseElasticIn> CCEaseElasticIn::actionWithAction(const Ref<CCActionInterval>& action)
{
    return actionWithAction_period(action, 0.3f);
}

Ref<CCEaseElasticIn> CCEaseElasticIn::actionWithAction_period(const Ref<CCActionInterval>& action, float period)
{
    Ref<CCEaseElasticIn> ease = makeRef<CCEaseElasticIn>();
    ease->initWithAction_period(action, period);
    return ease;
}

Ref<CCAction> CCEaseElasticIn::copyWithZone() const
{
    return actionWithAction_period(ccCopyAction(*m_other), m_period);
}

void CCEaseElasticIn::update(ccTime t)
{
    // The formula can leave a residue of up to about 0.001 at t = 0, so both ends are passed on
    // exactly.
    if (t == 0 || t == 1) {
        m_other->update(t);
        return;
    }
    float p = m_period;
    float v = t - 1;
    // With a period of 0.3, t = 0.9 gives 0.5 * sin(210 degrees) = -0.25.
    m_other->update(std::exp2(v * 10) * std::sin((v + p * -0.25f) * -3.1415927f * 2 / p));
}

Ref<CCFiniteTimeAction> CCEaseElasticIn::reverse() const
{
    return CCEaseElasticOut::actionWithAction_period(ccReverseAction(*m_other), m_period);
}
