/*
 * Maps progress through (1 - cos(t * pi)) / 2, so 0.25 becomes about 0.146.
 */
#include "view/engine/actions/CCEaseSineInOut.h"

#include <cmath>

Ref<CCEaseSineInOut> CCEaseSineInOut::actionWithAction(const Ref<CCActionInterval>& action)
{
    Ref<CCEaseSineInOut> ease = makeRef<CCEaseSineInOut>();
    ease->initWithAction(action);
    return ease;
}

Ref<CCAction> CCEaseSineInOut::copyWithZone() const
{
    return actionWithAction(ccCopyAction(*m_other));
}

void CCEaseSineInOut::update(ccTime t)
{
    m_other->update((std::cos(t * 3.1415927f) - 1) * -0.5f);
}

Ref<CCFiniteTimeAction> CCEaseSineInOut::reverse() const
{
    // The curve is its own mirror about the middle, so only the wrapped action is reversed.
    return CCEaseSineInOut::actionWithAction(ccReverseAction(*m_other));
}
