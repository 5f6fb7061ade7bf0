/*
 * Squeezes the flipped bounce into the first half and the plain one into the second.
 */
#include "view/engine/actions/CCEaseBounceInOut.h"

Ref<CCEaseBounceInOut> CCEaseBounceInOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseBounceInOut> ease = makeRef<CCEaseBounceInOut>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseBounceInOut::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseBounceInOut::update(ccTime t)
{
    // The halves meet at 0.5: t = 0.25 gives about 0.117 and t = 0.75 about 0.883.
    if (t < 0.5f)
        m_other->update((1 - bounceTime(1 - t * 2)) * 0.5f);
    else
        m_other->update(bounceTime(t * 2 - 1) * 0.5f + 0.5f);
}

Ref<CCFiniteTimeAction> CCEaseBounceInOut::reverse() const
{
    return CCEaseBounceInOut::actionWithAction(ccReverseAction(*m_other));
}
