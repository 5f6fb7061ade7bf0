/*
 * Hands the wrapped action the progress raised to 1 / m_rate; at rate 2, progress 0.25 already
 * becomes 0.5.
 */
#include "view/engine/actions/CCEaseOut.h"

#include <cmath>

Ref<CCEaseOut> CCEaseOut::actionWithAction_rate(const Ref<CCActionInterval>& action, float rate)
{
    Ref<CCEaseOut> ease = makeRef<CCEaseOut>();
    ease->initWithAction_rate(action, rate);
    return ease;
}

Ref<CCAction> CCEaseOut::copyWithZone() const
{
    return actionWithAction_rate(ccCopyAction(*m_other), m_rate);
}

void CCEaseOut::update(ccTime t)
{
    m_other->update(std::pow(t, 1 / m_rate));
}

Ref<CCFiniteTimeAction> CCEaseOut::reverse() const
{
    // Inverting the rate makes the new exponent m_rate itself, a slow start.
    return actionWithAction_rate(ccReverseAction(*m_other), 1 / m_rate);
}
