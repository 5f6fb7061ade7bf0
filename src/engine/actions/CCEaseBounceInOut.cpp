/*
 * Eases a wrapped action with bounces at both ends by remapping progress before passing it on.
 */
#include "engine/actions/CCEaseBounceInOut.h"

Ref<CCEaseBounceInOut> CCEaseBounceInOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseBounceInOut> ease = makeRef<CCEaseBounceInOut>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseBounceInOut::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*other));
}

void CCEaseBounceInOut::update(ccTime t)
{
    // The first half plays the bounce curve backwards: t = 0.25 passes on (1 - bounceTime(0.5)) /
    // 2.
    if (t < 0.5f)
        other->update((1 - bounceTime(1 - t * 2)) * 0.5f);
    else
        other->update(bounceTime(t * 2 - 1) * 0.5f + 0.5f);
}

Ref<CCFiniteTimeAction> CCEaseBounceInOut::reverse() const
{
    return CCEaseBounceInOut::actionWithAction(ccReverseAction(*other));
}
