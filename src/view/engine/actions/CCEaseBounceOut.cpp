/*
 * Passes bounceTime straight to the wrapped action; t = 0.5 gives 0.765625.
 */
#include "view/engine/actions/CCEaseBounceOut.h"

#include "view/engine/actions/CCEaseBounceIn.h"

Ref<CCEaseBounceOut> CCEaseBounceOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseBounceOut> ease = makeRef<CCEaseBounceOut>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseBounceOut::copyWithZone() const
{
    // The wrapped action is copied too, so the two eases do not drive the same one.
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseBounceOut::update(ccTime t)
{
    m_other->update(bounceTime(t));
}

Ref<CCFiniteTimeAction> CCEaseBounceOut::reverse() const
{
    return CCEaseBounceIn::actionWithAction(ccReverseAction(*m_other));
}
