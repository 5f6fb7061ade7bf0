/*
 * Drives the wrapped action with a power of two that doubles every tenth of the run.
 */
#include "view/engine/actions/CCEaseExponentialIn.h"

#include "view/engine/actions/CCEaseExponentialOut.h"

#include <cmath>

Ref<CCEaseExponentialIn> CCEaseExponentialIn::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseExponentialIn> ease = makeRef<CCEaseExponentialIn>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseExponentialIn::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseExponentialIn::update(ccTime t)
{
    // Without the case for 0, the start would be slightly negative, 2^-10 - 0.001; t = 0.5 gives
    // 0.03125 - 0.001 = 0.03025.
    m_other->update(t == 0 ? 0 : std::exp2((t - 1) * 10) - 0.001f);
}

Ref<CCFiniteTimeAction> CCEaseExponentialIn::reverse() const
{
    return CCEaseExponentialOut::actionWithAction(ccReverseAction(*m_other));
}
