/*
 * Hands the wrapped action the progress raised to m_rate; at rate 2, progress 0.25 becomes 0.0625,
 * so the motion starts slowly.
 */
#include "view/engine/actions/CCEaseIn.h"

#include <cmath>

Ref<CCEaseIn> CCEaseIn::actionWithAction_rate(const Ref<CCActionInterval>& action, float rate)
{
    Ref<CCEaseIn> ease = makeRef<CCEaseIn>();
    ease->initWithAction_rate(action, rate);
    return ease;
}

Ref<CCAction> CCEaseIn::copyWithZone() const
{
    return actionWithAction_rate(ccCopyAction(*m_other), m_rate);
}

void CCEaseIn::update(ccTime t)
{
    m_other->update(std::pow(t, m_rate));
}

Ref<CCFiniteTimeAction> CCEaseIn::reverse() const
{
    // The inverse rate swaps the slow start for a slow end.
    return actionWithAction_rate(ccReverseAction(*m_other), 1 / m_rate);
}
