/*
 * Maps progress through sin(t * pi / 2), so 0.5 already becomes about 0.707.
 */
#include "view/engine/actions/CCEaseSineOut.h"

#include "view/engine/actions/CCEaseSineIn.h"

#include <cmath>

Ref<CCEaseSineOut> CCEaseSineOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseSineOut> ease = makeRef<CCEaseSineOut>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseSineOut::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseSineOut::update(ccTime t)
{
    m_other->update(std::sin(t * 1.5707964f));
}

Ref<CCFiniteTimeAction> CCEaseSineOut::reverse() const
{
    // The sine-in curve is this one mirrored in time, so it must wrap the reversed action.
    return CCEaseSineIn::actionWithAction(ccReverseAction(*m_other));
}
