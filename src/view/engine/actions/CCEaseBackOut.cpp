/*
 * Feeds the wrapped action a cubic that passes 1 and returns to it.
 */
#include "view/engine/actions/CCEaseBackOut.h"

#include "view/engine/actions/CCEaseBackIn.h"

Ref<CCEaseBackOut> CCEaseBackOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseBackOut> ease = makeRef<CCEaseBackOut>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseBackOut::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseBackOut::update(ccTime t)
{
    float v = t - 1;
    // t = 0.5 gives v = -0.5 and about 1.088, so the wrapped action must accept progress above 1.
    m_other->update(v * v * (v * 2.70158f + 1.70158f) + 1);
}

Ref<CCFiniteTimeAction> CCEaseBackOut::reverse() const
{
    return CCEaseBackIn::actionWithAction(ccReverseAction(*m_other));
}
