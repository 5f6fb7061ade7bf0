/*
 * Covers most of the range early, halving the remaining distance every tenth of the run.
 */
#include "view/engine/actions/CCEaseExponentialOut.h"

#include "view/engine/actions/CCEaseExponentialIn.h"

#include <cmath>

Ref<CCEaseExponentialOut> CCEaseExponentialOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseExponentialOut> ease = makeRef<CCEaseExponentialOut>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseExponentialOut::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseExponentialOut::update(ccTime t)
{
    // t = 0.5 already gives 0.96875. The formula alone would stop at about 0.999, so t = 1 is set
    // exactly.
    m_other->update(t == 1 ? 1 : 1 - std::exp2(-10 * t));
}

Ref<CCFiniteTimeAction> CCEaseExponentialOut::reverse() const
{
    return CCEaseExponentialIn::actionWithAction(ccReverseAction(*m_other));
}
