/*
 * Joins a rising and a flattening exponential, each covering half the range.
 */
#include "view/engine/actions/CCEaseExponentialInOut.h"

#include <cmath>

Ref<CCEaseExponentialInOut> CCEaseExponentialInOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseExponentialInOut> ease = makeRef<CCEaseExponentialInOut>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseExponentialInOut::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseExponentialInOut::update(ccTime t)
{
    float u = t * 2;
    float v = u - 1;
    // Both branches approach 0.5 at t = 0.5. The ends have no special case: t = 0 gives about
    // 0.0005 and t = 1 about 0.9995.
    m_other->update(u < 1 ? 0.5f * std::exp2(10 * v) : 0.5f * (2 - std::exp2(-10 * v)));
}

Ref<CCFiniteTimeAction> CCEaseExponentialInOut::reverse() const
{
    return CCEaseExponentialInOut::actionWithAction(ccReverseAction(*m_other));
}
