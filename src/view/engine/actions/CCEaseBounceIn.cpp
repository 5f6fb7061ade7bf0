/*
 * Derives its curve from bounceTime by flipping both time and value, which is why its reverse is
 * the bounce-out ease.
 */
#include "view/engine/actions/CCEaseBounceIn.h"

#include "view/engine/actions/CCEaseBounceOut.h"

Ref<CCEaseBounceIn> CCEaseBounceIn::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseBounceIn> ease = makeRef<CCEaseBounceIn>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseBounceIn::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseBounceIn::update(ccTime t)
{
    // t = 0.5 gives 1 - 0.765625 = 0.234375.
    m_other->update(1 - bounceTime(1 - t));
}

Ref<CCFiniteTimeAction> CCEaseBounceIn::reverse() const
{
    return CCEaseBounceOut::actionWithAction(ccReverseAction(*m_other));
}
