/*
 * Reshapes progress with a cubic before passing it to the wrapped action.
 */
#include "view/engine/actions/CCEaseBackIn.h"

#include "view/engine/actions/CCEaseBackOut.h"

Ref<CCEaseBackIn> CCEaseBackIn::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseBackIn> ease = makeRef<CCEaseBackIn>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseBackIn::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseBackIn::update(ccTime t)
{
    // t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088, so the wrapped action must accept
    // negative progress.
    m_other->update(t * t * (t * 2.70158f - 1.70158f));
}

Ref<CCFiniteTimeAction> CCEaseBackIn::reverse() const
{
    return CCEaseBackOut::actionWithAction(ccReverseAction(*m_other));
}
